# The median real time of every benchmark in Google Benchmark JSON files,
# in ns (for batches the time of one address, their per_address counter),
# for the bench/compare*.sh scripts. Files that did not finish are left out.
import json
import statistics

SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(paths):
    times = {}
    for path in paths:
        try:
            runs = json.load(open(path))["benchmarks"]
        except (OSError, ValueError, KeyError):
            continue
        for b in runs:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            ns = b["per_address"] * 1e9 if "per_address" in b else b["real_time"] * SCALE[b["time_unit"]]
            times.setdefault(b["run_name"], []).append(ns)
    return {name: statistics.median(v) for name, v in times.items()}
