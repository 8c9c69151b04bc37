#!/usr/bin/env bash
# scripts/build.sh [release|asan|windows]: configures and builds into
# build/<kind>. The windows kind cross-builds the 32-bit Windows programs
# (tool/gazet.exe, library/rarudideza.dll) after scripts/windows-deps.sh.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DGAZET_SANITIZE=ON -DGAZET_BUILD_BENCH=OFF) ;;
  windows)
    "$top/scripts/windows-deps.sh"
    flags=(-DCMAKE_BUILD_TYPE=Release -DGAZET_BUILD_BENCH=OFF
           -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"
           -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/wine-run.sh") ;;
  *) echo "build: unknown kind $kind" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$top/build/$kind"
