#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks what landed where, builds the
# examples against it with pkg-config and with the CMake package, and runs each build
# against the virtual reader.
#   install_test.sh <build dir> <examples dir> <run_example.sh> <reader-sim> <sim usb.so> <sim hidraw dir>
set -uo pipefail
build=$1 examples=$2 run=$3 reader_sim=$4 sim_usb=$5 sim_hidraw=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
problem() { echo "** $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

libdir=$(dirname "$(find "$prefix" -name tavi.pc)")/..
libdir=$(cd "$libdir" && pwd)
for library in tavi tavi_usb function; do
  soname=$(objdump -p "$libdir/lib$library.so" 2>/dev/null | awk '/SONAME/ {print $2}')
  [ "$soname" = "lib$library.so.1" ] || problem "lib$library.so: SONAME '$soname'"
  [ -f "$libdir/$soname" ] || problem "no $soname"
done
[ -f "$libdir/usb.so" ] || problem "no usb.so"
for header in tavi.h tavi_usb.h function.h usb.h reader_codes.h; do
  [ -f "$prefix/include/readersdk/$header" ] || problem "no include/readersdk/$header"
done
[ -z "$(find "$prefix/include" -maxdepth 1 -type f)" ] || problem "headers directly in include/"
[ -x "$prefix/bin/reader-sim" ] || problem "no bin/reader-sim"
for tool in cardbench keytool; do  # when this tree built them
  [ ! -x "$build/bin/$tool" ] || [ -x "$prefix/bin/$tool" ] || problem "no bin/$tool"
done
[ -f "$prefix/lib/udev/rules.d/70-contactless-reader.rules" ] || problem "no udev rule"

# pkg-config: the compile line the README gives.
export PKG_CONFIG_PATH=$libdir/pkgconfig
for entry in tavi_serial_example:tavi tavi_usb_example:tavi_usb function_example:function; do
  example=${entry%%:*} package=${entry#*:}
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror "$examples/$example.c" $(pkg-config --cflags --libs "$package") \
    -Wl,-rpath,"$libdir" -o "$work/pc-$example" || problem "pkg-config build of $example"
done

# CMake: find_package(readersdk).
cmake -S "$examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; problem "CMake build of the examples"; }

for way in pc cmake; do
  if [ $way = pc ]; then dir=$work; name=pc-; else dir=$work/cmake; name=; fi
  echo "=== $way builds"
  "$run" serial "$dir/${name}tavi_serial_example" "$reader_sim" || problem "$way: tavi serial example"
  "$run" usb "$dir/${name}tavi_usb_example" "$libdir/libtavi_usb.so.1" "$sim_usb" || problem "$way: tavi USB example"
  "$run" function "$dir/${name}function_example" "$sim_hidraw" || problem "$way: function example"
done
exit $fail
