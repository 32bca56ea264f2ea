#!/usr/bin/env bash
# Runs a Windows program under wine in the build tree's private prefix: 64-bit programs
# under wine64 in build/wineprefix (WINEPREFIX elsewhere), 32-bit ones, when called as
# wine32-run.sh, under 32-bit wine in build/wineprefix32 (WINEPREFIX32 elsewhere); the two
# share nothing. `wine-run.sh --prefix` names the prefix.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$(basename "$0")" = wine32-run.sh ]; then
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "32-bit programs cannot run on this machine (a kernel without 32-bit emulation, or no wine32)" >&2
    exit 77
  fi
  export WINEPREFIX=${WINEPREFIX32:-$here/build/wineprefix32} WINEARCH=win32
  [ "${1:-}" = --prefix ] && { echo "$WINEPREFIX"; exit 0; }
  exec /usr/lib/wine/wine "$@"
fi
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
[ "${1:-}" = --prefix ] && { echo "$WINEPREFIX"; exit 0; }
exec /usr/lib/wine/wine64 "$@"
