# The Qt for 32-bit mingw-w64 that scripts/setup builds from Debian's source: the folder that
# this clone's recipe names (scripts/lib/qt-mingw.sh says which), so that clones of other
# recipes on one machine never take each other's. READER_QT_MINGW names another. moc, uic and
# rcc come from the host's Qt of the same version.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
set(READER_QT_MINGW "" CACHE PATH "The Qt for i686-w64-mingw32 (empty: the one scripts/setup builds for this clone)")
if(READER_QT_MINGW MATCHES "/qt6-mingw/i686-w64-mingw32$")
  # The link that set-up once kept for every clone: now each finds its own recipe's folder.
  set_property(CACHE READER_QT_MINGW PROPERTY VALUE "")
endif()
set(recipe ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/qt-mingw.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipe})
if(READER_QT_MINGW)
  set(qt_mingw ${READER_QT_MINGW})
else()
  execute_process(COMMAND bash ${recipe} prefix OUTPUT_VARIABLE qt_mingw OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed OR NOT qt_mingw)
    message(FATAL_ERROR "Cannot tell where set-up builds the Qt for mingw-w64 (${recipe})")
  endif()
endif()
# A tree that found its Qt in another folder (the recipe has changed since, or
# READER_QT_MINGW has) looks for it again: find_package keeps the folders it found.
if(NOT "$CACHE{READER_QT_MINGW_FOUND_IN}" STREQUAL qt_mingw)
  get_cmake_property(entries CACHE_VARIABLES)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^Qt6.*_DIR$")
      unset(${entry} CACHE)
    endif()
  endforeach()
  set(READER_QT_MINGW_FOUND_IN ${qt_mingw} CACHE INTERNAL "The folder the Qt for mingw-w64 was looked for in")
endif()
if(NOT EXISTS ${qt_mingw}/lib/cmake/Qt6/Qt6Config.cmake)
  # Never the host's Qt in its place: without it the desk tools are left out.
  set(CMAKE_DISABLE_FIND_PACKAGE_Qt6 TRUE)
endif()
list(APPEND CMAKE_PREFIX_PATH ${qt_mingw})
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross build runs")
