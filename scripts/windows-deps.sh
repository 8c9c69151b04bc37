#!/usr/bin/env bash
# Builds the two libraries of the Windows build that Debian ships no MinGW
# package of, from Debian's own source packages of the very versions the
# Linux build links: a static liblzma (xz-utils) and a static
# Boost.Program_options (boost1.74, its .cpp files compiled against the
# installed Boost headers). The sources come through `apt-get source` with a
# private deb-src list made from the system's apt sources; the downloads,
# the sources and the built libraries stay under build/windows-deps/, so a
# second run downloads and builds nothing.
#
# Result: build/windows-deps/prefix/{include,lib}.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps=$top/build/windows-deps
prefix=$deps/prefix
host=i686-w64-mingw32
jobs=$(nproc)

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }
read -r xz_pkg xz_ver < <(source_of liblzma-dev)
read -r boost_pkg boost_ver < <(source_of libboost-program-options1.74-dev)
# The recipe's revision: a change of the flags below rebuilds.
stamp="$xz_pkg=$xz_ver $boost_pkg=$boost_ver recipe=2"
# Sections per function, so that a program keeps only what it reaches.
cflags="-O2 -DNDEBUG -ffunction-sections -fdata-sections"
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
cmake -S "$xz_src" -B "$deps/xz-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$cflags" -DBUILD_SHARED_LIBS=OFF \
  >"$deps/xz-configure.log" 2>&1 || { cat "$deps/xz-configure.log"; exit 1; }
cmake --build "$deps/xz-build" --target liblzma >/dev/null
mkdir -p "$prefix/include" "$prefix/lib"
cp "$deps/xz-build/liblzma.a" "$prefix/lib/"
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
po_obj=$deps/po-build
rm -rf "$po_obj" && mkdir -p "$po_obj"
ls "$po_src"/libs/program_options/src/*.cpp | xargs -P "$jobs" -I{} sh -c \
  "$host-g++-posix -std=c++17 $cflags -DBOOST_BIND_GLOBAL_PLACEHOLDERS -isystem '$prefix/include' -c '{}' -o '$po_obj'/\$(basename '{}' .cpp).o"
rm -f "$prefix/lib/libboost_program_options.a"
$host-ar rcs "$prefix/lib/libboost_program_options.a" "$po_obj"/*.o

echo "$stamp" >"$prefix/stamp"
