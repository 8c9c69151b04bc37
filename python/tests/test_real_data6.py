"""Every IPv6 range of a real gazet6.dat, answered by the module as the C
library's handle functions answer it.

Run by the C++ end-to-end tests with GAZET_REAL_GAZET6 naming a gazet6.dat
of the real ipdb edition and GAZET_LIBRARY the built librarudideza.so;
skipped without them (the C++ test fails instead under CI).
"""

import ctypes
import ipaddress
import os
import random
import unittest

import gazet

REAL6 = os.environ.get("GAZET_REAL_GAZET6")
LIBRARY = os.environ.get("GAZET_LIBRARY")
TOP = (1 << 128) - 1
MAPPED = ipaddress.ip_network("::ffff:0:0/96")


class Answer6(ctypes.Structure):
    _fields_ = [("country", ctypes.c_void_p), ("country_length", ctypes.c_size_t),
                ("area", ctypes.c_void_p), ("area_length", ctypes.c_size_t),
                ("first", ctypes.c_uint8 * 16), ("last", ctypes.c_uint8 * 16)]


def library_ranges(path):
    """(first, last, country, area) of every range, walked through
    gazet_lookup6; the addresses as ints. The IPv4-mapped block, which an
    IPv6 handle does not answer, is stepped over."""
    lib = ctypes.CDLL(LIBRARY)
    lib.gazet_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.gazet_lookup6.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(Answer6)]
    lib.gazet_close.argtypes = [ctypes.c_void_p]
    db = ctypes.c_void_p()
    assert lib.gazet_open(os.fsencode(path), ctypes.byref(db)) == 0
    ranges, answer, address, texts = [], Answer6(), 0, {}

    def text(pointer, length):
        if pointer not in texts:
            texts[pointer] = ctypes.string_at(pointer, length).decode("gbk", "replace")
        return texts[pointer]

    while True:
        if int(MAPPED[0]) <= address <= int(MAPPED[-1]):
            address = int(MAPPED[-1]) + 1
        assert lib.gazet_lookup6(db, address.to_bytes(16, "big"), ctypes.byref(answer)) == 0
        last = int.from_bytes(bytes(answer.last), "big")
        ranges.append((int.from_bytes(bytes(answer.first), "big"), last,
                       text(answer.country, answer.country_length), text(answer.area, answer.area_length)))
        if last == TOP:
            break
        address = last + 1
    lib.gazet_close(db)
    return ranges


def answerable(address):
    """False for an IPv4-mapped address, which the module (as the library)
    answers from IPv4 data only."""
    return not int(MAPPED[0]) <= address <= int(MAPPED[-1])


@unittest.skipUnless(REAL6 and LIBRARY, "GAZET_REAL_GAZET6 and GAZET_LIBRARY not set")
class EveryIpv6RangeTest(unittest.TestCase):
    def test_every_range_as_the_library_answers(self):
        ranges = library_ranges(REAL6)
        self.assertGreater(len(ranges), 100000)
        A6 = ipaddress.IPv6Address
        want = {}
        for first, last, country, area in ranges:
            place = gazet.Place(country, area, A6(first), A6(last))
            for name, address in [("first", first), ("last", last), ("middle", (first + last) // 2)]:
                if answerable(address):
                    want.setdefault(name, ([], []))
                    want[name][0].append(A6(address).packed)
                    want[name][1].append(place)
        with gazet.Database(REAL6) as db:
            for name, (addresses, places) in want.items():
                with self.subTest(name=name):
                    self.assertTrue(db.lookup_many(addresses) == places)
            # One at a time, as texts in both forms, on every hundredth range.
            rng = random.Random(6)
            for first, last, country, area in ranges[::100]:
                address = A6(rng.randint(first, last))
                if answerable(int(address)):
                    for text in [str(address), address.exploded]:
                        self.assertEqual(db.lookup(text), (country, area, A6(first), A6(last)))


if __name__ == "__main__":
    unittest.main()
