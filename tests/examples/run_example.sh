#!/usr/bin/env bash
# Runs one example against the virtual reader and checks what it printed.
#   run_example.sh serial   <example> <reader-sim>
#   run_example.sh usb      <example> <libtavi_usb.so.N> <simulated usb.so>
#   run_example.sh function <example> <folder of the simulated libhidapi-hidraw.so.0>
# With WINE_RUN set to cmake/wine-run.sh or wine32-run.sh, <example> is a Windows program
# run under wine: the serial kind takes tavi.dll after reader-sim, the USB kind tavi.dll and
# usb.dll, the function kind function.dll (copied beside the program, where Windows looks
# first); the serial kind reaches the virtual reader through a COM port of the wine prefix
# that points at its pty.
# First with the virtual reader's default card (a MIFARE Classic 1K, A1B2C3D4, transport
# state), then with READER_SIM_FIELD=empty for the no-card path.
set -uo pipefail
kind=$1 example=$2
work=$(mktemp -d)
trap 'kill "${sim_pid:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; [ -z "${comport:-}" ] || rm -f "$comport"' EXIT

wine=${WINE_RUN:-}
if [ -n "$wine" ]; then
  "$wine" --version >/dev/null || exit  # 77 where 32-bit programs cannot run
  cp "$example" "$work/example.exe"
  case $kind in
  serial) cp "${@:4}" "$work/" ;;
  *) cp "${@:3}" "$work/" ;;
  esac
  if [ "$kind" = serial ]; then
    reader_sim=$3
    [ -x "$reader_sim" ] || { echo "no $reader_sim: build the linux preset first"; exit 77; }
  fi
  run=("$wine" "$work/example.exe")
  dosdevices=$("$wine" --prefix)/dosdevices
else
case $kind in
serial)
  reader_sim=$3
  run=("$example")
  ;;
usb)
  # The USB build loads usb.so from its own folder first.
  cp "$3" "$work/$(objdump -p "$3" | awk '/SONAME/ {print $2}')"
  cp "$4" "$work/usb.so"
  export LD_LIBRARY_PATH=$work${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  run=("$example")
  ;;
function)
  export LD_LIBRARY_PATH=$3${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  run=("$example")
  ;;
*) echo "unknown kind $kind"; exit 2 ;;
esac
fi

fail=0
expect() {  # expect <exit status> <pattern>...
  local want=$1; shift
  local port=()
  if [ "$kind" = serial ]; then
    # reader-sim reads READER_SIM_FIELD once, at start: one per run.
    : >"$work/sim.out"
    "$reader_sim" >"$work/sim.out" &
    sim_pid=$!
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=("$(head -n1 "$work/sim.out")" 9600)
    if [ -n "$wine" ]; then
      # A COM port of our own: the first free name from one that depends on the process.
      for i in $(seq 0 149); do
        comport=$dosdevices/com$((100 + ($$ + i) % 150))
        ln -s "${port[0]}" "$comport" 2>/dev/null && break
        comport=
      done
      [ -n "$comport" ] || { echo "** no free COM port in $dosdevices"; fail=1; return; }
      port=("\\\\.\\COM${comport##*com}" 9600)
    fi
  fi
  "${run[@]}" "${port[@]}" 2>&1 | tr -d '\r' >"$work/out"
  local got=${PIPESTATUS[0]}
  if [ -n "${sim_pid:-}" ]; then kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=; fi
  if [ -n "${comport:-}" ]; then rm -f "$comport"; comport=; fi
  cat "$work/out"
  [ "$got" = "$want" ] || { echo "** exit status $got, expected $want"; fail=1; }
  for pattern in "$@"; do
    grep -qF -- "$pattern" "$work/out" || { echo "** missing: $pattern"; fail=1; }
  done
}

echo "== a card in the field"
expect 0 "reader address 00" "reader serial number" "card serial number A1 B2 C3 D4" \
  "block 4 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"

echo "== no card in the field"
READER_SIM_FIELD=empty expect 1 "reader address 00" "reading block 4 failed: the reader reports error 83: no card in the field"
exit $fail
