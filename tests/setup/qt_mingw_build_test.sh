#!/usr/bin/env bash
# The Qt build of set-up (scripts/lib/qt-mingw.sh) with stand-ins for the commands it runs:
# apt-get (whose source holds a configure that calls the stand-in on PATH), patch and cmake.
# Each row makes one step fail: the build must stop there, say which step failed, keep its
# log only, run no later step and leave no Qt in place; the last row builds, over what a
# killed run left behind. Then a set-up that finds the lock held says so once and waits.
#   qt_mingw_build_test.sh <qt-mingw.sh>
set -uo pipefail
recipe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "** $*"; fail=1; }

# The stand-ins. Each records its call in $QT_TEST_CALLS and fails when $QT_TEST_FAIL names
# its step.
bin=$work/bin
mkdir -p "$bin"
cat >"$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
for a; do case $a in update) step=update ;; source) step=source ;; qt6-base=*) version=${a#*=} ;; esac; done
echo "apt-get $step" >>"$QT_TEST_CALLS"
[ "$step" = source ] || exit 0
[ "$QT_TEST_FAIL" = fetch ] && { echo "E: Can not find version '$version' of package 'qt6-base'"; exit 100; }
if [ "$QT_TEST_FAIL" = unpack ]; then
  echo "not a tarball" >"qt6-base_$version.orig.tar.xz"
  echo "not a tarball" >"qt6-base_$version.debian.tar.xz"
  exit 0
fi
mkdir -p source/qtbase debian/debian/patches
printf '#!/bin/sh\nexec configure "$@"\n' >source/qtbase/configure
chmod +x source/qtbase/configure
printf '# comment\n\nfirst.patch\nsecond.patch -p1\nthird.patch\n' >debian/debian/patches/series
for p in first second third; do echo "$p" >"debian/debian/patches/$p.patch"; done
tar -cJf "qt6-base_$version.orig.tar.xz" -C source qtbase
tar -cJf "qt6-base_$version.debian.tar.xz" -C debian debian
rm -rf source debian
STANDIN
cat >"$bin/patch" <<'STANDIN'
#!/usr/bin/env bash
name=$(cat)
echo "patch $name" >>"$QT_TEST_CALLS"
[ "$QT_TEST_FAIL" = patch ] && [ "$name" = second ] && { echo "1 out of 1 hunk FAILED"; exit 1; }
exit 0
STANDIN
cat >"$bin/configure" <<'STANDIN'
#!/usr/bin/env bash
echo "configure" >>"$QT_TEST_CALLS"
[ "$QT_TEST_FAIL" = configure ] && { echo "CMake Error: the C++ compiler is broken"; exit 1; }
[ "$1" = -prefix ] && echo "$2" >install-prefix
STANDIN
cat >"$bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
echo "cmake $1" >>"$QT_TEST_CALLS"
case $1 in
--build)
  echo "[1/2] Building CXX object qtbase/corelib"
  [ "$QT_TEST_FAIL" = compile ] && { echo "FAILED: qtbase/corelib"; exit 1; }
  echo "[2/2] Linking CXX shared library Qt6Core.dll" ;;
--install)
  prefix=$(cat "$2/install-prefix")
  mkdir -p "$prefix/lib/cmake/Qt6"
  [ "$QT_TEST_FAIL" = install ] && { echo "CMake Error: file INSTALL cannot copy file"; exit 1; }
  touch "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ;;
esac
STANDIN
chmod +x "$bin"/*

# One set-up's view of the recipe, with the stand-ins first on PATH and a cache of its own.
build() {  # build <failing step> <output file>: qt_mingw_build's status
  (
    export PATH=$bin:$PATH READER_CACHE=$work/cache QT_TEST_CALLS=$work/calls QT_TEST_FAIL=$1
    . "$recipe"
    qt_mingw_build "$work/deb-src.list"
  ) >"$2" 2>&1
}
prefix=$(PATH=$bin:$PATH READER_CACHE=$work/cache bash -c '. "$1"; echo "$qt_mingw_prefix"' _ "$recipe")
: >"$work/deb-src.list"

# step | what the failure message names | the last call made | what the kept log shows
rows=(
  "fetch|fetching the source|apt-get source|Can not find version"
  "unpack|unpacking|apt-get source|tar"
  "patch|applying Debian's patches|patch second|Debian's patch second.patch does not apply"
  "configure|configuring|configure|the C++ compiler is broken"
  "compile|compiling|cmake --build|FAILED: qtbase/corelib"
  "install|installing|cmake --install|cannot copy file"
)
for row in "${rows[@]}"; do
  IFS='|' read -r step named last cause <<<"$row"
  : >"$work/calls"
  build "$step" "$work/out" && problem "$step: a failed step built Qt"
  grep -q "FAILED while $named" "$work/out" || problem "$step: the failure does not name the step ($named): $(cat "$work/out")"
  [ "$(tail -n 1 "$work/calls")" = "$last" ] || problem "$step: ran on after the failure: $(tr '\n' ',' <"$work/calls")"
  for left in "$prefix" "$prefix.work" "$prefix.install"; do
    [ -e "$left" ] && problem "$step: left $left"
  done
  log=$(sed -n 's/^the log is kept at \([^;]*\);.*/\1/p' "$work/out")
  [ -n "$log" ] && grep -q "$cause" "$log" || problem "$step: no log kept with the cause ($cause): $(cat "$work/out")"
  grep -q "$cause" "$work/out" || problem "$step: the end of the log is not shown"
done

# A killed run's scratch is cleared before a build, which then lands whole.
mkdir -p "$prefix.work/src" "$prefix.install/lib"
touch "$prefix.install/lib/stale"
: >"$work/calls"
build none "$work/out" || problem "the build failed: $(cat "$work/out")"
[ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ] || problem "no Qt in place after a build"
[ -e "$prefix/lib/stale" ] && problem "a killed run's install folder went into the build"
for left in "$prefix.work" "$prefix.install" "$prefix.log"; do
  [ -e "$left" ] && problem "a finished build left $left"
done
grep -q "100% (2 of 2 steps)" "$work/out" || problem "no progress shown: $(cat "$work/out")"

# A second set-up waits for the first, saying so once.
exec 9>"$prefix.lock"
flock 9
(
  export READER_CACHE=$work/cache
  . "$recipe"
  qt_mingw_lock && echo "got the lock"
) >"$work/waiting" 2>&1 &
waiter=$!
sleep 1
flock -u 9
wait $waiter
[ "$(grep -c "another set-up is building Qt" "$work/waiting")" = 1 ] || problem "the wait is not said once: $(cat "$work/waiting")"
grep -q "$prefix" "$work/waiting" || problem "the wait does not name the Qt it waits for: $(cat "$work/waiting")"
grep -q "got the lock" "$work/waiting" || problem "the waiting set-up never went on"

# The folder's name follows everything that shapes the build, and nothing else: a copy of
# the recipe with one change each.
source_dir=$(cd "$(dirname "$recipe")/../.." && pwd)
tree=$work/tree
mkdir -p "$tree/scripts/lib" "$tree/cmake"
cp "$source_dir"/cmake/toolchain-i686-w64-mingw32.cmake "$source_dir"/cmake/mingw-common.cmake "$tree/cmake/"
named() {  # named <sed expression on the recipe> [<sed expression on the toolchain file>]
  sed -e "$1" "$recipe" >"$tree/scripts/lib/qt-mingw.sh"
  cp "$source_dir/cmake/toolchain-i686-w64-mingw32.cmake" "$tree/cmake/"
  [ -z "${2:-}" ] || sed -i -e "$2" "$tree/cmake/toolchain-i686-w64-mingw32.cmake"
  READER_CACHE=$work/cache bash "$tree/scripts/lib/qt-mingw.sh" prefix
}
as_is=$(named '')
[ "$as_is" = "$prefix" ] || problem "another clone of the same recipe names another Qt: $as_is"
[ "$(named 's/^# The smallest Qt/# The least Qt/')" = "$as_is" ] || problem "a comment changed the Qt's name"
# change | sed on the recipe | sed on the toolchain file
changes=(
  "a configure option|s/-no-feature-xml/-feature-xml/|"
  "what configure hands CMake|s/-G Ninja/-G Ninja -DQT_BUILD_BENCHMARKS=OFF/|"
  "a step's commands|s/cmake --install build/cmake --install build --strip/|"
  "the toolchain file||s/PROCESSOR i686/PROCESSOR i586/"
)
for change in "${changes[@]}"; do
  IFS='|' read -r what on_recipe on_toolchain <<<"$change"
  [ "$(named "$on_recipe" "$on_toolchain")" != "$as_is" ] || problem "$what changed and the Qt's name did not"
done

[ $fail = 0 ] && echo "the Qt build stops at each failing step and lands only whole, under a name of its recipe"
exit $fail
