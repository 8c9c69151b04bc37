"""Reads a MaxMind DB file with python3-maxminddb in MODE_MMAP and in
MODE_MEMORY and prints, for each mode, the metadata and the record of each
address given: "MODE<TAB>what<TAB>JSON" (keys sorted, UTF-8).

    python3 mmdb_python_read.py FILE ADDRESS...
"""
import json
import sys

import maxminddb


def dump(value):
    return json.dumps(value, ensure_ascii=False, sort_keys=True, separators=(",", ":"))


def main():
    path, addresses = sys.argv[1], sys.argv[2:]
    for name in ("MODE_MMAP", "MODE_MEMORY"):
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


if __name__ == "__main__":
    main()
