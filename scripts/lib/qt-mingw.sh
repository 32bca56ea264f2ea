# The Qt for 32-bit mingw-w64 that the desk tools' Windows build uses, sourced by scripts/setup
# (which builds it) and by scripts/test (which configures the win32 preset with it).
#
# Debian ships no Qt for mingw-w64, so it is built from Debian's own source of qt6-base at the
# host Qt's version (the host's moc, uic and rcc serve the cross build), once per machine, into
# a cache outside the clone. The folder's name carries what makes the build: the Qt version,
# the compiler's version and a digest of the recipe below; a clone with another recipe builds
# its own. A build is installed into a scratch folder and renamed into place only once whole,
# so a folder under that name is always a finished Qt.
#
# Sets qt_mingw_prefix (where the Qt lives or will live) and qt_mingw_link (a stable name for
# the prefix that the win32 toolchain looks at when none is given).

qt_mingw_root=${READER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/readersdk}/qt6-mingw
qt_mingw_link=$qt_mingw_root/i686-w64-mingw32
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

qt_mingw_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null)
qt_mingw_compiler=$(i686-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null)
qt_mingw_digest=$(
  { printf '%s\n' "${qt_mingw_options[@]}"; cat "$qt_mingw_toolchain" "$(dirname "$qt_mingw_toolchain")/mingw-common.cmake"; } |
    sha256sum | cut -c1-12
)
qt_mingw_prefix=$qt_mingw_root/qt${qt_mingw_version%%+*}-gcc$qt_mingw_compiler-$qt_mingw_digest

qt_mingw_ready() { [ -f "$qt_mingw_prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; }

# qt_mingw_build <deb-src list>: fetches the source with that list, builds and installs it,
# printing its progress and time. Returns non-zero, leaving no prefix, when a step fails; the
# log is kept in the scratch folder.
qt_mingw_build() {
  local sources=$1
  local work=$qt_mingw_prefix.work started=$SECONDS
  local log=$work/build.log
  rm -rf "$work" && mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" || return 1
  echo "building Qt ${qt_mingw_version%%+*} for i686-w64-mingw32 into $qt_mingw_prefix (about 15 min at -j8, 30 at -j2)"
  local apt=(apt-get -q -o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
  (
    set -e
    cd "$work"
    echo "  fetching the source of qt6-base $qt_mingw_version"
    "${apt[@]}" update >"$log" 2>&1
    "${apt[@]}" source --download-only "qt6-base=$qt_mingw_version" >>"$log" 2>&1
    mkdir src
    tar -xf qt6-base_*.orig.tar.* -C src --strip-components=1
    tar -xf qt6-base_*.debian.tar.* -C src
    cd src
    echo "  applying Debian's patches"
    grep -v '^[[:space:]]*\(#\|$\)' debian/patches/series | while read -r patch _; do
      patch -p1 -s <"debian/patches/$patch" >>"$log"
    done
    echo "  configuring"
    mkdir ../build && cd ../build
    ../src/configure -prefix "$qt_mingw_prefix.install" "${qt_mingw_options[@]}" -- -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$qt_mingw_toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      >>"$log" 2>&1
    echo "  compiling (progress every 10%)"
    # ninja's own progress, [done/total], thinned to one line per tenth.
    set -o pipefail
    cmake --build . --parallel "$(nproc)" 2>&1 | tee -a "$log" | awk -v start="$started" '
      match($0, /^\[[0-9]+\/[0-9]+\]/) {
        split(substr($0, 2, RLENGTH - 2), n, "/")
        tenth = int(10 * n[1] / n[2])
        if (tenth > shown) { shown = tenth; printf "  %d%% (%d of %d steps)\n", 10 * tenth, n[1], n[2]; fflush() }
      }'
    echo "  installing"
    cmake --install . >>"$log" 2>&1
  ) || { echo "building Qt for mingw-w64 FAILED; the log is $log" >&2; rm -rf "$qt_mingw_prefix.install"; return 1; }
  rm -rf "$qt_mingw_prefix" && mv "$qt_mingw_prefix.install" "$qt_mingw_prefix" || return 1
  ln -sfn "$(basename "$qt_mingw_prefix")" "$qt_mingw_link"
  rm -rf "$work"
  local took=$((SECONDS - started))
  echo "Qt for mingw-w64 built in $((took / 60)) min $((took % 60)) s"
}
