# Sourced by the test scripts that read a DLL's .def (bash).
#   def_exports <.def>: the names it exports that its import libraries carry, one a line
#   (comments and PRIVATE entries left out).
def_exports() {
  awk '/^EXPORTS/ {on = 1; next} on && NF && $1 !~ /^;/ && !/PRIVATE/ {print $1}' "$1"
}
