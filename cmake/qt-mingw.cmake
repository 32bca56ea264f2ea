# The Qt for 32-bit mingw-w64 that scripts/setup builds from Debian's source
# (scripts/lib/qt-mingw.sh), found through the stable link that set-up keeps in its cache;
# READER_QT_MINGW names another. moc, uic and rcc come from the host's Qt of the same version.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()
if(DEFINED ENV{READER_CACHE})
  set(cache $ENV{READER_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(cache $ENV{XDG_CACHE_HOME}/readersdk)
else()
  set(cache $ENV{HOME}/.cache/readersdk)
endif()
set(READER_QT_MINGW ${cache}/qt6-mingw/i686-w64-mingw32 CACHE PATH "The Qt for i686-w64-mingw32")
list(APPEND CMAKE_PREFIX_PATH ${READER_QT_MINGW})
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross build runs")
