# Makes the import libraries of one DLL: lib<NAME>.dll.a for MinGW, of GNU dlltool's import
# objects, and <NAME>.lib for Microsoft's linker, of short import objects as its `lib /def`
# makes them (that linker, under /SAFESEH, the default for 32-bit, takes no others).
#   cmake -DDEF=<file.def> -DHEADER=<public header> -DNAME=<dll name without .dll> -DOUT=<folder>
#         -DWORK=<scratch folder> -DCC=<C compiler> -DNM=<nm> -DDLLTOOL=<GNU dlltool>
#         -DLLVM_DLLTOOL=<llvm-dlltool> -DPOINTER_SIZE=<4|8> -P import-library.cmake
# The 32-bit DLLs export stdcall functions under undecorated names, while a program that
# includes the header asks for _Name@N. A probe compiled against the header gives each
# export's N as the compiler sees it; the .def made from it lists Name@N, and both dlltools'
# kill-at (-k) points those names at the undecorated exports.
file(MAKE_DIRECTORY ${WORK} ${OUT})
include(${CMAKE_CURRENT_LIST_DIR}/read-def.cmake)
reader_read_def(${DEF})

set(def_for_dlltool ${DEF})
if(POINTER_SIZE EQUAL 4)
  set(probe "#include \"${HEADER}\"\nvoid* reader_import_probe[] = {\n")
  foreach(name IN LISTS def_exports)
    string(APPEND probe "    (void*)&${name},\n")
  endforeach()
  string(APPEND probe "};\n")
  file(WRITE ${WORK}/probe.c "${probe}")
  execute_process(COMMAND ${CC} -c ${WORK}/probe.c -o ${WORK}/probe.o RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${HEADER} does not declare every export of ${DEF}")
  endif()
  execute_process(COMMAND ${NM} -u ${WORK}/probe.o OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on the probe")
  endif()
  set(decorated "${def_library}\nEXPORTS\n")
  foreach(name IN LISTS def_exports)
    if(NOT undefined MATCHES "U _${name}(@[0-9]+)")
      message(FATAL_ERROR "${HEADER}: ${name} is not a stdcall function")
    endif()
    string(APPEND decorated "    ${name}${CMAKE_MATCH_1}${def_rest_${name}}\n")
  endforeach()
  set(def_for_dlltool ${WORK}/${NAME}.def)
  file(WRITE ${def_for_dlltool} "${decorated}")
endif()

# GNU dlltool names each member after the output file as it is given: a bare name, so that
# no member carries the build folder.
execute_process(COMMAND ${DLLTOOL} -k -d ${def_for_dlltool} -l lib${NAME}.dll.a
  WORKING_DIRECTORY ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUT}/lib${NAME}.dll.a")
endif()
if(POINTER_SIZE EQUAL 4)
  set(llvm_options -m i386 -k)
else()
  set(llvm_options -m i386:x86-64)
endif()
execute_process(COMMAND ${LLVM_DLLTOOL} ${llvm_options} -d ${def_for_dlltool} -l ${OUT}/${NAME}.lib
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${LLVM_DLLTOOL} could not make ${OUT}/${NAME}.lib")
endif()
