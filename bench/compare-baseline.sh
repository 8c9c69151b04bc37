#!/usr/bin/env bash
# bench/compare-baseline.sh BASE_COMMIT [ROUNDS] [RUNS]
#
# Whole-process timings of the conversions, a build of BASE_COMMIT against
# the current tree, side by side in one run:
#   - builds BASE_COMMIT (git archive) into build/baseline-<commit>/ and the
#     current tree into build/release/;
#   - checks that both write the same bytes: plain and packed gazet.dat
#     (the checksum and the build time aside), the listing and gbwry.dat, on
#     the real database and on a cut of its first 20,000 entries;
#   - times `gazet`, `gazet -t`, `gazet -l` on the real database and
#     `gazet -g` on the cut with hyperfine, ROUNDS rounds (default 3) of RUNS
#     runs (default 10; LZMA_RUNS, default 3, for -l), the two builds in
#     turn and each round in the other order, every output replacing an
#     existing file; reports medians over all rounds and their ratios (the
#     fastest runs too: on a busy machine they show the work itself), and
#     the load average before and after;
#   - reports the peak memory (maximum resident set) of each conversion.
# Without hyperfine the rounds are a loop of single runs in turn.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 BASE_COMMIT [ROUNDS] [RUNS]" >&2
  exit 2
fi
base=$(git -C "$top" rev-parse --short "$1^{commit}")
rounds=${2:-3}
runs=${3:-10}
lzma_runs=${LZMA_RUNS:-3}
jobs=$(nproc)

basedir=$top/build/baseline-$base
work=$top/build/compare
real=$top/build/data/qqwry.dat
cutdb=$work/cut20k.dat

# --- builds ---------------------------------------------------------------
. "$top/bench/baseline_tree.sh"
if [ ! -x "$basedir/build/tool/gazet" ]; then
  echo "== building $base into $basedir"
  src=$(baseline_tree "$top" "$base")
  cmake -S "$src" -B "$basedir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGAZET_BUILD_BENCH=OFF >/dev/null
  cmake --build "$basedir/build" --target gazet -j "$jobs" >/dev/null
fi
echo "== building the current tree into build/release"
"$top/scripts/build.sh" release >/dev/null
old=$basedir/build/tool/gazet
new=$top/build/release/tool/gazet

[ -f "$real" ] || "$top/scripts/fetch-data.sh"
mkdir -p "$work"
"$top/build/release/bench/make_qqwry_tool" first 20000 "$real" "$cutdb" >/dev/null

# --- the same bytes -------------------------------------------------------
# gazet.dat: bytes 0-3 are the checksum, 5-8 the build time.
same_gazet() {
  python3 - "$1" "$2" <<'EOF'
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:3])
strip = lambda x: x[4:5] + x[9:]
sys.exit(0 if len(a) == len(b) and strip(a) == strip(b) else 1)
EOF
}
status=0
check() {  # check WHAT KIND INPUT ARGS...
  local what=$1 kind=$2 input=$3
  shift 3
  "$old" -i "$input" "$@" -o "$work/old.$kind" >/dev/null
  "$new" -i "$input" "$@" -o "$work/new.$kind" >/dev/null
  local same=no
  if [ "$kind" = gazet ]; then
    same_gazet "$work/old.$kind" "$work/new.$kind" && same=yes
  else
    cmp -s "$work/old.$kind" "$work/new.$kind" && same=yes
  fi
  printf '  %-22s %s\n' "$what" "$same"
  [ $same = yes ] || status=1
}
echo "== the same bytes as $base"
for input in "$real" "$cutdb"; do
  name=$( [ "$input" = "$real" ] && echo real || echo cut)
  check "$name plain" gazet "$input"
  check "$name -l" gazet "$input" -l
  check "$name -t" txt "$input" -t
done
check "cut -g" gbwry "$cutdb" -g

# --- timings --------------------------------------------------------------
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
results=$work/times
rm -rf "$results"
mkdir -p "$results"

time_runs() {  # time_runs OUT.json RUNS CMD_A CMD_B
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 2 --runs "$2" --export-json "$1" "$3" "$4" >/dev/null 2>&1
  else
    python3 - "$@" <<'EOF'
import json, subprocess, sys, time
out, runs, cmds = sys.argv[1], int(sys.argv[2]), sys.argv[3:5]
times = [[], []]
for c in cmds:
    subprocess.run(c.split(), stdout=subprocess.DEVNULL, check=True)
for _ in range(runs):
    for k, c in enumerate(cmds):
        t = time.perf_counter()
        subprocess.run(c.split(), stdout=subprocess.DEVNULL, check=True)
        times[k].append(time.perf_counter() - t)
json.dump({"results": [{"command": c, "times": t} for c, t in zip(cmds, times)]}, open(out, "w"))
EOF
  fi
}

measure() {  # measure NAME RUNS INPUT KIND ARGS...
  local name=$1 n=$2 input=$3 kind=$4
  shift 4
  local a="$old -i $input $* -o $work/old.$kind"
  local b="$new -i $input $* -o $work/new.$kind"
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      time_runs "$results/$name.$r.json" "$n" "$a" "$b"
    else
      time_runs "$results/$name.$r.json" "$n" "$b" "$a"
    fi
  done
}
echo "== timing: $rounds rounds of $runs runs ($lzma_runs for -l)"
measure plain "$runs" "$real" gazet
measure text "$runs" "$real" txt -t
measure gbwry-cut "$runs" "$cutdb" gbwry -g
measure lzma "$lzma_runs" "$real" gazet -l
load_after=$(load)

python3 - "$results" "$old" "$new" "$base" <<'EOF'
import glob, json, os, statistics, sys
results, old, new, base = sys.argv[1:5]
print(f"{'conversion':<22}{'baseline ' + base + ' ms':>22}{'current ms':>14}{'ratio':>8}"
      f"{'fastest: baseline':>20}{'current':>9}{'ratio':>8}")
for name, label in [("plain", "gazet (real)"), ("text", "gazet -t (real)"),
                    ("gbwry-cut", "gazet -g (20,000 cut)"), ("lzma", "gazet -l (real)")]:
    times = {old: [], new: []}
    for f in sorted(glob.glob(os.path.join(results, name + ".*.json"))):
        for r in json.load(open(f))["results"]:
            exe = r["command"].split()[0]
            times[exe].extend(r["times"])
    mo, mn = (statistics.median(times[x]) * 1000 for x in (old, new))
    fo, fn = (min(times[x]) * 1000 for x in (old, new))
    print(f"{label:<22}{mo:>22.1f}{mn:>14.1f}{mn / mo:>8.3f}{fo:>20.1f}{fn:>9.1f}{fn / fo:>8.3f}"
          f"   ({len(times[old])} runs each)")
EOF
echo "load average before: $load_before   after: $load_after"

# --- peak memory ----------------------------------------------------------
echo "== peak memory (maximum resident set, KiB; the highest of 3 runs each)"
peak() {  # peak EXE INPUT KIND ARGS...
  local exe=$1 input=$2 kind=$3 most=0 kb
  shift 3
  for _ in 1 2 3; do
    kb=$( { /usr/bin/time -f '%M' "$exe" -i "$input" "$@" -o "$work/peak.$kind" >/dev/null; } 2>&1 | tail -1)
    [ "$kb" -gt "$most" ] && most=$kb
  done
  echo "$most"
}
printf '  %-22s %10s %10s\n' conversion baseline current
for run in "plain|$real|gazet" "-t|$real|txt|-t" "-l|$real|gazet|-l" "-g (cut)|$cutdb|gbwry|-g"; do
  IFS='|' read -r label input kind args <<<"$run"
  # shellcheck disable=SC2086
  printf '  %-22s %10s %10s\n' "$label" "$(peak "$old" "$input" "$kind" $args)" \
    "$(peak "$new" "$input" "$kind" $args)"
done
exit $status
