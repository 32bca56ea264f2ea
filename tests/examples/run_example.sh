#!/usr/bin/env bash
# Runs one example against the virtual reader and checks what it printed.
#   run_example.sh serial   <example> <reader-sim> [<tavi.dll>]
#   run_example.sh usb      <example> <libtavi_usb.so.N> <simulated usb.so>
#   run_example.sh function <example> <folder of the simulated libhidapi-hidraw.so.0>
# With WINE_RUN set, <example> is a Windows program run under wine with the DLLs given
# (tests/support/virtual_reader_run.sh says how).
# First with the virtual reader's default card (a MIFARE Classic 1K, A1B2C3D4, transport
# state), then with READER_SIM_FIELD=empty for the no-card path.
set -uo pipefail
. "$(dirname "$0")/../support/virtual_reader_run.sh"
reader_run_prepare "$@"

fail=0
expect() {  # expect <exit status> <pattern>...
  local want=$1; shift
  reader_sim_start || { fail=1; return; }
  "${run[@]}" "${port[@]}" 2>&1 | tr -d '\r' >"$work/out"
  local got=${PIPESTATUS[0]}
  reader_sim_stop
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
