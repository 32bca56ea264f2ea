#!/usr/bin/env bash
# The SDK archive as a Windows programmer gets it: packs the build tree with CPack, unpacks
# the archive into an empty folder outside the source and build trees, checks what it holds,
# compiles the examples with mingw-w64 against the unpacked headers and import libraries
# only, and runs them under wine: the serial example against the virtual reader's pty, the
# USB examples to their no-reader message. In the 64-bit archive it also registers
# function.dll and runs the README's VBScript against it. The Microsoft-format import
# libraries are read with the mingw-w64 nm (there is no Microsoft linker here).
#   windows_archive_test.sh <build dir> <32|64> <wine runner> <examples dir> <run_example.sh>
#                           <reader-sim> <script client runner> <README's script> <expected output>
set -uo pipefail
build=$1 bits=$2 wine=$3 examples=$4 run=$5 reader_sim=$6 script_client=$7 script=$8 script_expected=$9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "** $*"; fail=1; }
if [ "$bits" = 32 ]; then triple=i686-w64-mingw32; else triple=x86_64-w64-mingw32; fi

(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
archive=$(find "$work/pack" -maxdepth 1 -name "readersdk-*-win$bits.zip")
[ -n "$archive" ] || { ls "$work/pack"; echo "** no readersdk-<version>-win$bits.zip"; exit 1; }
echo "archive $(basename "$archive"), $(stat -c %s "$archive") bytes"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive") || { echo "** cannot unpack"; exit 1; }
sdk=$work/unpacked/$(basename "$archive" .zip)

# What it holds.
dlls="bin/serial/tavi.dll bin/usb/tavi.dll bin/usb.dll"
libs="lib/serial/tavi lib/usb/tavi lib/usb"
headers="tavi.h tavi_usb.h usb.h reader_codes.h"
if [ "$bits" = 64 ]; then
  dlls="$dlls bin/function.dll" libs="$libs lib/function" headers="$headers function.h"
fi
for f in $dlls; do [ -f "$sdk/$f" ] || problem "no $f"; done
for f in $headers; do [ -f "$sdk/include/readersdk/$f" ] || problem "no include/readersdk/$f"; done
for base in $libs; do
  name=$(basename "$base") dir=$(dirname "$base")
  for f in "$base.def" "$dir/lib$name.dll.a" "$base.lib"; do [ -f "$sdk/$f" ] || problem "no $f"; done
done
[ "$(grep -c $'\r$' "$sdk/README.txt")" = "$(wc -l <"$sdk/README.txt")" ] || problem "README.txt: not CR LF throughout"

# The Microsoft-format import libraries name every export of the .def, decorated as the
# headers declare them on 32-bit (__imp__Name@N), plain on 64-bit (__imp_Name).
for base in $libs; do
  symbols=$("$triple-nm" "$sdk/$base.lib" 2>&1) || { problem "$triple-nm $base.lib: $symbols"; continue; }
  for name in $(awk '/^EXPORTS/ {on = 1; next} on && $1 !~ /^;/ && !/PRIVATE/ {print $1}' "$sdk/$base.def"); do
    if [ "$bits" = 32 ]; then pattern=" I __imp__$name@[0-9]+$"; else pattern=" I __imp_$name$"; fi
    grep -qE "$pattern" <<<"$symbols" || problem "$base.lib does not import $name"
  done
done

# The examples against the unpacked headers and MinGW import libraries only.
build_example() {  # build_example <example> <import library>
  "$triple-gcc" -std=c99 -Wall -Werror -I"$sdk/include/readersdk" "$examples/$1.c" "$sdk/$2" -o "$work/$1.exe" ||
    problem "$1 does not build against the archive"
}
build_example tavi_serial_example lib/serial/libtavi.dll.a
build_example tavi_usb_example lib/usb/libtavi.dll.a
[ "$bits" = 32 ] || build_example function_example lib/libfunction.dll.a
[ $fail = 0 ] || exit 1

if ! "$wine" --version >/dev/null; then
  echo "the runs under wine skipped"
  exit 77
fi

echo "=== the serial example"
WINE_RUN=$wine "$run" serial "$work/tavi_serial_example.exe" "$reader_sim" "$sdk/bin/serial/tavi.dll" ||
  problem "the serial example"

# With no reader attached: exit status 1 and the example's words for it.
no_reader() {  # no_reader <example> <text> <DLL>...
  local example=$1 text=$2
  shift 2
  mkdir "$work/run-$example"
  cp "$work/$example.exe" "$@" "$work/run-$example/"
  "$wine" "$work/run-$example/$example.exe" 2>&1 | tr -d '\r' >"$work/out"
  local status=${PIPESTATUS[0]}
  echo "=== $example without a reader"
  cat "$work/out"
  [ "$status" = 1 ] || problem "$example: exit status $status"
  grep -qF "$text" "$work/out" || problem "$example: missing \"$text\""
}
no_reader tavi_usb_example "nothing came back: is a reader attached, and usb.dll found?" "$sdk/bin/usb/tavi.dll" "$sdk/bin/usb.dll"
if [ "$bits" = 64 ]; then
  no_reader function_example "no reader attached, or no permission to open it" "$sdk/bin/function.dll"
  echo "=== the README's script against the unpacked function.dll"
  "$script_client" "$wine" "$sdk/bin/function.dll" "$script" "$script_expected" || problem "the README's script"
fi
exit $fail
