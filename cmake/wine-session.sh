#!/usr/bin/env bash
# The wine session that the tests' Windows programs run in, one per prefix: the prefix made
# (wineboot) with Tahoma among its fonts, an X display (the one given, else an Xvfb of the
# session's own), and a persistent server whose background processes were started with no
# test's streams (they would hold that test open until its timeout). CTest's fixture
# (tests/CMakeLists.txt) and scripts/test both prepare it here.
#   wine-session.sh start [--holder <pid>] [<runner>...]
#   wine-session.sh stop [--holder <pid>] [<runner>...]
# A runner is cmake/wine-run.sh or wine32-run.sh (both when none is named); it names its
# prefix, and its programs take the session's display (<prefix>.session/display).
# A session lasts while one of its holders lives: a process that started it and has not
# stopped it (by default the caller's parent, which is ctest for the fixture). Holders that
# ended without stopping are forgotten; the last one to stop ends the server and the Xvfb.
# Where a runner's programs cannot run here, start says why and succeeds: they skip (77).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wineserver=/usr/lib/wine/wineserver

action=${1:-}
shift
holder=$PPID
[ "${1:-}" = --holder ] && { holder=$2; shift 2; }
runners=("$@")
[ ${#runners[@]} -gt 0 ] || runners=("$here/wine-run.sh" "$here/wine32-run.sh")
case $action in start | stop) ;; *)
  echo "usage: wine-session.sh start|stop [--holder <pid>] [<runner>...]" >&2
  exit 2
  ;;
esac

# A process by its id and start time, so that a reused id is not taken for it.
started_at() { [ -r "/proc/$1/stat" ] && awk '{ sub(/^.*\) /, ""); print $20 }' "/proc/$1/stat"; }
holders_alive() {  # forgets holders that ended; true while one lives
  local file alive=1
  for file in "$state"/holders/*; do
    [ -e "$file" ] || continue
    if [ "$(started_at "${file##*/}")" = "$(cat "$file")" ]; then alive=0; else rm -f "$file"; fi
  done
  return $alive
}

# The pid of the session's own Xvfb, while it runs.
own_xvfb() {
  local pid
  pid=$(cat "$state/xvfb" 2>/dev/null) && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = Xvfb ] && echo "$pid"
}

# The session's display, in DISPLAY: the one recorded while its Xvfb (if it has one) runs,
# else the one given, else a new Xvfb. A server that runs took another display: it is marked
# to start again.
display() {
  if [ -f "$state/display" ] && { [ ! -f "$state/xvfb" ] || own_xvfb >/dev/null; }; then
    export DISPLAY=$(cat "$state/display")
    return 0
  fi
  rm -f "$state/display" "$state/xvfb" "$state/server"
  if [ -z "${DISPLAY:-}" ]; then
    command -v Xvfb >/dev/null || { echo "no X display given and no Xvfb (Debian's xvfb; scripts/setup installs it)"; return 1; }
    # A session of its own, so that neither ctest nor a terminal's hangup takes it down.
    local pid
    rm -f "$state/displayfd"
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/displayfd" </dev/null >/dev/null 2>&1 8>&- &
    pid=$!
    for _ in $(seq 100); do [ -s "$state/displayfd" ] && break; sleep 0.1; done
    [ -s "$state/displayfd" ] || { kill "$pid" 2>/dev/null; echo "Xvfb did not start"; return 1; }
    export DISPLAY=:$(tr -d '\n' <"$state/displayfd")
    rm -f "$state/displayfd"
    echo "$pid" >"$state/xvfb"
  fi
  echo "$DISPLAY" >"$state/display"
}

# Tahoma, which stands behind Windows' dialog font ("MS Shell Dlg") on every Windows: without
# it Qt's Windows platform falls back on a font in which edit boxes show no text. Wine does
# not load its own copy (Debian's fonts-wine) by itself.
windows_fonts() {
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$prefix/drive_c/windows/Fonts/"
}

# A prefix is ready once its wineboot has completed; one left half-built by an interrupted
# run is made anew.
make_prefix() {
  [ -f "$prefix/.wineboot-complete" ] && return 0
  echo "creating the wine prefix $prefix"
  WINEPREFIX=$prefix $wineserver -k 2>/dev/null
  rm -f "$state/server"
  rm -rf "$prefix"
  "$runner" wineboot --init </dev/null >/dev/null 2>&1 8>&- && WINEPREFIX=$prefix $wineserver -w &&
    [ -f "$prefix/system.reg" ] && touch "$prefix/.wineboot-complete" ||
    { echo "creating the wine prefix $prefix FAILED"; return 1; }
}

# The persistent server, once per session. The first program of a server also starts wine's
# background processes, which keep the streams it had: a throwaway program with none takes
# that start. A server that the session did not start (a program's own, which ends a few
# seconds after it) is ended first. What lives on holds neither streams nor the lock (8).
serve() {
  if [ -f "$state/server" ]; then
    WINEPREFIX=$prefix $wineserver -p </dev/null >/dev/null 2>&1 8>&-
    [ $? = 2 ] && return 0  # still running
  else
    WINEPREFIX=$prefix $wineserver -k 2>/dev/null && WINEPREFIX=$prefix $wineserver -w
    WINEPREFIX=$prefix $wineserver -p </dev/null >/dev/null 2>&1 8>&-
  fi
  setsid -w "$runner" cmd /c exit </dev/null >/dev/null 2>&1 8>&-
  touch "$state/server"
}

end_session() {
  WINEPREFIX=$prefix $wineserver -k 2>/dev/null
  local pid
  pid=$(own_xvfb) && kill "$pid"
  rm -f "$state/server" "$state/display" "$state/xvfb"
}

given=${DISPLAY:-}
status=0
for runner in "${runners[@]}"; do
  if [ -n "$given" ]; then export DISPLAY=$given; else unset DISPLAY; fi
  if ! why=$("$runner" --version 2>&1 >/dev/null); then
    [ "$action" = start ] && echo "${why:-$runner cannot run programs here}: its tests skip"
    continue
  fi
  prefix=$("$runner" --prefix) state=$prefix.session
  mkdir -p "$state/holders" || { status=1; continue; }
  exec 8>"$state/lock"
  flock -n 8 || { echo "waiting for another start or stop of the session of $prefix"; flock 8; }
  if [ "$action" = stop ]; then
    rm -f "$state/holders/$holder"
    holders_alive || end_session
  else
    started_at "$holder" >"$state/holders/$holder"
    if display && make_prefix && windows_fonts && serve; then
      echo "wine session of $prefix on display $DISPLAY"
    else
      status=1
    fi
  fi
  exec 8>&-
done
exit $status
