"""Reads a MaxMind DB file with python3-maxminddb in MODE_MMAP and in
MODE_MEMORY.

    python3 mmdb_python_read.py FILE ADDRESS...
        prints, for each mode, the metadata and the record of each address
        given: "MODE<TAB>what<TAB>JSON" (keys sorted, UTF-8)
    python3 mmdb_python_read.py --listing LISTING FILE
        looks up the first, the last and the middle address of every range
        of a listing (tests/kit/mmdb_listing.h) and compares the record's
        gazet.country and gazet.area with the listed texts (no record where
        the line has none); prints, for each mode, "MODE<TAB>ranges N,
        addresses M, differences D" after the first differences
"""
import ipaddress
import json
import sys

import maxminddb

MODES = ("MODE_MMAP", "MODE_MEMORY")
SHOWN_DIFFERENCES = 10


def dump(value):
    return json.dumps(value, ensure_ascii=False, sort_keys=True, separators=(",", ":"))


def read_records(path, addresses):
    for name in MODES:
        with maxminddb.open_database(path, getattr(maxminddb, name)) as reader:
            m = reader.metadata()
            print(name, "metadata", dump({
                "binary_format": "%d.%d" % (m.binary_format_major_version, m.binary_format_minor_version),
                "database_type": m.database_type,
                "description": m.description,
                "ip_version": m.ip_version,
                "languages": m.languages,
                "node_count": m.node_count,
                "record_size": m.record_size,
            }), sep="\t")
            for address in addresses:
                print(name, address, dump(reader.get(address)), sep="\t")


def read_listing(path):
    ranges = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            first, last = ipaddress.ip_address(fields[0]), ipaddress.ip_address(fields[1])
            want = {"country": fields[2], "area": fields[3]} if len(fields) == 4 else None
            ranges.append((first, last, want))
    return ranges


def check_listing(listing, path):
    ranges = read_listing(listing)
    for name in MODES:
        addresses = differences = 0
        with maxminddb.open_database(path, getattr(maxminddb, name)) as reader:
            for first, last, want in ranges:
                middle = type(first)(int(first) + (int(last) - int(first)) // 2)
                for address in (first, last, middle):
                    addresses += 1
                    record = reader.get(address)
                    got = None if record is None else record.get("gazet")
                    if got != want:
                        differences += 1
                        if differences <= SHOWN_DIFFERENCES:
                            print(name, "%s: expected %s, got %s" % (address, dump(want), dump(got)), sep="\t")
        print(name, "ranges %d, addresses %d, differences %d" % (len(ranges), addresses, differences), sep="\t")


def main():
    if sys.argv[1] == "--listing":
        check_listing(sys.argv[2], sys.argv[3])
    else:
        read_records(sys.argv[1], sys.argv[2:])


if __name__ == "__main__":
    main()
