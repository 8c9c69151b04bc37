#!/usr/bin/env bash
# bench/make_bench_mmdb.sh GAZET_DAT OUT.mmdb: a MaxMind DB of the same ranges
# and texts as GAZET_DAT (every range the module walks, texts in UTF-8),
# written with Debian's MaxMind::DB::Writer (libmaxmind-db-writer-perl), for
# bench/python_lookup_bench.py. PYTHON and the module's folder
# (GAZET_PYTHONPATH, default build/release/python) may be given.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 GAZET_DAT OUT.mmdb" >&2; exit 2; }
PYTHONPATH=${GAZET_PYTHONPATH:-$top/build/release/python} "${PYTHON:-/usr/bin/python3}" - "$1" <<'PY' |
import sys, gazet
with gazet.Database(sys.argv[1]) as db:
    address = 0
    while True:
        p = db.lookup(address)
        sys.stdout.write("%s\t%s\t%s\t%s\n" % (p.first, p.last, p.country, p.area))
        if int(p.last) == 0xFFFFFFFF:
            break
        address = int(p.last) + 1
PY
  perl "$top/bench/ranges_to_mmdb.pl" "$2"
