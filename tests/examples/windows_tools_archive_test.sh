#!/usr/bin/env bash
# The desk tools' archive as a Windows user gets it: packs it with CPack, unpacks it into an
# empty folder, checks what it holds, that both programs are GUI programs with a version
# resource, and walks the import table of every .exe and .dll in it: each DLL named must be
# in the archive's folder (where Windows looks first) or be one of Windows' own, so that a
# DLL left out fails here and not at a user's first start. No file names the folders it was
# built in.
#   windows_tools_archive_test.sh <build dir> <objdump> <windres>
set -uo pipefail
build=$1 objdump=$2 windres=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/tests/support/archive_checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "** $*"; fail=1; }

tools=$(unpack_archive "$build/CPackToolsConfig.cmake" "readersdk-tools-*-win32.zip" "$work") || exit 1

for f in cardbench.exe keytool.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll README.txt; do
  [ -f "$tools/$f" ] || problem "no $f"
done
crlf_throughout "$tools/README.txt" || problem "README.txt: not CR LF throughout"
grep -q 'usb\.dll' "$tools/README.txt" || problem "README.txt does not say where usb.dll goes"
# The virtual reader and the test platform stay out of what ships.
extra=$(cd "$tools" && find . -iname 'usb.dll' -o -iname 'qoffscreen.dll' -o -iname 'Qt6Test.dll')
[ -z "$extra" ] || problem "test files in the archive:" $extra

for exe in cardbench keytool; do
  subsystem=$("$objdump" -p "$tools/$exe.exe" | awk '$1 == "Subsystem" {print $3, $4}')
  [ "$subsystem" = "(Windows GUI)" ] || problem "$exe.exe: subsystem $subsystem, not a GUI program"
  version=$("$windres" -J pe -O rc -i "$tools/$exe.exe" 2>/dev/null)
  for value in "\"FileDescription\"" "\"FileVersion\"" "\"OriginalFilename\", \"$exe.exe\"" "\"ProductName\""; do
    grep -qF "VALUE $value" <<<"$version" || problem "$exe.exe: no version resource value $value"
  done
done

# Windows' own DLLs, which no program ships: the ones the C runtime, Qt's Windows platform
# and its styles import.
windows_own=" advapi32.dll comdlg32.dll d3d9.dll dwmapi.dll gdi32.dll imm32.dll kernel32.dll
  msvcrt.dll mpr.dll netapi32.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll
  user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll "
echo "=== imports"
shipped=$(cd "$tools" && find . -maxdepth 1 -type f -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
while IFS= read -r -d '' binary; do
  for dll in $("$objdump" -p "$binary" | awk '/DLL Name:/ {print tolower($3)}'); do
    if grep -qxF "$dll" <<<"$shipped"; then
      continue
    elif [[ $windows_own == *" $dll "* || $dll == api-ms-win-* ]]; then
      continue
    fi
    problem "${binary#"$tools"/} imports $dll, which is neither in the archive nor Windows' own"
  done
  echo "${binary#"$tools"/}: $("$objdump" -p "$binary" | awk '/DLL Name:/ {printf "%s ", $3}')"
done < <(find "$tools" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

no_folder_leaks "$tools" "$source" "$build" || fail=1
exit $fail
