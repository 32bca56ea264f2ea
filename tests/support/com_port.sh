# A COM port of a wine prefix of our own for a Linux serial device (sourced, bash).

# map_com_port <dosdevices folder> <device>: links the first free COMn, from a name that
# depends on the process (100 to 249), to the device and prints the link; returns 1 with a
# message when none is free. The caller removes the link; the program opens \\.\COMn.
map_com_port() {
  local i link
  for i in $(seq 0 149); do
    link=$1/com$((100 + ($$ + i) % 150))
    ln -s "$2" "$link" 2>/dev/null && { echo "$link"; return 0; }
  done
  echo "** no free COM port in $1" >&2
  return 1
}
