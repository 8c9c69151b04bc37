#!/usr/bin/env bash
# Sets up, builds and runs every test in a release build, fuzzes every
# harness briefly, runs every test again with AddressSanitizer and
# UndefinedBehaviorSanitizer, then cross-builds the 32-bit Windows programs
# and runs their tests under wine against the release build.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" tests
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
"$top/scripts/build.sh" asan
run_tests asan
# The Windows build's tests come last, so that CTest's summary closes the
# run. One wineserver serves every test; it is stopped even on failure.
"$top/scripts/build.sh" windows
# Wine runs 32-bit Windows programs as 32-bit x86 processes. A kernel that
# runs none (some virtual machines leave the 32-bit mode out) refuses
# wine's loader with "Exec format error": the Windows programs are then
# built and checked by the compiler, and their tests are said not to run.
if ! wine_version=$(wine --version 2>&1) && grep -q "Exec format error" <<<"$wine_version"; then
  echo "== tests: windows build NOT RUN: this machine's kernel runs no 32-bit x86 programs, which wine needs"
  exit $status
fi
export WINEPREFIX=$top/build/wine WINEARCH=win32 WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # a server already running for the prefix serves as well
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix is made (once) before the tests start in parallel.
"$top/scripts/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null || true
run_tests windows
exit $status
