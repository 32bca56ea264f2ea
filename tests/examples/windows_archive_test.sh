#!/usr/bin/env bash
# The SDK archive as a Windows programmer gets it: packs the build tree with CPack, unpacks
# the archive into an empty folder outside the source and build trees, checks what it holds,
# compiles the examples with mingw-w64 against the unpacked headers and import libraries
# only, and runs them under wine: the serial example against the virtual reader's pty, the
# USB examples to their no-reader message. In the 64-bit archive it also registers
# function.dll and runs the README's VBScript against it. Clients built as Microsoft's tools
# build them link through the .lib files and run too. No file names the folders it was built in.
#   windows_archive_test.sh <build dir> <32|64> <wine runner> <examples dir> <run_example.sh>
#                           <reader-sim> <script client runner> <README's script> <expected output>
#                           <clang> <lld-link> <llvm-dlltool>
set -uo pipefail
build=$1 bits=$2 wine=$3 examples=$4 run=$5 reader_sim=$6 script_client=$7 script=$8 script_expected=$9
clang=${10} lld_link=${11} llvm_dlltool=${12}
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/tests/support/def_exports.sh"
. "$source/tests/support/archive_checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "** $*"; fail=1; }
if [ "$bits" = 32 ]; then triple=i686-w64-mingw32; else triple=x86_64-w64-mingw32; fi

sdk=$(unpack_archive "$build/CPackConfig.cmake" "readersdk-*-win$bits.zip" "$work") || exit 1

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
crlf_throughout "$sdk/README.txt" || problem "README.txt: not CR LF throughout"

# No file names the source or build folder.
no_folder_leaks "$sdk" "$source" "$build" || fail=1

# Clients built as Microsoft's tools build them: clang for the MSVC target against the
# unpacked headers only, lld-link with its default checks (on 32-bit: safe exception
# handlers), no C runtime. Each takes the address of every export of its .def, so each must
# be importable through the .lib, and the program must import exactly those, undecorated.
# With no reader attached, one call gives a known result.
#   <import library>|<header>|<DLLs beside the client>|<call>|<its result>
clients=(
  "lib/serial/tavi|tavi.h|bin/serial/tavi.dll|API_QZKeyVerify(0, buffer)|3"  # no port open
  "lib/usb/tavi|tavi_usb.h|bin/usb/tavi.dll|GetSerNum(buffer)|5"         # no usb.dll
  "lib/usb|usb.h|bin/usb.dll|hidWriteData(0, 1, buffer)|0"
)
if [ "$bits" = 32 ]; then
  msvc=i686-pc-windows-msvc dlltool_options=(-m i386 -k) exit_process=ExitProcess@4
else
  msvc=x86_64-pc-windows-msvc dlltool_options=(-m i386:x86-64) exit_process=ExitProcess
  clients+=("lib/function|function.h|bin/function.dll|GetSerNum(buffer)|800018")
fi
echo "EXPORTS $exit_process" >"$work/kernel32.def"
"$llvm_dlltool" "${dlltool_options[@]}" -D kernel32.dll -d "$work/kernel32.def" -l "$work/kernel32.lib" ||
  problem "no kernel32.lib"
printf '@echo off\r\n' >"$work/clients.bat"
expected=()
for client in "${clients[@]}"; do
  IFS='|' read -r lib header dlls call result <<<"$client"
  name=${lib//\//-}
  dir=$work/$name
  mkdir "$dir"
  cat >"$dir/client.c" <<CLIENT
#include "$header"
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
/* Referenced by nothing; the linker keeps it all the same, and with it every import. */
void* const exports[] = {
$(def_exports "$sdk/$lib.def" | sed 's/.*/    (void*)\&&,/')
};
void mainCRTStartup(void)
{
    unsigned char buffer[256];
    ExitProcess($call);
}
CLIENT
  if ! "$clang" --target=$msvc -Wall -Werror -c -I"$sdk/include/readersdk" "$dir/client.c" -o "$dir/client.obj" ||
     ! "$lld_link" /nologo /nodefaultlib /entry:mainCRTStartup /subsystem:console "$dir/client.obj" \
         "$sdk/$lib.lib" "$work/kernel32.lib" /out:"$dir/client.exe"; then
    problem "no client links through $lib.lib"
    continue
  fi
  dll=$(awk '/^LIBRARY/ {print $2}' "$sdk/$lib.def")
  imported=$("$triple-objdump" -p "$dir/client.exe" |
    awk -v dll="$dll" '/DLL Name:/ {on = $3 == dll; next} !NF {on = 0} on && $1 ~ /^[0-9a-f]+$/ {print $3}')
  [ "$(sort <<<"$imported")" = "$(def_exports "$sdk/$lib.def" | sort)" ] ||
    problem "the client of $lib.lib imports from $dll:" $imported
  for f in $dlls; do cp "$sdk/$f" "$dir/"; done
  printf '%s\\client.exe\r\necho %s %%ERRORLEVEL%%\r\n' "$name" "$name" >>"$work/clients.bat"
  expected+=("$name $result")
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

echo "=== the clients linked by lld-link, without a reader: their results"
(cd "$work" && "$wine" cmd /c clients.bat) 2>&1 | tr -d '\r' >"$work/out"
cat "$work/out"
for line in "${expected[@]}"; do grep -qxF "$line" "$work/out" || problem "expected \"$line\""; done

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
