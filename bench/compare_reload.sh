#!/usr/bin/env bash
# bench/compare_reload.sh BASE [RUNS]: the library's load as a host sees it
# in a fresh process (file in the page cache): one ReloadFrom of the plain
# and of the packed gazet.dat of the real database through the shared
# object built from commit BASE (into build/baseline-BASE) and through the
# working tree's (build/release), each process in turn, RUNS times (21).
# Also the codec alone on the packed file in the same turns (reload_host
# --unpack-only). Prints the medians and their ratios, and the medians of
# the resident memory each load keeps and of its peak. With BENCH_CPU=N
# every process runs on CPU N only (taskset), as in bench/compare_lookup.sh.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
base=${1:?usage: bench/compare_reload.sh BASE [RUNS]}
runs=${2:-21}
. "$top/bench/baseline_tree.sh"
src=$(baseline_tree "$top" "$base")
baseline_release "$src" rarudideza
"$top/scripts/build.sh" release >/dev/null
base_so="$src/build/release/library/librarudideza.so"
new_so="$top/build/release/library/librarudideza.so"
host="$top/build/release/bench/reload_host"

# Both builds read the files the working tree's tool writes.
data="$top/build/reload-data"
mkdir -p "$data/plain" "$data/packed"
for kind in plain packed; do
  cp "$top/build/data/qqwry.dat" "$data/$kind/"
  flag=""
  [ "$kind" = packed ] && flag="-l"
  (cd "$data/$kind" && "$top/build/release/tool/gazet" $flag >/dev/null)
done

pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")
out=$(mktemp -d)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$runs"); do
  for kind in plain packed; do
    "${pin[@]}" "$host" "$base_so" "$data/$kind/gazet.dat" >>"$out/base.$kind"
    "${pin[@]}" "$host" "$new_so" "$data/$kind/gazet.dat" >>"$out/new.$kind"
  done
  "${pin[@]}" "$host" --unpack-only "$data/packed/gazet.dat" >>"$out/codec.packed"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)${BENCH_CPU:+, on CPU $BENCH_CPU}"
python3 - "$out" <<'PY'
import statistics, sys
out = sys.argv[1]
def med(name, column=0):
    return statistics.median(float(line.split()[column]) for line in open(f"{out}/{name}"))
print(f"{'ReloadFrom, fresh process (median ms)':40s} {'base':>9s} {'new':>9s} {'new/base':>9s}")
for kind in ("plain", "packed"):
    b, n = med(f"base.{kind}"), med(f"new.{kind}")
    print(f"{kind:40s} {b:9.2f} {n:9.2f} {n / b:9.3f}")
c = med("codec.packed")
print(f"{'codec alone on the packed file':40s} {c:9.2f}   packed new/codec {med('new.packed') / c:.3f}")
print(f"{'resident memory of a load (median KiB)':40s} {'base':>9s} {'new':>9s} {'new/base':>9s}")
for kind in ("plain", "packed"):
    for column, what in ((1, "kept"), (2, "peak")):
        b, n = med(f"base.{kind}", column), med(f"new.{kind}", column)
        print(f"{kind + ', ' + what:40s} {b:9.0f} {n:9.0f} {n / b:9.3f}")
PY
rm -rf "$out"
