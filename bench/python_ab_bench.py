"""The Python module of another build beside this one's, in one process.

    PYTHONPATH=build/release/python BENCH_CPU=3 /usr/bin/python3 \\
        bench/python_ab_bench.py OTHER/python gazet.dat [--count N] [--turns T]

OTHER/python is the python/ folder of another build (of main, say: its
gazet/_gazet*.so is loaded under another name). Both modules answer the same
random IPv4 addresses, each call of each in turn, pinned to one CPU
(BENCH_CPU, or --cpu); the table gives the medians of the turns and the
ratio of this build to the other.
"""

import argparse
import glob
import importlib.machinery
import importlib.util
import ipaddress
import os
import random
import statistics
import sys
import time
import types

import gazet


def other_module(folder):
    """The other build's extension, as the module other._gazet."""
    found = glob.glob(os.path.join(folder, "gazet", "_gazet.*.so"))
    if not found:
        sys.exit("no gazet/_gazet.*.so in %s" % folder)
    sys.modules["other"] = types.ModuleType("other")
    loader = importlib.machinery.ExtensionFileLoader("other._gazet", found[0])
    module = importlib.util.module_from_spec(importlib.util.spec_from_file_location("other._gazet", found[0],
                                                                                     loader=loader))
    loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("other")
    parser.add_argument("gazet_dat")
    parser.add_argument("--count", type=int, default=1_000_000, help="random addresses per call")
    parser.add_argument("--turns", type=int, default=9)
    parser.add_argument("--cpu", type=int, default=int(os.environ.get("BENCH_CPU", "-1")))
    args = parser.parse_args()
    if args.cpu >= 0:
        os.sched_setaffinity(0, {args.cpu})
    dbs = {"other": other_module(args.other).Database(args.gazet_dat), "this": gazet.Database(args.gazet_dat)}
    rng = random.Random(2024)
    numbers = [rng.getrandbits(32) for _ in range(args.count)]
    texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
    answers = [[tuple(p) for p in db.lookup_many(numbers[:2000])] for db in dbs.values()]
    if answers[0] != answers[1]:
        sys.exit("the two builds answer differently")
    calls = {
        "lookup(str)": lambda db: [db.lookup(t) for t in texts],
        "lookup(int)": lambda db: [db.lookup(n) for n in numbers],
        "lookup_many(list of str)": lambda db: db.lookup_many(texts),
        "lookup_many(list of int)": lambda db: db.lookup_many(numbers),
    }
    seconds = {(call, side): [] for call in calls for side in dbs}
    for _ in range(args.turns):
        for call, run in calls.items():
            for side, db in dbs.items():
                start = time.perf_counter()
                answered = run(db)
                seconds[(call, side)].append(time.perf_counter() - start)
                del answered
    print("%d random IPv4 addresses a call, median of %d turns, CPU %s" %
          (args.count, args.turns, args.cpu if args.cpu >= 0 else "any"))
    print("| call | other k/s | this k/s | this / other |")
    print("|---|---|---|---|")
    for call in calls:
        other, this = (args.count / statistics.median(seconds[(call, side)]) / 1000 for side in ("other", "this"))
        print("| %s | %.0f | %.0f | %.2f |" % (call, other, this, this / other))


if __name__ == "__main__":
    main()
