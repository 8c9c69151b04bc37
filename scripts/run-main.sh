#!/usr/bin/env bash
# The main job: set up, build, convert the real database into gazet.dat
# (plain and LZMA-packed) and into the text listing, look a few addresses up,
# and check every range of the database against the packed file.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" main
"$top/scripts/fetch-data.sh"
"$top/scripts/build.sh" release
bin="$top/build/release"
db="$top/build/data/qqwry.dat"
out="$top/build/main-job"
mkdir -p "$out"
cd "$out"

"$bin/tool/gazet" -i "$db" -o gazet-plain.dat
"$bin/tool/gazet" -i "$db" -l
"$bin/tool/gazet" -i "$db" -t
head -n 3 ipdata.txt | iconv -f GBK -t UTF-8
echo "== lookups"
"$bin/lookup/gazet-lookup" --data gazet.dat 1.2.3.4 8.8.8.8 114.114.114.114 202.96.0.1 255.255.255.255
echo "== every range of the database against the packed file"
"$bin/lookup/gazet-lookup" --data gazet.dat --verify "$db"
