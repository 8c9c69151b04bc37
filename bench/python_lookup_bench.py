"""The Python module against python3-maxminddb's C extension on the same data.

    PYTHONPATH=build/release/python BENCH_CPU=3 /usr/bin/python3 \\
        bench/python_lookup_bench.py gazet.dat same.mmdb [--count N] [--passes P]

same.mmdb holds the ranges and texts of gazet.dat (bench/make_bench_mmdb.sh,
or `gazet -m` of the same input, whose records keep them under "gazet").
Both readers answer the same random addresses in one process, pinned to one
CPU (BENCH_CPU, or --cpu), each call once per pass, the calls of a pass in
turn; the table gives the median of the passes as lookups a second and the
ratios to maxminddb's Reader.get(str) in a loop. The memory lines come from
fresh processes: what opening takes (VmRSS), for the module, for the C
library's handle through librarudideza.so (--library) and for the Reader.
"""

import argparse
import ipaddress
import os
import random
import statistics
import subprocess
import sys
import time

import gazet
import maxminddb
import maxminddb.extension

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What each memory probe runs, in a process of its own: the resident size
# before and after it opens the data, and after a pass of lookups when the
# probe does one (the caches and everything they keep, the answers freed).
MEMORY_PROBE = r"""
import random, sys
def rss():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
kind, path, extra, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rng = random.Random(1)
numbers = [rng.getrandbits(32) for _ in range(count)]
if kind == "module":
    import gazet
    before = rss()
    db = gazet.Database(path)
    opened = rss()
    for i in range(0, count, 100000):
        db.lookup_many(numbers[i:i + 100000])
elif kind == "library":
    import ctypes
    lib = ctypes.CDLL(extra)
    lib.gazet_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    handle = ctypes.c_void_p()
    before = rss()
    assert lib.gazet_open(path.encode(), ctypes.byref(handle)) == 0
    opened = rss()
else:
    import ipaddress, maxminddb
    texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
    before = rss()
    reader = maxminddb.open_database(path, maxminddb.MODE_MMAP_EXT)
    opened = rss()
    for t in texts:
        reader.get(t)
print(opened - before, rss() - before)
"""


def memory(kind, path, extra, count):
    out = subprocess.run([sys.executable, "-c", MEMORY_PROBE, kind, path, extra, str(count)],
                         check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]) / 1024, int(out[1]) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("gazet_dat")
    parser.add_argument("mmdb")
    parser.add_argument("--count", type=int, default=1_000_000, help="random addresses per call")
    parser.add_argument("--passes", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=int(os.environ.get("BENCH_CPU", "-1")))
    parser.add_argument("--library", default=os.path.join(TOP, "build/release/library/librarudideza.so"))
    args = parser.parse_args()
    if args.cpu >= 0:
        os.sched_setaffinity(0, {args.cpu})

    rng = random.Random(2024)
    numbers = [rng.getrandbits(32) for _ in range(args.count)]
    texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
    db = gazet.Database(args.gazet_dat)
    reader = maxminddb.open_database(args.mmdb, maxminddb.MODE_MMAP_EXT)
    if type(reader) is not maxminddb.extension.Reader:
        sys.exit("maxminddb did not open the file with its C extension")
    for t in texts[:2000]:  # the same data on both sides
        p = db.lookup(t)
        got = reader.get(t)
        if isinstance(got, dict) and "gazet" in got:  # the layout of gazet -m
            got = got["gazet"]
        if got != {"country": p.country, "area": p.area}:
            sys.exit("the two files answer %s differently: %r, %r" % (t, reader.get(t), p))

    lookup, lookup_many, get = db.lookup, db.lookup_many, reader.get
    calls = {
        "gazet lookup(str)": lambda: [lookup(t) for t in texts],
        "gazet lookup(int)": lambda: [lookup(n) for n in numbers],
        "gazet lookup_many(list of str)": lambda: lookup_many(texts),
        "gazet lookup_many(list of int)": lambda: lookup_many(numbers),
        "maxminddb Reader.get(str), a loop": lambda: [get(t) for t in texts],
    }
    seconds = {name: [] for name in calls}
    for _ in range(args.passes):
        for name, call in calls.items():
            start = time.perf_counter()
            answers = call()
            seconds[name].append(time.perf_counter() - start)
            del answers
    rate = {name: args.count / statistics.median(s) for name, s in seconds.items()}
    peer = rate["maxminddb Reader.get(str), a loop"]
    print("%d random addresses a call, median of %d passes, CPU %s, Python %s" %
          (args.count, args.passes, args.cpu if args.cpu >= 0 else "any", sys.version.split()[0]))
    print("| call | lookups/s | against Reader.get(str) |")
    print("|---|---|---|")
    for name in calls:
        print("| %s | %.0f k | %.2f |" % (name, rate[name] / 1000, rate[name] / peer))

    handle = memory("library", args.gazet_dat, args.library, args.count)
    module = memory("module", args.gazet_dat, "", args.count)
    peer_memory = memory("mmdb", args.mmdb, "", args.count)
    print("memory (MiB, VmRSS): open / after a pass of %d lookups" % args.count)
    print("  C library handle  %.1f / %.1f" % handle)
    print("  gazet module      %.1f / %.1f  (handle + %.1f / + %.1f)" %
          (module[0], module[1], module[0] - handle[0], module[1] - handle[1]))
    print("  maxminddb Reader  %.1f / %.1f" % peer_memory)


if __name__ == "__main__":
    main()
