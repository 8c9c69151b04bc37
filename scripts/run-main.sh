#!/usr/bin/env bash
# The main job: set up, build, convert the real database, look a few addresses up.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/fetch-data.sh"
"$top/scripts/build.sh" release
bin="$top/build/release"
out="$top/build/main-job"
mkdir -p "$out"
cd "$out"
"$bin/tool/gazet" -i "$top/build/data/qqwry.dat" -t
head -n 3 ipdata.txt
