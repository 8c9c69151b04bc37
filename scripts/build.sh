#!/usr/bin/env bash
# scripts/build.sh [release|asan]: configures and builds into build/<kind>.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DGAZET_SANITIZE=ON -DGAZET_BUILD_BENCH=OFF) ;;
  *) echo "build: unknown kind $kind" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$top/build/$kind"
