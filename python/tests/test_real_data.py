"""Every range of a real gazet.dat, answered by the module as the C library's
handle functions answer it.

Run by the C++ end-to-end tests with GAZET_REAL_GAZET naming a gazet.dat of
the real database and GAZET_LIBRARY the built librarudideza.so; skipped
without them (the C++ test fails instead under CI).
"""

import ctypes
import ipaddress
import os
import random
import unittest

import gazet

REAL = os.environ.get("GAZET_REAL_GAZET")
LIBRARY = os.environ.get("GAZET_LIBRARY")


class Answer(ctypes.Structure):
    _fields_ = [("country", ctypes.c_void_p), ("country_length", ctypes.c_size_t),
                ("area", ctypes.c_void_p), ("area_length", ctypes.c_size_t),
                ("first", ctypes.c_uint32), ("last", ctypes.c_uint32)]


def library_ranges(path):
    """(first, last, country, area) of every range, walked through gazet_lookup."""
    lib = ctypes.CDLL(LIBRARY)
    lib.gazet_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.gazet_lookup.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(Answer)]
    lib.gazet_close.argtypes = [ctypes.c_void_p]
    db = ctypes.c_void_p()
    assert lib.gazet_open(os.fsencode(path), ctypes.byref(db)) == 0
    ranges, answer, address = [], Answer(), 0
    texts = {}

    def text(pointer, length):
        if pointer not in texts:
            texts[pointer] = ctypes.string_at(pointer, length).decode("gbk", "replace")
        return texts[pointer]

    while True:
        lib.gazet_lookup(db, address, ctypes.byref(answer))
        ranges.append((answer.first, answer.last, text(answer.country, answer.country_length),
                       text(answer.area, answer.area_length)))
        if answer.last == 0xFFFFFFFF:
            break
        address = answer.last + 1
    lib.gazet_close(db)
    return ranges


@unittest.skipUnless(REAL and LIBRARY, "GAZET_REAL_GAZET and GAZET_LIBRARY not set")
class EveryRangeTest(unittest.TestCase):
    def test_every_range_as_the_library_answers(self):
        ranges = library_ranges(REAL)
        self.assertGreater(len(ranges), 100000)
        rng = random.Random(3)
        inside = [rng.randint(first, last) for first, last, _, _ in ranges]
        # Places of the library's own answers (equality reads their numbers).
        want = [gazet.Place(country, area, first, last) for first, last, country, area in ranges]
        with gazet.Database(REAL) as db:
            for name, addresses in [("first", [r[0] for r in ranges]), ("last", [r[1] for r in ranges]),
                                    ("inside", inside)]:
                with self.subTest(name=name):
                    self.assertTrue(db.lookup_many(addresses) == want)
            # One at a time, as texts, and the bounds as addresses, on every
            # hundredth range.
            for (first, last, country, area), address in list(zip(ranges, inside))[::100]:
                place = db.lookup(str(ipaddress.IPv4Address(address)))
                self.assertEqual(place, (country, area, ipaddress.IPv4Address(first), ipaddress.IPv4Address(last)))


if __name__ == "__main__":
    unittest.main()
