#!/usr/bin/env bash
# Each desk tool as a Windows user starts it: unpacked from its archive with usb.dll beside
# it, started from its own folder under 32-bit wine with Qt's Windows platform, on a real X
# server. One click makes one exchange with the virtual reader; a screenshot of the screen
# is saved; Alt+F4 closes the program, which must end by itself and with status 0.
#   windows_tools_run_test.sh <build dir> <wine runner> <screenshot folder> <DLL>...
# The DLLs go beside the programs: usb.dll, and what it finds the reader through.
# Runs on the display of the wine session (cmake/wine-session.sh), where wine's desktop is.
# The virtual reader records each exchange in a trace file (READER_SIM_TRACE), the only way
# to see into the program from outside.
set -uo pipefail
build=$1 wine=$2 shots=$3
shift 3
source=$(cd "$(dirname "$0")/../.." && pwd)
"$wine" --version >/dev/null || exit  # 77 where 32-bit programs cannot run
DISPLAY=$("$wine" --display)
[ -n "$DISPLAY" ] || { echo "no display: the wine session gives one (cmake/wine-session.sh start)"; exit 1; }
export DISPLAY
for tool in xdotool xwd xwdtopnm pnmtopng pamcut pnmdepth ppmhist; do
  command -v $tool >/dev/null || { echo "no $tool (scripts/setup installs it)"; exit 1; }
done
. "$source/tests/support/archive_checks.sh"
work=$(mktemp -d)
program=
trap '[ -z "$program" ] || kill "$program" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
problem() { echo "** $*"; fail=1; }

tools=$(unpack_archive "$build/CPackToolsConfig.cmake" "readersdk-tools-*-win32.zip" "$work") || exit 1
cp "$@" "$tools/"
mkdir -p "$shots"

# The program's top-level window with this title, waited for up to 60 s (an emulated
# start takes several seconds).
window_of() {  # window_of <title>
  local id n
  for n in $(seq 120); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

lines() { cat "$1" 2>/dev/null | wc -l; }

# Waits until the trace holds this many exchanges (30 s at most).
exchanges() {  # exchanges <trace> <count>
  local n
  for n in $(seq 60); do
    [ "$(lines "$1")" -ge "$2" ] && return 0
    sleep 0.5
  done
  return 1
}

# Dark pixels (text) in a box of the screenshot: an edit box's text must show. Under wine,
# a prefix without Tahoma behind Windows' dialog font leaves every edit box blank.
text_pixels() {  # text_pixels <ppm> <left> <top> <width> <height>
  pamcut -left "$2" -top "$3" -width "$4" -height "$5" "$1" | pnmdepth 255 | ppmhist -noheader |
    awk '$4 < 128 {n += $5} END {print n + 0}'
}

# run_tool <program> <window title> <expected request> <edit box x,y,w,h> <click x,y>...:
# starts the program, clicks each point of its window in turn (points and boxes are relative
# to the window's client area: the forms have a fixed layout), expects one exchange whose
# request is the one given and whose reply reports success, saves the screenshot, checks that
# the edit box's text shows in it, then closes the program.
run_tool() {
  local exe=$1 title=$2 request=$3 box=$4 id point trace=$work/$1.trace
  shift 4
  echo "=== $exe"
  (cd "$tools" && READER_SIM_TRACE="Z:$trace" exec "$wine" "./$exe.exe") >"$work/$exe.out" 2>&1 &
  program=$!
  if ! id=$(window_of "$title"); then
    problem "$exe: no window titled \"$title\""
    cat "$work/$exe.out"
    return
  fi
  xdotool getwindowgeometry "$id"
  sleep 2  # its first paint
  for point in "$@"; do
    xdotool mousemove --window "$id" "${point%,*}" "${point#*,}" click 1
    sleep 1
  done
  exchanges "$trace" 1 || problem "$exe: no exchange with the reader"
  sleep 1  # the outcome's lines painted
  xwd -root -silent | xwdtopnm >"$work/$exe.ppm" 2>/dev/null
  pnmtopng <"$work/$exe.ppm" >"$shots/$exe.png"
  echo "screenshot $shots/$exe.png"
  local x y w h origin
  IFS=, read -r x y w h <<<"$box"
  origin=$(xdotool getwindowgeometry "$id" | awk '$1 == "Position:" {print $2}')
  local ink
  ink=$(text_pixels "$work/$exe.ppm" $((${origin%,*} + x)) $((${origin#*,} + y)) "$w" "$h")
  [ "$ink" -gt 10 ] || problem "$exe: the edit box at $box shows no text ($ink dark pixels, window at $origin)"
  cat "$trace" 2>/dev/null
  [ "$(lines "$trace")" = 1 ] || problem "$exe: not exactly one exchange"
  # "<request> -> <reply>": the request asked for, answered with status 00.
  local sent= answered=
  [ -f "$trace" ] && read -r sent _ answered <"$trace"
  [ "$sent" = "$request" ] || problem "$exe: sent $sent, expected $request"
  [ "${answered:6:2}" = 00 ] || problem "$exe: the reader answered $answered"

  xdotool key --window "$id" alt+F4
  local n
  for n in $(seq 40); do kill -0 "$program" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$program" 2>/dev/null; then
    problem "$exe: still running 20 s after Alt+F4"
  else
    wait "$program" || problem "$exe: exit status $?"
  fi
  program=
}

# keytool: Read of the chosen sector (01) with Key A FF FF FF FF FF FF.
# Its edit box: the present access bytes, "FF 07 80 69".
run_tool keytool "S50 Change Mirare KEY" AA000A20000103FFFFFFFFFFFF28BB 262,88,100,12 360,288
# cardbench: the S50/S70 page, then its button that reads four blocks from block 10 with the
# transport key.
# Its edit box: the key.
run_tool cardbench "2017.09" AA000A20000410FFFFFFFFFFFF3EBB 396,81,80,10 329,32 74,65
exit $fail
