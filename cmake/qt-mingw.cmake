# The Qt for 32-bit mingw-w64 that scripts/setup builds from Debian's source: the folder that
# this clone's recipe names (scripts/lib/qt-mingw.sh says which), so that clones of other
# recipes on one machine never take each other's. READER_QT_MINGW names another. moc, uic and
# rcc come from the host's Qt of the same version.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
set(READER_QT_MINGW "" CACHE PATH "The Qt for i686-w64-mingw32 (empty: the one scripts/setup builds for this clone)")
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
list(APPEND CMAKE_PREFIX_PATH ${qt_mingw})
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross build runs")
