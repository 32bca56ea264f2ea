# The Qt for 32-bit mingw-w64 that the desk tools' Windows build uses, sourced by scripts/setup
# (which builds it); cmake/qt-mingw.cmake runs it as `bash qt-mingw.sh prefix` to learn where
# the Qt of this clone's recipe lives.
#
# Debian ships no Qt for mingw-w64, so it is built from Debian's own source of qt6-base at the
# host Qt's version (the host's moc, uic and rcc serve the cross build), once per machine, into
# a cache outside the clone. The folder's name carries what makes the build: the Qt version,
# the compiler's version and a digest of the recipe below; a clone with another recipe builds
# and finds its own. A build is installed into a scratch folder and renamed into place only
# once whole, so a folder under that name is always a finished Qt.
#
# Sets qt_mingw_prefix (where the Qt lives or will live) and qt_mingw_log (where a failed
# build leaves its log).

qt_mingw_root=${READER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/readersdk}/qt6-mingw
qt_mingw_toolchain=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/toolchain-i686-w64-mingw32.cmake

# The smallest Qt the tools and their tests need: Core, Gui, Widgets and Test, the windows and
# offscreen platforms, the Windows styles. tabletevent needs wintab.h, which the source lacks;
# without directwrite3 (or direct2d) qwindows.dll does not link.
qt_mingw_options=(
  -release -shared -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-feature-vulkan -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite3
  -no-feature-network -no-feature-sql -no-feature-dbus -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml
  -qt-zlib -qt-pcre -qt-harfbuzz -qt-libpng -qt-freetype -no-libjpeg -no-icu -no-zstd
)
# What configure hands on to CMake, besides the toolchain file (whose text the digest covers,
# not its path, so that every clone of one recipe shares the build).
qt_mingw_cmake_options=(-G Ninja -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

# The build's steps, each run in the work folder with its output in the log. Fetching and
# unpacking take the source that the version names (apt: qt_mingw_build's apt-get, in a
# private state); the digest covers the text of the steps after them: changing one builds anew.
qt_mingw_fetch() {
  "${apt[@]}" update && "${apt[@]}" source --download-only "qt6-base=$qt_mingw_version"
}
qt_mingw_unpack() {
  mkdir src && tar -xf qt6-base_*.orig.tar.* -C src --strip-components=1 && tar -xf qt6-base_*.debian.tar.* -C src
}
qt_mingw_patch() {
  local patch
  while read -r patch _; do
    echo "-- $patch"
    # -f: never ask (a reversed patch or a missing file fails instead).
    patch -d src -p1 -s -f --no-backup-if-mismatch <"src/debian/patches/$patch" ||
      { echo "Debian's patch $patch does not apply"; return 1; }
  done < <(grep -v '^[[:space:]]*\(#\|$\)' src/debian/patches/series)
}
qt_mingw_configure() {
  mkdir build && cd build &&
    ../src/configure -prefix "$qt_mingw_prefix.install" "${qt_mingw_options[@]}" -- \
      "${qt_mingw_cmake_options[@]}" -DCMAKE_TOOLCHAIN_FILE="$qt_mingw_toolchain"
}
qt_mingw_compile() {
  # ninja's own progress, thinned to one line per tenth, goes to the terminal (3).
  cmake --build build --parallel "$(nproc)" 2>&1 | tee -a "$qt_mingw_log" | qt_mingw_progress >&3
  return "${PIPESTATUS[0]}"
}
qt_mingw_install() {
  cmake --install build
}

qt_mingw_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null)
qt_mingw_compiler=$(i686-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null)
qt_mingw_digest=$(
  {
    printf '%s\n' "${qt_mingw_options[@]}" -- "${qt_mingw_cmake_options[@]}"
    declare -f qt_mingw_patch qt_mingw_configure qt_mingw_compile qt_mingw_install
    cat "$qt_mingw_toolchain" "$(dirname "$qt_mingw_toolchain")/mingw-common.cmake"
  } | sha256sum | cut -c1-12
)
qt_mingw_prefix=$qt_mingw_root/qt${qt_mingw_version%%+*}-gcc$qt_mingw_compiler-$qt_mingw_digest
qt_mingw_log=$qt_mingw_prefix.log

qt_mingw_ready() { [ -f "$qt_mingw_prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; }

qt_mingw_progress() {  # ninja's [done/total] lines on stdin, a line per tenth on stdout
  awk '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      tenth = int(10 * n[1] / n[2])
      if (tenth > shown) { shown = tenth; printf "  %d%% (%d of %d steps)\n", 10 * tenth, n[1], n[2]; fflush() }
    }'
}

# qt_mingw_build <deb-src list>: fetches the source with that list, builds and installs it,
# printing its steps and time. Stops at the first step that fails: says which, shows the end
# of the log, keeps only the log (qt_mingw_log) and returns non-zero, leaving no prefix.
# The caller holds the prefix's lock (qt_mingw_lock).
qt_mingw_build() {
  local sources=$1 started=$SECONDS
  local work=$qt_mingw_prefix.work
  local apt=(apt-get -q -o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
  # What a killed run left behind.
  rm -rf "$work" "$qt_mingw_prefix.install" "$qt_mingw_log"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" && : >"$qt_mingw_log" || return 1
  echo "building Qt ${qt_mingw_version%%+*} for i686-w64-mingw32 into $qt_mingw_prefix (about 15 min at -j8, 30 at -j2)"

  local step
  for step in "fetch:fetching the source of qt6-base $qt_mingw_version" "unpack:unpacking it" \
    "patch:applying Debian's patches" configure:configuring "compile:compiling (progress every 10%)" \
    install:installing; do
    echo "  ${step#*:}"
    echo "== ${step#*:}" >>"$qt_mingw_log"
    if ! (cd "$work" && "qt_mingw_${step%%:*}") 3>&1 >>"$qt_mingw_log" 2>&1; then
      {
        echo "building Qt for mingw-w64 FAILED while ${step#*:}; the end of its log:"
        tail -n 15 "$qt_mingw_log" | sed 's/^/    /'
        echo "the log is kept at $qt_mingw_log; the next set-up builds again"
      } >&2
      rm -rf "$work" "$qt_mingw_prefix.install"
      return 1
    fi
  done
  rm -rf "$qt_mingw_prefix" && mv "$qt_mingw_prefix.install" "$qt_mingw_prefix" || return 1
  rm -rf "$work" "$qt_mingw_log"
  local took=$((SECONDS - started))
  echo "Qt for mingw-w64 built in $((took / 60)) min $((took % 60)) s"
}

# qt_mingw_lock: holds the prefix's lock on descriptor 9 for as long as the shell lives,
# saying once what it waits for when another set-up holds it.
qt_mingw_lock() {
  mkdir -p "$qt_mingw_root" && exec 9>"$qt_mingw_prefix.lock" || return 1
  flock -n 9 && return
  echo "another set-up is building Qt ${qt_mingw_version%%+*} for mingw-w64 into $qt_mingw_prefix;" \
    "waiting for it to finish (up to half an hour; its progress is in $qt_mingw_log)"
  flock 9
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = prefix ]; then
  echo "$qt_mingw_prefix"
fi
