# reader_read_def(<file.def>): the one reading of a .def, for the version script
# (ReaderHelpers.cmake) and the import libraries (import-library.cmake). A macro, so that it
# sets in the caller's scope: def_library (the LIBRARY line), def_exports (the exported names
# in order) and, for each name, def_rest_<name> (what follows it: ordinal, PRIVATE).
macro(reader_read_def def)
  file(STRINGS ${def} _def_lines)
  set(def_library "")
  set(def_exports "")
  set(_def_in_exports OFF)
  foreach(_def_line IN LISTS _def_lines)
    if(_def_line MATCHES "^LIBRARY")
      set(def_library "${_def_line}")
    elseif(_def_line MATCHES "^EXPORTS")
      set(_def_in_exports ON)
    elseif(_def_in_exports AND _def_line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)(.*)$")
      list(APPEND def_exports "${CMAKE_MATCH_1}")
      set(def_rest_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endmacro()
