#!/usr/bin/env bash
# bench/compare_peers.sh [ROUNDS] [EDITION...]: the lookups of record
# (random addresses, both texts copied out) of lookup_bench on each
# edition's files (2024 2026, bench/make_bench_dir.sh), the peers among
# them, ROUNDS rounds (5) of 3 repetitions in one process per edition and
# round (the repetitions of all interleaved), editions in turn. Prints the
# median time of one lookup and its ratio to GetAddressInt's in the same
# runs. The peers are there where the
# build has them: ip2region with -DGAZET_IP2REGION_C=<its binding/c
# folder>, libmaxminddb through pkg-config. With BENCH_CPU=N every process
# runs on CPU N only, as in bench/compare_lookup.sh.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
shift || true
editions=("$@")
[ ${#editions[@]} -eq 0 ] && editions=(2024 2026)
"$top/scripts/build.sh" release >/dev/null
bench="$top/build/release/bench/lookup_bench"
for edition in "${editions[@]}"; do
  [ -f "$top/build/bench-$edition/peer.xdb" ] || "$top/bench/make_bench_dir.sh" "$edition" >/dev/null
done
pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")
out=$(mktemp -d)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  for edition in "${editions[@]}"; do
    GAZET_BENCH_DIR="$top/build/bench-$edition" "${pin[@]}" "$bench" --benchmark_filter='TextsCopied' \
      --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_format=json \
      >"$out/$edition.$r.json" 2>/dev/null || true
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)${BENCH_CPU:+, on CPU $BENCH_CPU}"
python3 - "$out" "$top/bench" "${editions[@]}" <<'PY'
import glob, sys
out, editions = sys.argv[1], sys.argv[3:]
sys.path.insert(0, sys.argv[2])
from bench_json import medians
for edition in editions:
    med = medians(glob.glob(f"{out}/{edition}.*.json"))
    base = med.get("BM_GetAddressIntRandomTextsCopied")
    print(f"edition {edition}: {'median ns per lookup':>48s} {'/GetAddressInt':>15s}")
    for name in sorted(med):
        ratio = f"{med[name] / base:15.3f}" if base else f"{'-':>15s}"
        print(f"  {name:62s} {med[name]:8.1f} {ratio}")
PY
rm -rf "$out"
