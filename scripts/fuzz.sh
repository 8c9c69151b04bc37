#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [HARNESS...]: builds the libFuzzer harnesses with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz,
# writes their seed corpora, runs each harness for SECONDS (default 30) and
# prints, per harness, the executions, the coverage (cov, ft), the corpus
# and the peak memory. Exits non-zero when a harness found a fault; the input
# that shows it is kept in build/fuzz/artifacts/<harness>/.
#
#   FUZZ_FORKS=N     libFuzzer processes per harness (default 1)
#   FUZZ_PARALLEL=1  runs the harnesses at the same time instead of in turn
#
# The corpus of each harness grows in build/fuzz/corpus/<harness> from run to
# run; the seeds are written afresh to build/fuzz/seeds/<harness>.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
forks=${FUZZ_FORKS:-1}
parallel=${FUZZ_PARALLEL:-0}
build="$top/build/fuzz"

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for src in "$top"/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$src" .cpp)"); done
fi

CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAZET_BUILD_FUZZ=ON -DGAZET_SANITIZE=ON -DGAZET_BUILD_BENCH=OFF -DGAZET_WERROR=ON >/dev/null
# The build's output goes to a log, shown when the build fails: a failure
# must say why, also where the run's output is read much later.
if ! cmake --build "$build" --target make_seeds "${harnesses[@]}" >"$build/build.log" 2>&1; then
  echo "fuzz: the harnesses do not build (the end of $build/build.log):"
  tail -n 40 "$build/build.log"
  exit 1
fi

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds" >/dev/null

# One harness: SECONDS of fuzzing; a unit that runs 10 s or takes 2 GB is a
# finding, and an outer limit stops a harness that does not stop itself.
run_one() {
  local name=$1
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  local mode=()
  ((forks > 1)) && mode=(-fork="$forks")
  timeout --kill-after=30 $((seconds + 120)) \
    "$build/fuzz/$name" "${mode[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$build/seeds/$name" \
    >"$build/$name.log" 2>&1
}

# The last status line carries the executions so far (#N). Coverage is
# taken by replaying the corpus in one process, which counts cov and ft the
# same way whether the run forked or not.
summary() {
  local name=$1 rc=$2 log="$build/$name.log"
  local last execs cov ft files bytes rss inited
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
  rss=$(grep -E '^stat::peak_rss_mb' "$log" | tail -n 1 | awk '{print $2}' || true)
  inited=$(timeout 600 "$build/fuzz/$name" -runs=0 -timeout=10 -rss_limit_mb=2048 "$build/corpus/$name" 2>&1 |
           grep -E '^#[0-9]+.*INITED' | tail -n 1 || true)
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$inited")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$inited")
  files=$(find "$build/corpus/$name" -type f | wc -l)
  bytes=$(du -sb "$build/corpus/$name" | cut -f1)
  printf '%-22s %s  executions %s  cov %s  ft %s  corpus %s files %s bytes  peak rss %s MB\n' \
    "$name" "$([ "$rc" -eq 0 ] && echo ok || echo FAULT)" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "$files" "$bytes" "${rss:--}"
  if [ "$rc" -ne 0 ]; then
    grep -E 'property broken|ERROR: |SUMMARY: |Test unit written|Timeout|out-of-memory' "$log" | head -n 20
    echo "   log: $log"
  fi
}

status=0
declare -A rcs
if [ "$parallel" = 1 ]; then
  declare -A pids
  for name in "${harnesses[@]}"; do
    run_one "$name" &
    pids[$name]=$!
  done
  for name in "${harnesses[@]}"; do
    rc=0
    wait "${pids[$name]}" || rc=$?
    rcs[$name]=$rc
  done
else
  for name in "${harnesses[@]}"; do
    echo "== fuzz: $name for ${seconds}s"
    rc=0
    run_one "$name" || rc=$?
    rcs[$name]=$rc
  done
fi
for name in "${harnesses[@]}"; do
  summary "$name" "${rcs[$name]}"
  [ "${rcs[$name]}" -eq 0 ] || status=1
done
exit $status
