"""The Python module against python3-maxminddb's C extension on the same data.

    PYTHONPATH=build/release/python BENCH_CPU=3 /usr/bin/python3 \\
        bench/python_lookup_bench.py gazet.dat same.mmdb [--count N] [--passes P]
    ... bench/python_lookup_bench.py --ipv6 gazet6.dat same6.mmdb [...]

same.mmdb holds the ranges and texts of gazet.dat (bench/make_bench_mmdb.sh,
or `gazet -m` of the same input); with --ipv6, same6.mmdb those of gazet6.dat
(make_gazet6_tool mmdb), and the addresses are IPv6: a random range of the
file, a random address in it.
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


def random_ipv6_addresses(db, rng, count):
    """`count` addresses, each in a random range of the IPv6 database `db`
    (walked through it, the IPv4-mapped block, which it does not answer,
    stepped over), as ints."""
    mapped_first, mapped_last = 0xFFFF << 32, (0xFFFF << 32) | 0xFFFFFFFF
    ranges, address = [], 0
    while True:
        if mapped_first <= address <= mapped_last:
            address = mapped_last + 1
        place = db.lookup(address.to_bytes(16, "big"))
        first, last = max(int(place.first), address), int(place.last)
        ranges.append((first, last))
        if last == (1 << 128) - 1:
            break
        address = last + 1
    picked = []
    while len(picked) < count:
        first, last = rng.choice(ranges)
        a = rng.randint(first, last)
        if not mapped_first <= a <= mapped_last:
            picked.append(a)
    return picked


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("gazet_dat")
    parser.add_argument("mmdb")
    parser.add_argument("--count", type=int, default=1_000_000, help="random addresses per call")
    parser.add_argument("--passes", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=int(os.environ.get("BENCH_CPU", "-1")))
    parser.add_argument("--library", default=os.path.join(TOP, "build/release/library/librarudideza.so"))
    parser.add_argument("--ipv6", action="store_true", help="the files are gazet6.dat and its MaxMind DB")
    args = parser.parse_args()
    if args.cpu >= 0:
        os.sched_setaffinity(0, {args.cpu})

    rng = random.Random(2024)
    db = gazet.Database(args.gazet_dat)
    if args.ipv6:
        addresses = [ipaddress.IPv6Address(a) for a in random_ipv6_addresses(db, rng, args.count)]
        texts = [str(a) for a in addresses]
        packed = [a.packed for a in addresses]
    else:
        numbers = [rng.getrandbits(32) for _ in range(args.count)]
        texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
    reader = maxminddb.open_database(args.mmdb, maxminddb.MODE_MMAP_EXT)
    if type(reader) is not maxminddb.extension.Reader:
        sys.exit("maxminddb did not open the file with its C extension")
    for t in texts[:2000]:  # the same data on both sides
        p = db.lookup(t)
        record = reader.get(t)
        if isinstance(record, dict) and "gazet" in record:  # gazet -m, make_gazet6_tool mmdb
            record = record["gazet"]
        if record != {"country": p.country, "area": p.area}:
            sys.exit("the two files answer %s differently: %r, %r" % (t, reader.get(t), p))

    lookup, lookup_many, get = db.lookup, db.lookup_many, reader.get
    calls = {"gazet lookup(str)": lambda: [lookup(t) for t in texts]}
    if args.ipv6:
        calls.update({
            "gazet lookup(bytes)": lambda: [lookup(b) for b in packed],
            "gazet lookup(IPv6Address)": lambda: [lookup(a) for a in addresses],
            "gazet lookup_many(list of str)": lambda: lookup_many(texts),
            "gazet lookup_many(list of bytes)": lambda: lookup_many(packed),
        })
    else:
        calls.update({
            "gazet lookup(int)": lambda: [lookup(n) for n in numbers],
            "gazet lookup_many(list of str)": lambda: lookup_many(texts),
            "gazet lookup_many(list of int)": lambda: lookup_many(numbers),
        })
    calls["maxminddb Reader.get(str), a loop"] = lambda: [get(t) for t in texts]
    seconds = {name: [] for name in calls}
    for _ in range(args.passes):
        for name, call in calls.items():
            start = time.perf_counter()
            answers = call()
            seconds[name].append(time.perf_counter() - start)
            del answers
    rate = {name: args.count / statistics.median(s) for name, s in seconds.items()}
    peer = rate["maxminddb Reader.get(str), a loop"]
    print("%d random %s addresses a call, median of %d passes, CPU %s, Python %s" %
          (args.count, "IPv6" if args.ipv6 else "IPv4", args.passes, args.cpu if args.cpu >= 0 else "any", sys.version.split()[0]))
    print("| call | lookups/s | against Reader.get(str) |")
    print("|---|---|---|")
    for name in calls:
        print("| %s | %.0f k | %.2f |" % (name, rate[name] / 1000, rate[name] / peer))

    # The probes' lookups are IPv4: for IPv6 files, what opening takes alone.
    probed = 0 if args.ipv6 else args.count
    handle = memory("library", args.gazet_dat, args.library, probed)
    module = memory("module", args.gazet_dat, "", probed)
    peer_memory = memory("mmdb", args.mmdb, "", probed)
    print("memory (MiB, VmRSS): open / after a pass of %d lookups" % probed)
    print("  C library handle  %.1f / %.1f" % handle)
    print("  gazet module      %.1f / %.1f  (handle + %.1f / + %.1f)" %
          (module[0], module[1], module[0] - handle[0], module[1] - handle[1]))
    print("  maxminddb Reader  %.1f / %.1f" % peer_memory)


if __name__ == "__main__":
    main()
