#!/usr/bin/env bash
# Builds the two libraries of the Windows build that Debian ships no MinGW
# package of, from Debian's own source packages of the very versions the
# Linux build links: a static liblzma (xz-utils) and a static
# Boost.Program_options (boost1.74, its .cpp files compiled against the
# installed Boost headers). The sources come through `apt-get source` with a
# private deb-src list made from the system's apt sources; the downloads,
# the sources and the built libraries stay under build/windows-deps/ (or
# GAZET_WINDOWS_DEPS_DIR), so a second run downloads and builds nothing.
#
# Result: build/windows-deps/recipe-N/prefix/{include,lib}, N being the
# recipe below; `windows-deps.sh --prefix` prints that folder (the build's
# CMake asks for it) and builds nothing.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps=${GAZET_WINDOWS_DEPS_DIR:-$top/build/windows-deps}
# The recipe's revision: a change of the flags below is a new recipe. Each
# recipe builds into a folder of its own, so that trees of another recipe
# sharing the cache keep theirs; the downloads and sources are shared.
recipe=3
work=$deps/recipe-$recipe
prefix=$work/prefix
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
host=i686-w64-mingw32
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }
read -r xz_pkg xz_ver < <(source_of liblzma-dev)
read -r boost_pkg boost_ver < <(source_of libboost-program-options1.74-dev)
stamp="$xz_pkg=$xz_ver $boost_pkg=$boost_ver recipe=$recipe"
# Sections per function and data item, so that a program keeps only what
# it reaches.
sections="-DNDEBUG -ffunction-sections -fdata-sections"
# liblzma: its encoder is the packing's inner loop, so -O2 as before. Only
# the raw LZMA1 encoder is built in: xz's CMakeLists.txt defines every
# filter, and these flags, which come after its definitions, take the
# other encoders back out of its filter table (the decoders stay, and cost
# nothing unless a program calls them). Nothing unwinds through C code, so
# it needs no unwind tables.
xz_cflags="-O2 $sections -fno-asynchronous-unwind-tables"
for filter in LZMA2 DELTA X86 POWERPC IA64 ARM ARMTHUMB ARM64 SPARC; do
  xz_cflags+=" -UHAVE_ENCODER_$filter"
done
# Boost.Program_options reads one command line: -Os. Its sources include
# <iostream> without using the standard streams, and that header's static
# initializer alone brings cin, cout, their wide twins and their file
# buffers into every program. With the header's guard defined it is left
# out; a source that did use the streams would then fail to compile.
po_cxxflags="-Os $sections -D_GLIBCXX_IOSTREAM"
mkdir -p "$work"
exec 9>"$work.lock"
flock 9  # one build of a recipe at a time; a second caller waits, then finds it built
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp" ]; then
  exit 0
fi
echo "windows-deps: building $stamp"

# --- apt-get source through a private list, nothing changed in /etc/apt ---
apt_dir=$deps/apt
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
          -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists"
          -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=$(id -un)"
          -o "Debug::NoLocking=1")

fetch() {  # fetch PACKAGE VERSION: the source package's files into src/
  local pkg=$1 ver=$2
  local upstream=${ver#*:}
  upstream=${upstream%-*}
  if ! ls "$deps/src/${pkg}_${ver}.dsc" >/dev/null 2>&1; then
    if [ ! -f "$apt_dir/updated" ]; then
      apt-get "${apt_opts[@]}" update -qq
      touch "$apt_dir/updated"
    fi
    (cd "$deps/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg=$ver")
  fi
}

# --- liblzma: Debian's xz-utils, patched, configured by its CMakeLists.txt ---
fetch "$xz_pkg" "$xz_ver"
xz_src=$deps/src/xz-utils
if [ ! -d "$xz_src" ]; then
  rm -rf "$xz_src.tmp"
  dpkg-source --no-check -x "$deps/src/${xz_pkg}_${xz_ver}.dsc" "$xz_src.tmp" >/dev/null
  mv "$xz_src.tmp" "$xz_src"
fi
cmake -S "$xz_src" -B "$work/xz-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$xz_cflags" -DBUILD_SHARED_LIBS=OFF \
  >"$work/xz-configure.log" 2>&1 || { cat "$work/xz-configure.log"; exit 1; }
cmake --build "$work/xz-build" --target liblzma >/dev/null
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/xz-build/liblzma.a" "$prefix/lib/"
cp -r "$xz_src/src/liblzma/api/lzma.h" "$xz_src/src/liblzma/api/lzma" "$prefix/include/"

# --- Boost.Program_options: only its sources are taken from the tarball ---
fetch "$boost_pkg" "$boost_ver"
po_src=$deps/src/boost-program-options
if [ ! -d "$po_src" ]; then
  rm -rf "$po_src.tmp" && mkdir -p "$po_src.tmp"
  orig=$(ls "$deps/src/${boost_pkg}_${boost_ver%-*}".orig.tar.*)
  tar -xf "$orig" -C "$po_src.tmp" --strip-components=1 --wildcards '*/libs/program_options/src/*'
  mv "$po_src.tmp" "$po_src"
fi
# The headers are the installed ones (the same version); a folder of their
# own keeps the rest of /usr/include out of the cross build.
ln -sfn /usr/include/boost "$prefix/include/boost"
po_obj=$work/po-build
rm -rf "$po_obj" && mkdir -p "$po_obj"
ls "$po_src"/libs/program_options/src/*.cpp | xargs -P "$jobs" -I{} sh -c \
  "$host-g++-posix -std=c++17 $po_cxxflags -DBOOST_BIND_GLOBAL_PLACEHOLDERS -isystem '$prefix/include' -c '{}' -o '$po_obj'/\$(basename '{}' .cpp).o"
rm -f "$prefix/lib/libboost_program_options.a"
$host-ar rcs "$prefix/lib/libboost_program_options.a" "$po_obj"/*.o

echo "$stamp" >"$prefix/stamp"
