#!/usr/bin/env bash
# Runs a suite that loads the simulated usb.dll under wine, with what it needs from the Linux
# side; CTest starts it as the suite's emulator (sim_usb_add_test, tests/sim/CMakeLists.txt):
#   wine_suite_run.sh <pty-pair> <wine runner> <suite.exe> [arguments]
# - the reader's serial line: pty-pair's two ptys as two COM ports of the prefix, named in
#   READER_SIM_COM_PORTS for usb.dll (the reader's end first, the program's second);
# - unrtf, a Linux program (the desk tools' saved logs): each <n>.rtf the suite puts in
#   READER_TEST_UNRTF_DROP comes back as <n>.html, unrtf's HTML of it;
# - the folders of WINE_DLL_DIRS (':' between them; the Qt DLLs and their runtime) on the
#   suite's PATH.
# Exits with the suite's status; 77 where wine cannot run it or no pty-pair was built.
set -uo pipefail
. "$(dirname "$0")/../support/com_port.sh"
pty_pair=$1 wine=$2
shift 2
[ -x "$pty_pair" ] || { echo "no $pty_pair: build the linux preset first"; exit 77; }

work=$(mktemp -d)
pair_pid= unrtf_pid= links=()
cleanup() {
  [ -n "$unrtf_pid" ] && kill "$unrtf_pid" 2>/dev/null
  [ -n "$pair_pid" ] && kill "$pair_pid" 2>/dev/null
  wait 2>/dev/null
  rm -f "${links[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The serial line: two COM ports of our own, the first free names from one that depends on
# the process.
"$pty_pair" >"$work/ptys" 2>&1 </dev/null &
pair_pid=$!
for _ in $(seq 100); do [ "$(wc -l <"$work/ptys")" -ge 2 ] && break; sleep 0.05; done
mapfile -t ptys <"$work/ptys"
[ ${#ptys[@]} -eq 2 ] || { echo "** pty-pair: ${ptys[*]}"; exit 1; }
dosdevices=$("$wine" --prefix)/dosdevices
mkdir -p "$dosdevices"
ports=()
for pty in "${ptys[@]}"; do
  link=$(map_com_port "$dosdevices" "$pty") || exit 1
  links+=("$link")
  ports+=("\\\\.\\COM${link##*com}")
done
export READER_SIM_COM_PORTS="${ports[0]} ${ports[1]}"

# unrtf for the suite.
mkdir "$work/rtf"
export READER_TEST_UNRTF_DROP=$(windows_path "$work/rtf")
(
  while :; do
    for rtf in "$work"/rtf/*.rtf; do
      [ -e "$rtf" ] || continue
      unrtf --html "$rtf" >"${rtf%.rtf}.converting" 2>/dev/null
      mv "${rtf%.rtf}.converting" "${rtf%.rtf}.html"
      rm -f "$rtf"
    done
    sleep 0.05
  done
) </dev/null >/dev/null 2>&1 &
unrtf_pid=$!

path=
IFS=: read -ra dirs <<<"${WINE_DLL_DIRS:-}"
for dir in "${dirs[@]}"; do path+="${path:+;}$(windows_path "$dir")"; done
export WINEPATH="$path${WINEPATH:+;$WINEPATH}"

"$wine" "$@"
exit $?
