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

# Both prefixes made and served (the 32-bit one where 32-bit programs run).
start_wines() {
  local ok=0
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
}
