#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the libFuzzer harnesses with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, writes their seed corpora,
# and runs each harness for SECONDS (default 30) on its corpus.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$top/build/fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAZET_BUILD_FUZZ=ON -DGAZET_SANITIZE=ON -DGAZET_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target make_seeds $(cd "$top/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')

corpus="$build/corpus"
"$build/fuzz/make_seeds" "$corpus"
status=0
for harness in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$harness" .cpp)
  mkdir -p "$corpus/$name"
  echo "== fuzz: $name for ${seconds}s"
  if ! (cd "$build" && "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
          -timeout=10 -rss_limit_mb=2048 "$corpus/$name" 2>"$build/$name.log"); then
    status=1
    tail -n 40 "$build/$name.log"
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:" "$build/$name.log" | tail -n 3 || true
done
exit $status
