#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a release build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/fetch-data.sh"
jobs=$(nproc)
status=0
for kind in release asan; do
  "$top/scripts/build.sh" "$kind"
  echo "== tests: $kind build"
  (cd "$top/build/$kind" && ctest --output-on-failure -j "$jobs") || status=1
done
exit $status
