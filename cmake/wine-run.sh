#!/usr/bin/env bash
# Runs a Windows program under wine in the build tree's private prefix: 64-bit programs
# under wine64 in build/wineprefix (WINEPREFIX elsewhere), 32-bit ones, when called as
# wine32-run.sh, under 32-bit wine in build/wineprefix32 (WINEPREFIX32 elsewhere); the two
# share nothing. Programs take the display of the prefix's session (cmake/wine-session.sh)
# while it has one. `wine-run.sh --prefix` names the prefix, `--display` that display. Exits
# 77 where the machine cannot run the programs.
#
# Where the kernel cannot start 32-bit programs, wine32-run.sh runs itself once in a private
# user and mount namespace whose own binfmt_misc hands i386 executables to qemu-i386 (10 or
# newer), so wine and every process it starts run emulated; nothing outside sees it.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$(basename "$0")" != wine32-run.sh ]; then
  export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
else
  export WINEPREFIX=${WINEPREFIX32:-$here/build/wineprefix32} WINEARCH=win32
fi
# Wine's desktop keeps the display its server's first programs found; every program of the
# session shows there.
[ -f "$WINEPREFIX.session/display" ] && export DISPLAY=$(cat "$WINEPREFIX.session/display")
case ${1:-} in
--prefix) echo "$WINEPREFIX"; exit 0 ;;
--display) echo "${DISPLAY:-}"; exit 0 ;;
esac
[ "$(basename "$0")" = wine32-run.sh ] || exec /usr/lib/wine/wine64 "$@"

wine=/usr/lib/wine/wine
if [ ! -x "$wine" ]; then
  echo "no 32-bit wine (the Debian package wine32:i386; scripts/setup installs it)" >&2
  exit 77
fi

case ${READER_WINE32_ROUTE:-} in
"")  # not chosen yet: natively where the kernel can, else emulated
  if "$wine" --version >/dev/null 2>&1; then
    export READER_WINE32_ROUTE=native
    exec "$wine" "$@"
  fi
  qemu=$(command -v qemu-i386)
  major=$([ -n "$qemu" ] && "$qemu" --version | sed -n '1s/^qemu-i386 version \([0-9]*\).*/\1/p')
  if ! [ "${major:-0}" -ge 10 ] 2>/dev/null; then
    echo "32-bit programs cannot run here: the kernel has no 32-bit emulation, and qemu-i386 10 or newer" \
      "is ${qemu:+not installed (found version ${major:-unknown} at $qemu)}${qemu:-not installed}" \
      "(scripts/setup installs it from the release's backports)" >&2
    exit 77
  fi
  export READER_WINE32_ROUTE=emulated READER_WINE32_QEMU=$qemu READER_WINE32_UID=$(id -u) READER_WINE32_GID=$(id -g)
  # qemu's default CPU model announces AVX2, but Qt's AVX2 code (drawing, hashing) dies
  # there with an illegal instruction; on a model without AVX2, Qt takes its other path.
  export QEMU_CPU=${QEMU_CPU:-IvyBridge}
  exec unshare --user --map-root-user --mount "$0" "$@"
  ;;
emulated)  # the first time inside the namespace: register qemu-i386, then run
  export READER_WINE32_ROUTE=registered
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || exit 77
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::$magic:$mask:$READER_WINE32_QEMU:F" >/proc/sys/fs/binfmt_misc/register || exit 77
  if [ "$READER_WINE32_UID" != 0 ]; then
    # Back to the caller's own user id in a nested namespace (the registration holds
    # there), so that wine finds the caller's prefix and server as its own.
    exec unshare --user --map-user="$READER_WINE32_UID" --map-group="$READER_WINE32_GID" "$wine" "$@"
  fi
  ;;
esac
exec "$wine" "$@"
