#!/usr/bin/env bash
# bench/compare_mmdb.sh [ROUNDS]: the MaxMind DB export beside Debian's
# MaxMind::DB::Writer (libmaxmind-db-writer-perl) building the same ranges
# and maps: whole-process times (median of ROUNDS for gazet -m, one run of
# the Perl writer, which takes minutes), file sizes, and libmaxminddb
# lookups in both files in one run. BENCH_CPU=N pins everything to one CPU.
# Inputs: the real 2024 edition (build/data/qqwry.dat) and the synthetic
# input of the 2026 size (bench/mmdb_input_tool).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$top/build/release
rounds=${1:-5}
pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # the elapsed seconds of one run of "$@"
  /usr/bin/time -f %e -o "$work/time" "${pin[@]}" "$@" >/dev/null 2>&1
  cat "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$bin/bench/mmdb_input_tool" tsv qqwry "$top/build/data/qqwry.dat" "$work/q24.tsv" >/dev/null
gazet=$(for _ in $(seq "$rounds"); do
  seconds "$bin/tool/gazet" -m -i "$top/build/data/qqwry.dat" -o "$work/gazet24.mmdb"; done | median)
perl=$(seconds perl "$top/bench/mmdb_perl_writer.pl" "$work/q24.tsv" "$work/perl24.mmdb" 24 \
  "纯真网络 2024年01月17日IP数据")
echo "2024 IPv4: gazet -m ${gazet} s (median of $rounds), Perl writer ${perl} s," \
  "ratio $(echo "$gazet / $perl" | bc -l | cut -c1-6)"
echo "2024 IPv4: gazet -m $(stat -c %s "$work/gazet24.mmdb") bytes, Perl writer $(stat -c %s "$work/perl24.mmdb") bytes"

synthetic=$("${pin[@]}" "$bin/bench/mmdb_input_tool" write synthetic "$work/syn.mmdb")
echo "synthetic 2026 size: $synthetic"
if [ "${SKIP_PERL_SYNTHETIC:-}" != 1 ]; then
  "$bin/bench/mmdb_input_tool" tsv synthetic "$work/syn.tsv" >/dev/null
  size=$(grep -o '[0-9]*-bit' <<<"$synthetic" | tr -dc 0-9)
  perl=$(seconds perl "$top/bench/mmdb_perl_writer.pl" "$work/syn.tsv" "$work/perlsyn.mmdb" "$size" gazet)
  echo "synthetic 2026 size: Perl writer ${perl} s, $(stat -c %s "$work/perlsyn.mmdb") bytes"
fi

"${pin[@]}" "$bin/bench/mmdb_lookup_bench" --benchmark_repetitions="$rounds" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  "$work/gazet24.mmdb" "$work/perl24.mmdb" 2>/dev/null | grep -E '_median'
