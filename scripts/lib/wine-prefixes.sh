# The wine prefixes of the build tree, sourced by scripts/test and scripts/wine-runs:
# 64-bit programs in build/wineprefix, 32-bit ones in build/wineprefix32, each run through
# its runner (cmake/wine-run.sh, wine32-run.sh), which also knows whether and how this
# machine runs 32-bit programs. Sets wine64, wine32 and wine32_missing (why 32-bit programs
# cannot run here; empty where they can).
export WINEPREFIX=$root/build/wineprefix WINEPREFIX32=$root/build/wineprefix32
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=$root/cmake/wine-run.sh wine32=$root/cmake/wine32-run.sh
if why=$("$wine32" --version 2>&1 >/dev/null); then
  wine32_missing=
else
  wine32_missing=${why:-32-bit wine cannot start here}
fi

# Tahoma, which stands behind Windows' dialog font ("MS Shell Dlg") on every Windows, in the
# prefix's font folder: without it Qt's Windows platform falls back on a font in which edit
# boxes show no text. Wine does not load its own copy (Debian's fonts-wine) by itself.
windows_fonts() {  # windows_fonts <prefix>
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$1/drive_c/windows/Fonts/"
}

# A prefix is ready once its wineboot has completed; one left half-built by an interrupted
# run is made anew. Returns non-zero when it cannot be made.
prepare_prefix() {  # prepare_prefix <runner> <prefix> <what>
  local runner=$1 prefix=$2
  [ -f "$prefix/.wineboot-complete" ] && { windows_fonts "$prefix"; return; }
  echo "== creating the $3"
  rm -rf "$prefix"
  if "$runner" wineboot --init >/dev/null 2>&1 && WINEPREFIX=$prefix /usr/lib/wine/wineserver -w &&
    [ -f "$prefix/system.reg" ] && windows_fonts "$prefix"; then
    touch "$prefix/.wineboot-complete"
  else
    echo "== creating the $3 FAILED"
    return 1
  fi
}

# A persistent server per prefix. The first program started in a prefix also starts wine's
# background processes, which would inherit that program's streams and hold a test open
# until its timeout: a throwaway program with no streams takes that start.
start_server() {  # start_server <runner> <prefix>
  WINEPREFIX=$2 /usr/lib/wine/wineserver -p 2>/dev/null || true
  "$1" cmd /c exit </dev/null >/dev/null 2>&1
}

stop_server() {  # stop_server <prefix>
  WINEPREFIX=$1 /usr/lib/wine/wineserver -k 2>/dev/null || true
}

# An X server for the whole session, unless one is given: wine's desktop takes its driver and
# screen from the display that its server's first programs find, and every later program of
# the prefix follows it. Started with none, it would leave the desk tools' windows nowhere to
# show (and on a 1024x768 screen).
xvfb_pid=
start_display() {
  [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null || return 0
  local number=$root/build/.xvfb-display n
  mkdir -p "$root/build" && rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  xvfb_pid=$!
  for n in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  [ -s "$number" ] && export DISPLAY=:$(cat "$number")
}

# Both prefixes made and served (the 32-bit one where 32-bit programs run).
start_wines() {
  local ok=0
  start_display
  prepare_prefix "$wine64" "$WINEPREFIX" "wine prefix" || ok=1
  start_server "$wine64" "$WINEPREFIX"
  if [ -z "$wine32_missing" ]; then
    prepare_prefix "$wine32" "$WINEPREFIX32" "32-bit wine prefix" || ok=1
    start_server "$wine32" "$WINEPREFIX32"
  fi
  return $ok
}

stop_wines() {
  stop_server "$WINEPREFIX"
  [ -n "$wine32_missing" ] || stop_server "$WINEPREFIX32"
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
}
