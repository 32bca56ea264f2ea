# What `cmake --install` puts in place for Windows, and the SDK archive that CPack makes of
# it (readersdk-<version>-win32.zip or -win64.zip): the DLLs in bin/ (the two tavi builds in
# folders of their own), the public headers in include/readersdk/, each DLL's .def and its
# import libraries for MinGW and for Microsoft's linker in lib/ (in the same folders), and
# README.txt with Windows line ends.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(bits 32)
else()
  set(bits 64)
endif()

set(libraries tavi tavi_usb usb)
set(headers tavi.h tavi_usb.h usb.h reader_codes.h)
if(TARGET function_library)
  list(APPEND libraries function_library)
  list(APPEND headers function.h)
endif()

foreach(target IN LISTS libraries)
  # Each library's folder and .def, as reader_export_library was given them.
  get_target_property(folder ${target} READER_WINDOWS_FOLDER)
  get_target_property(def ${target} READER_DEF)
  # A DLL's ARCHIVE is its MinGW import library; usb.dll, a module, has its own beside.
  install(TARGETS ${target} RUNTIME DESTINATION bin/${folder} LIBRARY DESTINATION bin/${folder}
    ARCHIVE DESTINATION lib/${folder})
  set(name $<TARGET_FILE_BASE_NAME:${target}>)
  set(made $<TARGET_PROPERTY:${target},ARCHIVE_OUTPUT_DIRECTORY>)
  install(FILES ${made}/${name}.lib DESTINATION lib/${folder})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL MODULE_LIBRARY)
    install(FILES ${made}/lib${name}.dll.a DESTINATION lib/${folder})
  endif()
  get_filename_component(def_name ${def} NAME)
  string(REGEX REPLACE "^tavi_usb" "tavi" def_name ${def_name})
  install(FILES ${def} DESTINATION lib/${folder} RENAME ${def_name})
endforeach()

list(TRANSFORM headers PREPEND ${PROJECT_SOURCE_DIR}/include/)
install(FILES ${headers} DESTINATION include/readersdk)

# README.txt from its template: the parts of the other bitness dropped, CR LF line ends.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt text)
# Lines marked [32] or [64] belong to one bitness.
if(bits EQUAL 32)
  set(other 64)
else()
  set(other 32)
endif()
string(REGEX REPLACE "\\[${other}\\][^\n]*\n" "" text "${text}")
string(REPLACE "[${bits}] " "" text "${text}")
string(REPLACE "@BITS@" "${bits}" text "${text}")
string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME readersdk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME readersdk-${PROJECT_VERSION}-win${bits})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Contactless card reader SDK for Windows (${bits}-bit)")
include(CPack)

if(TARGET cardbench AND TARGET keytool)
  include(windows_tools.cmake)
endif()
