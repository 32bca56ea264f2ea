# Windows builds: the examples, linked through the import libraries, run under wine (32-bit
# wine for the win32 tree) against the virtual reader; and the test of the SDK archive as a
# Windows programmer gets it. The serial runs take the virtual reader's program from the
# Linux build tree.
set(reader_sim ${READER_LINUX_BUILD_DIR}/bin/reader-sim)
math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")

add_test(NAME example_tavi_serial COMMAND ${run} serial $<TARGET_FILE:tavi_serial_example> ${reader_sim}
  $<TARGET_FILE:tavi>)
add_test(NAME example_tavi_usb COMMAND ${run} usb $<TARGET_FILE:tavi_usb_example>
  $<TARGET_FILE:tavi_usb> $<TARGET_FILE:sim_usb>)
set(tests example_tavi_serial example_tavi_usb)
if(TARGET function_sim_library)
  add_test(NAME example_function COMMAND ${run} function $<TARGET_FILE:function_example>
    $<TARGET_FILE:function_sim_library>)
  list(APPEND tests example_function)
endif()
set_tests_properties(${tests} PROPERTIES LABELS "wine;examples"
  ENVIRONMENT WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR} SKIP_RETURN_CODE 77)
reader_in_wine_session(${tests})

# The SDK archive, unpacked and used as a Windows programmer would; its clients for
# Microsoft's linker are built with clang and lld-link.
reader_find_program(READER_CLANG PACKAGE clang NAMES clang clang-14)
reader_find_program(READER_LLD_LINK PACKAGE lld NAMES lld-link lld-link-14)
add_test(NAME windows_archive
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_archive_test.sh ${CMAKE_BINARY_DIR} ${bits}
    ${CMAKE_CROSSCOMPILING_EMULATOR} ${examples} ${run} ${reader_sim}
    ${PROJECT_SOURCE_DIR}/tests/com/run_script_client.sh ${PROJECT_SOURCE_DIR}/tests/com/readme_example.vbs
    ${CMAKE_CURRENT_SOURCE_DIR}/readme_example_no_reader.expected
    ${READER_CLANG} ${READER_LLD_LINK} ${READER_LLVM_DLLTOOL})
# It registers the same COM class as the COM tests.
set_tests_properties(windows_archive PROPERTIES LABELS "wine;examples;install" SKIP_RETURN_CODE 77
  RESOURCE_LOCK com_registration)
reader_in_wine_session(windows_archive)

# The desk tools' archive (32-bit only): what it holds and the import table of every program
# and DLL in it.
if(TARGET cardbench AND TARGET keytool)
  add_test(NAME windows_tools_archive
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_tools_archive_test.sh ${CMAKE_BINARY_DIR}
      ${CMAKE_OBJDUMP} ${CMAKE_RC_COMPILER})
  set_tests_properties(windows_tools_archive PROPERTIES LABELS "examples;install;tools")

  # Each program from the archive with the shipped usb.dll beside it, which finds the virtual
  # reader through the stand-ins for Windows' setupapi.dll and hid.dll; screenshots go to
  # screenshots/ of the build tree.
  add_test(NAME windows_tools_run
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_tools_run_test.sh ${CMAKE_BINARY_DIR}
      ${CMAKE_CROSSCOMPILING_EMULATOR} ${CMAKE_BINARY_DIR}/screenshots
      $<TARGET_FILE:usb> $<TARGET_FILE:standin_setupapi> $<TARGET_FILE:standin_hid>)
  set_tests_properties(windows_tools_run PROPERTIES LABELS "wine;examples;tools" SKIP_RETURN_CODE 77
    ENVIRONMENT "WINEDLLOVERRIDES=setupapi,hid=n\\;mscoree,mshtml=")
  reader_in_wine_session(windows_tools_run)
endif()
