#!/usr/bin/env bash
# bench/compare_open.sh [RUNS] [EDITION...]: the open of the plain file in
# a fresh process (file in the page cache) beside the peer's load of the
# same data, each process in turn, RUNS times (21), for each edition
# (2024 2026) of bench/make_bench_dir.sh: ReloadFrom and gazet_open of the
# working tree's library (build/release) as the library chooses its
# threads, ReloadFrom on one thread (GAZET_OPEN_THREADS=1), and
# ip2region's whole-xdb load (xdb_load_content_from_file). Prints the
# medians, their ratios to ip2region's, the medians of the resident
# memory each keeps and of its peak, and of the processor time each takes
# (every thread's, user and system) with its ratio to ip2region's. With BENCH_CPUS=LIST every process
# runs on those CPUs only (taskset -c LIST): one CPU leaves the library
# one thread; as many as it uses let the threads run side by side.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
shift || true
editions=("$@")
[ ${#editions[@]} -eq 0 ] && editions=(2024 2026)
"$top/scripts/build.sh" release >/dev/null
so="$top/build/release/library/librarudideza.so"
host="$top/build/release/bench/reload_host"
pin=()
[ -n "${BENCH_CPUS:-}" ] && pin=(taskset -c "$BENCH_CPUS")
out=$(mktemp -d)
for edition in "${editions[@]}"; do
  dir="$top/build/bench-$edition"
  [ -f "$dir/peer.xdb" ] || "$top/bench/make_bench_dir.sh" "$edition" >/dev/null
done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$runs"); do
  for edition in "${editions[@]}"; do
    dir="$top/build/bench-$edition"
    "${pin[@]}" "$host" "$so" "$dir/plain.dat" >>"$out/$edition.reload"
    "${pin[@]}" "$host" --open "$so" "$dir/plain.dat" >>"$out/$edition.open"
    GAZET_OPEN_THREADS=1 "${pin[@]}" "$host" "$so" "$dir/plain.dat" >>"$out/$edition.reload1"
    "${pin[@]}" "$host" --xdb "$dir/peer.xdb" >>"$out/$edition.xdb"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)${BENCH_CPUS:+, on CPUs $BENCH_CPUS}"
python3 - "$out" "${editions[@]}" <<'PY'
import statistics, sys
out, editions = sys.argv[1], sys.argv[2:]
def med(name, column=0):
    return statistics.median(float(line.split()[column]) for line in open(f"{out}/{name}"))
rows = (("reload", "ReloadFrom"), ("open", "gazet_open"), ("reload1", "ReloadFrom, one thread"),
        ("xdb", "ip2region xdb load"))
print(f"{'fresh process, plain file':34s} {'ms':>9s} {'/xdb':>7s} {'kept KiB':>9s} {'peak KiB':>9s}"
      f" {'cpu ms':>8s} {'/xdb':>7s}")
for edition in editions:
    x, xc = med(f"{edition}.xdb"), med(f"{edition}.xdb", 3)
    for key, name in rows:
        f = f"{edition}.{key}"
        print(f"{edition + ' ' + name:34s} {med(f):9.2f} {med(f) / x:7.3f} {med(f, 1):9.0f} {med(f, 2):9.0f}"
              f" {med(f, 3):8.2f} {med(f, 3) / xc:7.3f}")
PY
rm -rf "$out"
