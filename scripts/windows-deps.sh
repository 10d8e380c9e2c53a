#!/usr/bin/env bash
# The libraries of the Windows build (64-bit, MinGW-w64), built from Debian's source packages
# into the build tree:
#   scripts/windows-deps.sh [BUILD_DIR]    (default: build-windows)
# Each source is Debian bookworm's own (the versions the Linux build links), fetched from
# Debian's package servers, checked against the SHA-256 below (from the package's .dsc),
# patched with Debian's patches and built as a static library into BUILD_DIR/deps/prefix:
#   SDL2        2.26.5+dfsg-1       video, audio, events, timers (no joystick, haptics, sensors)
#   libopenmpt  0.6.9-1             the library only (no player, no codecs: the modules are
#                                    plain tracker modules)
#   libpng      1.6.39-2+deb12u6    the library only (Debian's security fixes applied)
#   brotli      1.0.9-2+deb12u1     the encoder and decoder libraries (publish --web's .br copies)
# zlib is Debian's prebuilt libz-mingw-w64-dev and CLI11 is headers only (libcli11-dev's,
# copied in); scripts/setup-debian.sh installs both. Nothing goes into the source tree or HOME;
# a library already built from the same pinned source is left alone, so the work is done once
# per build tree. Downloads are kept in BUILD_DIR/deps/downloads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
deps="$build/deps"
prefix="$deps/prefix"
downloads="$deps/downloads"
work="$deps/src"
jobs=${MIRL_JOBS:-8}
host=x86_64-w64-mingw32
# Debian's package servers as this machine's apt reaches them: the address of the "debian"
# archive in apt's sources, less that last part (MIRL_DEBIAN_MIRROR names another).
apt_mirror() {
  local uri
  uri=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) print $i }'
    grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{ print $2 }'; } |
    grep -E '/debian/?$' | head -n 1 || true)
  uri=${uri%/}
  echo "${uri%/debian}"
}
mirror=${MIRL_DEBIAN_MIRROR:-$(apt_mirror)}
if [ -z "$mirror" ]; then
  echo "windows-deps: apt's sources name no Debian archive; name one with MIRL_DEBIAN_MIRROR" >&2
  exit 1
fi
mkdir -p "$prefix/include" "$prefix/lib" "$downloads" "$work"

# URL-PATH SHA256 -> the file in $downloads
fetch() {
  local path=$1 sum=$2 file
  file="$downloads/$(basename "$path")"
  if [ -f "$file" ] && echo "$sum  $file" | sha256sum -c --status; then
    return
  fi
  echo "windows-deps: fetching $mirror/$path"
  if ! curl -fsSL --retry 3 -o "$file.part" "$mirror/$path"; then
    echo "windows-deps: cannot fetch $mirror/$path" >&2
    rm -f "$file.part"
    exit 1
  fi
  if ! echo "$sum  $file.part" | sha256sum -c --status; then
    echo "windows-deps: $(basename "$path") does not have the pinned SHA-256 $sum" >&2
    rm -f "$file.part"
    exit 1
  fi
  mv "$file.part" "$file"
}

# NAME ORIG DEBIAN -> unpacked, patched source in $work/NAME
unpack() {
  local name=$1 orig=$2 debian=$3 dir="$work/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$downloads/$orig" -C "$dir" --strip-components=1
  tar -xf "$downloads/$debian" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    while read -r patch _; do
      case "$patch" in '' | '#'*) continue ;; esac
      patch -d "$dir" -p1 -s -N <"$dir/debian/patches/$patch"
    done <"$dir/debian/patches/series"
  fi
}

# NAME STAMP: true when NAME was built from exactly STAMP
built() { [ -f "$deps/$1.built" ] && [ "$(cat "$deps/$1.built")" = "$2" ]; }

toolchain="$root/cmake/MingwToolchain.cmake"
cmake_lib() {  # SOURCE_DIR ARGS...
  local src=$1
  shift
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMIRL_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$src/_configure.log" ||
    { cat "$src/_configure.log" >&2; exit 1; }
  cmake --build "$src/_build" -j "$jobs" >"$src/_build.log" || { tail -40 "$src/_build.log" >&2; exit 1; }
  cmake --install "$src/_build" >/dev/null
}

sdl_pin="libsdl2 2.26.5+dfsg-1"
if ! built sdl2 "$sdl_pin"; then
  fetch debian/pool/main/libs/libsdl2/libsdl2_2.26.5+dfsg.orig.tar.gz \
    b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3
  fetch debian/pool/main/libs/libsdl2/libsdl2_2.26.5+dfsg-1.debian.tar.xz \
    45a0454e18b1bea85960d090e691c39216442610e600a6aec7cc99de525f4158
  unpack sdl2 libsdl2_2.26.5+dfsg.orig.tar.gz libsdl2_2.26.5+dfsg-1.debian.tar.xz
  echo "windows-deps: building SDL2"
  cmake_lib "$work/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF
  echo "$sdl_pin" >"$deps/sdl2.built"
fi

png_pin="libpng1.6 1.6.39-2+deb12u6"
if ! built libpng "$png_pin"; then
  fetch debian-security/pool/updates/main/libp/libpng1.6/libpng1.6_1.6.39.orig.tar.gz \
    a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
  fetch debian-security/pool/updates/main/libp/libpng1.6/libpng1.6_1.6.39-2+deb12u6.debian.tar.xz \
    bfb66eb5c000c6ce8dc4d6a146c2a81627143b8869f1e9ac9c1e5a286af3dc36
  unpack libpng libpng1.6_1.6.39.orig.tar.gz libpng1.6_1.6.39-2+deb12u6.debian.tar.xz
  echo "windows-deps: building libpng"
  cmake_lib "$work/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  echo "$png_pin" >"$deps/libpng.built"
fi

brotli_pin="brotli 1.0.9-2+deb12u1 (static)"
if ! built brotli "$brotli_pin"; then
  fetch debian-security/pool/updates/main/b/brotli/brotli_1.0.9.orig.tar.gz \
    f9e8d81d0405ba66d181529af42a3354f838c939095ff99930da6aa9cdf6fe46
  fetch debian-security/pool/updates/main/b/brotli/brotli_1.0.9-2+deb12u1.debian.tar.xz \
    110534b0960a4d013942f48c5dcdee34d39501fcb40cd24106e160ad233cc8be
  unpack brotli brotli_1.0.9.orig.tar.gz brotli_1.0.9-2+deb12u1.debian.tar.xz
  echo "windows-deps: building brotli"
  cmake_lib "$work/brotli" -DBROTLI_DISABLE_TESTS=ON
  # brotli 1.0.9 always makes shared libraries beside the static ones (NAME-static.a) and
  # its .pc files name the shared ones: the static ones take their names, and the common
  # library they need is named where pkg-config (without --static) reads it.
  for lib in brotlicommon brotlidec brotlienc; do
    mv "$prefix/lib/lib$lib-static.a" "$prefix/lib/lib$lib.a"
    rm -f "$prefix/lib/lib$lib.dll.a" "$prefix/bin/lib$lib.dll"
  done
  for pc in libbrotlidec libbrotlienc; do
    sed -i 's/^Libs: \(.*\)$/Libs: \1 -lbrotlicommon/' "$prefix/lib/pkgconfig/$pc.pc"
  done
  echo "$brotli_pin" >"$deps/brotli.built"
fi

openmpt_pin="libopenmpt 0.6.9-1 (-O2, no debug information)"
if ! built libopenmpt "$openmpt_pin"; then
  fetch debian/pool/main/libo/libopenmpt/libopenmpt_0.6.9.orig.tar.gz \
    479e975abb7dc0fa9cad41bdd31f255d78d43e0726546208058d3c3fcf7b6e5a
  fetch debian/pool/main/libo/libopenmpt/libopenmpt_0.6.9-1.debian.tar.xz \
    10b160e5686d7e2370dce941434c843b0baaa1bbb410061ecf769eeda3063e0f
  unpack libopenmpt libopenmpt_0.6.9.orig.tar.gz libopenmpt_0.6.9-1.debian.tar.xz
  echo "windows-deps: building libopenmpt"
  (
    cd "$work/libopenmpt"
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
      CC=$host-gcc-posix CXX=$host-g++-posix CFLAGS=-O2 CXXFLAGS=-O2 \
      --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
      --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
      --without-flac >_configure.log || { cat _configure.log >&2; exit 1; }
    make -j "$jobs" >_build.log 2>&1 || { tail -40 _build.log >&2; exit 1; }
    make install >/dev/null
  )
  echo "$openmpt_pin" >"$deps/libopenmpt.built"
fi

# CLI11: headers only, the same version the Linux build includes.
if [ ! -f "$prefix/include/CLI/CLI.hpp" ] || ! cmp -s /usr/include/CLI/Version.hpp "$prefix/include/CLI/Version.hpp"; then
  [ -f /usr/include/CLI/CLI.hpp ] || { echo "windows-deps: CLI11's headers are missing (libcli11-dev)" >&2; exit 1; }
  rm -rf "$prefix/include/CLI"
  cp -R /usr/include/CLI "$prefix/include/CLI"
fi
echo "windows-deps: libraries ready in $prefix"
