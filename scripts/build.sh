#!/usr/bin/env bash
# scripts/build.sh [release|asan|tsan|windows]: configures and builds into
# build/<kind> (tsan: only the handle tests, the code that threads share).
# The windows kind cross-builds the 32-bit Windows programs
# (tool/gazet.exe, library/rarudideza.dll) after scripts/windows-deps.sh.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DGAZET_WERROR=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DGAZET_SANITIZE=ON -DGAZET_BUILD_BENCH=OFF -DGAZET_WERROR=ON) ;;
  windows)
    "$top/scripts/windows-deps.sh"
    flags=(-DCMAKE_BUILD_TYPE=Release -DGAZET_BUILD_BENCH=OFF -DGAZET_WERROR=ON
           -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"
           -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/wine-run.sh") ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAZET_BUILD_BENCH=OFF -DGAZET_WERROR=ON
              "-DCMAKE_C_FLAGS=-fsanitize=thread" "-DCMAKE_CXX_FLAGS=-fsanitize=thread"
              "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread") ;;
  *) echo "build: unknown kind $kind" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${flags[@]}" >/dev/null
if [ "$kind" = tsan ]; then
  cmake --build "$top/build/$kind" --target gazet_library_handle_tests
else
  cmake --build "$top/build/$kind"
fi
