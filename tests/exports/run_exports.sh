#!/usr/bin/env bash
# Runs a client of every export (tavi_serial_exports.c, tavi_usb_exports.c) against the
# virtual reader, and checks that it ran a row for every export the .def files name.
#   run_exports.sh serial <program> <reader-sim> [<tavi.dll>] -- <.def>...
#   run_exports.sh usb    <program> <libtavi_usb.so.N> <simulated usb.so> -- <.def>...
#   run_exports.sh usb    <program> <tavi.dll> <simulated usb.dll> -- <.def>...  (WINE_RUN set)
# tests/support/virtual_reader_run.sh says how each kind runs, natively and under wine.
set -uo pipefail
. "$(dirname "$0")/../support/virtual_reader_run.sh"
. "$(dirname "$0")/../support/def_exports.sh"

prepare=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do prepare+=("$1"); shift; done
shift
defs=("$@")
[ ${#defs[@]} -gt 0 ] || { echo "usage: run_exports.sh <kind> <program> <files>... -- <.def>..."; exit 2; }

# Every card kind the calls need, in this order: Request_AB finds the Classic card first.
export READER_SIM_FIELD="classic1k A1B2C3D4; ultralight 04112233445566; iso15693 0102030405060708; typeb"
reader_run_prepare "${prepare[@]}"

reader_sim_start || exit 1
"${run[@]}" "${port[@]}" 2>&1 | tr -d '\r' >"$work/out"
status=${PIPESTATUS[0]}
reader_sim_stop
cat "$work/out"

fail=0
[ "$status" = 0 ] || { echo "** exit status $status"; fail=1; }
# The first word of each row's line is its export.
for def in "${defs[@]}"; do
  for name in $(def_exports "$def"); do
    awk -v name="$name" '$1 == name {found = 1} END {exit !found}' "$work/out" ||
      { echo "** no row for $name of $(basename "$def")"; fail=1; }
  done
done
exit $fail
