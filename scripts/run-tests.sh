#!/usr/bin/env bash
# Sets up, builds and runs every test in a release build, fuzzes every
# harness briefly, then runs every test again with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/fetch-data.sh"
jobs=$(nproc)
status=0
run_tests() {
  echo "== tests: $1 build"
  (cd "$top/build/$1" && ctest --output-on-failure -j "$jobs") || status=1
}
"$top/scripts/build.sh" release
run_tests release
# A brief fuzzing of every harness: a fault found fails the run. Each
# harness stops after its time (and a unit after 10 s or 2 GB).
echo "== fuzz: 30 s per harness"
"$top/scripts/fuzz.sh" 30 || status=1
# Threads sharing handles, under ThreadSanitizer.
echo "== tests: handles under ThreadSanitizer"
"$top/scripts/build.sh" tsan
"$top/build/tsan/library/gazet_library_handle_tests" --gtest_filter='*Threads*' || status=1
# The sanitizer build's tests come last, so that CTest's summary closes the run.
"$top/scripts/build.sh" asan
run_tests asan
exit $status
