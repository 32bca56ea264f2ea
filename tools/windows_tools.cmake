# The desk tools as Windows programs: GUI subsystem (no console window) and a version
# resource each. packaging/windows_tools.cmake installs them with what they need to run.
set(version ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
foreach(entry "cardbench|Contactless reader workbench" "keytool|MIFARE Classic key change utility")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 READER_TOOL_NAME)
  list(GET entry 1 READER_TOOL_DESCRIPTION)
  set(READER_VERSION_COMMAS ${version})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${READER_TOOL_NAME}_version.rc)
  configure_file(common/version.rc.in ${rc} @ONLY)
  target_sources(${READER_TOOL_NAME} PRIVATE ${rc})
  set_target_properties(${READER_TOOL_NAME} PROPERTIES WIN32_EXECUTABLE ON)
endforeach()
