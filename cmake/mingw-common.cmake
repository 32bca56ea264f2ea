# Shared by the two mingw-w64 toolchain files; they set `triple` first.
set(CMAKE_SYSTEM_NAME Windows)
# The -posix compilers: the win32-thread ones lack std::mutex.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# cmake/import-library.cmake probes the headers with nm and makes the MinGW import libraries
# with dlltool.
set(CMAKE_DLLTOOL ${triple}-dlltool)
set(CMAKE_NM ${triple}-nm)
