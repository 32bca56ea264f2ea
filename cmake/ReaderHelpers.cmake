# Small helpers shared by the areas' CMakeLists.
include(${CMAKE_CURRENT_LIST_DIR}/read-def.cmake)

# reader_add_subdirectories(<folder>...): adds the named subfolders; a folder without a
# CMakeLists.txt stops the configuration, so no library or suite drops out unseen.
function(reader_add_subdirectories)
  foreach(child ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      message(FATAL_ERROR "No CMakeLists.txt in ${CMAKE_CURRENT_SOURCE_DIR}/${child}")
    endif()
    add_subdirectory(${child})
  endforeach()
endfunction()

# reader_platform_file(<var> <posix file> <windows file>): the file of the target platform.
function(reader_platform_file var posix windows)
  if(WIN32)
    set(${var} ${windows} PARENT_SCOPE)
  else()
    set(${var} ${posix} PARENT_SCOPE)
  endif()
endfunction()

# reader_windows_def(<target> <file.def>): on Windows the DLL exports exactly the .def's names
# and ordinals, undecorated (on 32-bit the names resolve to their stdcall symbols).
function(reader_windows_def target def)
  target_sources(${target} PRIVATE ${def})
  target_link_options(${target} PRIVATE -Wl,--kill-at
    $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:-Wl,--enable-stdcall-fixup>)
endfunction()

# reader_export_library(<target> DEF <file.def> HEADER <public header> [WINDOWS_NAME <name>]
# [WINDOWS_FOLDER <folder>]): exactly the names of the .def file are exported. On Windows the
# .def gives names and ordinals, undecorated (on 32-bit the names resolve to their stdcall
# symbols), the DLL goes to bin/<folder>, and its import libraries, made from the header
# (reader_import_libraries), to lib/static/<folder>. Elsewhere a version script made from the same
# .def keeps everything else inside, and no symbol may stay undefined, except in the fuzz
# build, whose libraries take the sanitizer runtimes from the fuzzer that loads them.
function(reader_export_library target)
  cmake_parse_arguments(arg "" "DEF;HEADER;WINDOWS_NAME;WINDOWS_FOLDER" "" ${ARGN})
  set(def ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DEF})
  if(WIN32)
    reader_windows_def(${target} ${def})
    if(arg_WINDOWS_NAME)
      set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${arg_WINDOWS_NAME})
    endif()
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${arg_WINDOWS_FOLDER}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${arg_WINDOWS_FOLDER}
      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/static/${arg_WINDOWS_FOLDER})
    reader_import_libraries(${target} DEF ${def} HEADER ${arg_HEADER})
    # For packaging/windows.cmake, which installs each DLL's .def in its folder.
    set_target_properties(${target} PROPERTIES READER_DEF ${def} READER_WINDOWS_FOLDER "${arg_WINDOWS_FOLDER}")
  else()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    reader_read_def(${def})
    set(globals "")
    foreach(name IN LISTS def_exports)
      string(APPEND globals "    ${name};\n")
    endforeach()
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n${globals}  local:\n    *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} $<$<NOT:$<BOOL:${READER_FUZZ}>>:-Wl,--no-undefined>)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()

# reader_find_program(<var> PACKAGE <Debian package> NAMES <name>...): the program's path in
# the cache variable <var>; without it the configuration stops and names the package.
function(reader_find_program var)
  cmake_parse_arguments(arg "" "PACKAGE" "NAMES" ${ARGN})
  find_program(${var} NAMES ${arg_NAMES})
  if(NOT ${var})
    list(JOIN arg_NAMES " or " names)
    message(FATAL_ERROR "No ${names} found: install Debian's package ${arg_PACKAGE} (scripts/setup does)")
  endif()
endfunction()

# reader_import_libraries(<target> DEF <file.def> HEADER <public header>): after each link of
# the DLL, its ARCHIVE_OUTPUT_DIRECTORY gets lib<name>.dll.a (MinGW, by GNU dlltool; in place
# of the linker's own) and <name>.lib (Microsoft's linker, by llvm-dlltool), made by
# cmake/import-library.cmake. On 32-bit Windows they resolve the stdcall names that a
# compiler asks for through the header (_Name@N) to the undecorated exports; the @N come from
# the compiler itself.
function(reader_import_libraries target)
  cmake_parse_arguments(arg "" "DEF;HEADER" "" ${ARGN})
  reader_find_program(READER_LLVM_DLLTOOL PACKAGE llvm NAMES llvm-dlltool llvm-dlltool-14)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDEF=${arg_DEF} -DHEADER=${PROJECT_SOURCE_DIR}/include/${arg_HEADER}
      -DNAME=$<TARGET_FILE_BASE_NAME:${target}> -DOUT=$<TARGET_PROPERTY:${target},ARCHIVE_OUTPUT_DIRECTORY>
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${target}_import -DCC=${CMAKE_C_COMPILER}
      -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DLLVM_DLLTOOL=${READER_LLVM_DLLTOOL}
      -DPOINTER_SIZE=${CMAKE_SIZEOF_VOID_P}
      -P ${PROJECT_SOURCE_DIR}/cmake/import-library.cmake
    VERBATIM)
endfunction()

# reader_add_test(<target> SOURCES <file>... [LIBRARIES <library>...] [DEFINITIONS <name=value>...]
#                 [DEPENDS <target>...] [LABELS <label>...] [ENVIRONMENT <VAR=value>...] [OWN_MAIN])
# declares a GoogleTest suite: the executable from SOURCES, linked with LIBRARIES, the shared
# test helpers and GoogleTest's main (OWN_MAIN: a source brings its own main), built after
# DEPENDS (what it loads at run time), and registered with CTest. A native suite is split per
# test case, and a case that calls GTEST_SKIP shows as skipped in CTest's summary; a Windows
# suite runs as one CTest test under wine64.
function(reader_add_test target)
  cmake_parse_arguments(arg "OWN_MAIN" "" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "reader_add_test(${target}): SOURCES are required; unknown: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  if(arg_OWN_MAIN)
    set(gtest GTest::gtest)
  else()
    set(gtest GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} reader_test_support ${gtest})
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    # The emulator exits 77 where the machine cannot run the target's programs.
    set_tests_properties(${target} PROPERTIES LABELS "wine;${arg_LABELS}" SKIP_RETURN_CODE 77)
    reader_in_wine_session(${target})
    if(arg_ENVIRONMENT)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    # The cases' properties, set once ctest has read the discovered cases (the list
    # ${target}_TESTS): handed to the discovery, a list value keeps only its first item and an
    # empty one shifts the rest.
    set(properties "")
    foreach(property LABELS ENVIRONMENT)
      if(arg_${property})
        string(APPEND properties " ${property} [==[${arg_${property}}]==]")
      endif()
    endforeach()
    if("wine" IN_LIST arg_LABELS)
      string(APPEND properties " FIXTURES_REQUIRED wine_session")
      set_property(GLOBAL PROPERTY reader_wine_session_used TRUE)
    endif()
    if(properties)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
      file(GENERATE OUTPUT ${file} CONTENT
        "if(DEFINED ${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES${properties})\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    endif()
  endif()
endfunction()

# reader_in_wine_session(<test>...): the tests run Windows programs, in the wine session that
# reader_wine_session_fixture declares.
function(reader_in_wine_session)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_session)
  set_property(GLOBAL PROPERTY reader_wine_session_used TRUE)
endfunction()

# reader_wine_session_fixture(<runner>...): the wine session of those runners
# (cmake/wine-session.sh) as a CTest fixture, where a test requires it: its setup makes the
# prefixes, gives them a display and starts their servers before the first such test, and
# lets them go after the last. Another test checks that every test labelled wine requires it.
function(reader_wine_session_fixture)
  add_test(NAME wine_session_required
    COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/wine-session-required.cmake)
  get_property(used GLOBAL PROPERTY reader_wine_session_used)
  if(NOT used)
    return()
  endif()
  set(session ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh)
  add_test(NAME wine_session_start COMMAND ${session} start ${ARGN})
  add_test(NAME wine_session_stop COMMAND ${session} stop ${ARGN})
  # Making a prefix under emulated 32-bit wine takes minutes on a busy machine.
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 1200 LABELS wine)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session LABELS wine)
endfunction()

# reader_add_host_program(<target> <source.c> <library>...): a C program built as a host
# program is: strict C99 against the public headers (include/) alone, linked to the libraries
# (on Windows through their import libraries).
function(reader_add_host_program target source)
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -pedantic-errors -Werror)
endfunction()

# usb_add_library(<target> [LINK_FIRST <library>...]): our usb library (hidWriteData and
# hidReadData over HID feature reports), exporting what usb.def names, under the name usb.
# LINK_FIRST libraries are searched before the others, so that a test build can put its own
# HID bus in place of the system's.
function(usb_add_library target)
  cmake_parse_arguments(arg "" "" "LINK_FIRST" ${ARGN})
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/usb_over_hid/usb_library.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME usb)
  target_compile_definitions(${target} PRIVATE READER_USB_BUILD)
  target_link_libraries(${target} PRIVATE ${arg_LINK_FIRST} reader_usb_over_hid reader_hid_system_bus)
  file(RELATIVE_PATH def ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/usb_over_hid/usb.def)
  reader_export_library(${target} DEF ${def} HEADER usb.h WINDOWS_NAME usb)
endfunction()

# function_add_library(<target> [LINK_FIRST <library>...]): the function library from its
# operations and, on Windows, the COM server of automation/com, exporting what function.def
# names. LINK_FIRST libraries are searched before the others, so that a test build can put its
# own HID bus in place of the system's.
function(function_add_library target)
  cmake_parse_arguments(arg "" "" "LINK_FIRST" ${ARGN})
  add_library(${target} SHARED)
  target_link_libraries(${target} PRIVATE ${arg_LINK_FIRST} function_operations)
  if(WIN32)
    target_link_libraries(${target} PRIVATE reader_automation_com)
  endif()
  file(RELATIVE_PATH def ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/operations/function/function.def)
  reader_export_library(${target} DEF ${def} HEADER function.h WINDOWS_NAME function)
endfunction()
