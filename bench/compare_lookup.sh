#!/usr/bin/env bash
# bench/compare_lookup.sh BASE [FILTER] [ROUNDS]: builds lookup_bench of
# commit BASE (from `git archive`, into build/baseline-BASE) and of the
# working tree (build/release), then runs both in turns, ROUNDS rounds (3)
# of 3 repetitions each, and prints the median real time of every benchmark
# for both (per address for batches) and their ratio (working tree / BASE).
# Benchmarks that BASE lacks show "-". With BENCH_CPU=N both sides run on
# CPU N only (taskset): on a virtual machine whose CPUs differ in speed
# from one to the next, the two sides then meet the same one.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
base=${1:?usage: bench/compare_lookup.sh BASE [FILTER] [ROUNDS]}
filter=${2:-.}
rounds=${3:-3}
. "$top/bench/baseline_tree.sh"
src=$(baseline_tree "$top" "$base")
# The source tree may have been unpacked by bench/compare-baseline.sh, which
# needs no data of its own.
if [ ! -f "$src/build/data/qqwry.dat" ]; then
  mkdir -p "$src/build/data"
  cp "$top/build/data/qqwry.dat" "$src/build/data/"
fi
baseline_release "$src" lookup_bench rarudideza
"$top/scripts/build.sh" release >/dev/null

pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")
out=$(mktemp -d)
for r in $(seq "$rounds"); do
  for side in base new; do
    if [ "$side" = base ]; then bin="$src/build/release/bench/lookup_bench"; else bin="$top/build/release/bench/lookup_bench"; fi
    "${pin[@]}" "$bin" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_format=json >"$out/$side.$r.json" 2>/dev/null || true
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)${BENCH_CPU:+, on CPU $BENCH_CPU}"
python3 - "$out" "$top/bench" <<'PY'
import glob, sys
out = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from bench_json import medians
base, new = medians(glob.glob(f"{out}/base.*.json")), medians(glob.glob(f"{out}/new.*.json"))
print(f"{'benchmark (median ns)':56s} {'base':>12s} {'new':>12s} {'new/base':>9s}")
for name in sorted(new):
    b = base.get(name)
    ratio = f"{new[name] / b:9.3f}" if b else f"{'-':>9s}"
    print(f"{name:56s} {b if b else float('nan'):12.4g} {new[name]:12.4g} {ratio}")
PY
rm -rf "$out"
