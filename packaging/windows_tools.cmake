# The desk tools' own archive, readersdk-tools-<version>-win32.zip: both programs with the Qt
# DLLs, the platform and style plugins and the -posix runtime DLLs they load, and README.txt.
# There is no windeployqt here: this list is the deployment. The files form the install
# component `tools`, left out of a plain `cmake --install` (the SDK's); `cpack --config
# CPackToolsConfig.cmake` packs them.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)  # its targets name the DLLs
set(component COMPONENT tools EXCLUDE_FROM_ALL)
install(TARGETS cardbench keytool RUNTIME DESTINATION . ${component})

install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION . ${component})
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms ${component})
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles ${component})

# The runtime that the Qt DLLs (built with the same -posix compilers) import.
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  install(FILES ${path} DESTINATION . ${component})
endforeach()

file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README-tools-windows.txt text)
string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tools/README.txt "${text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README-tools-windows.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tools/README.txt DESTINATION . ${component})

# A CPack configuration of its own, beside the SDK's CPackConfig.cmake.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackToolsConfig.cmake @ONLY CONTENT [[
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME readersdk-tools)
set(CPACK_PACKAGE_VERSION @PROJECT_VERSION@)
set(CPACK_PACKAGE_FILE_NAME readersdk-tools-@PROJECT_VERSION@-win32)
set(CPACK_PACKAGE_DESCRIPTION "Contactless card reader desk tools for Windows (32-bit)")
set(CPACK_PACKAGE_DIRECTORY @CMAKE_BINARY_DIR@)
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;readersdk;tools;/")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
]])
