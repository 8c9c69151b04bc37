"""IPv6 in the module: address forms, Databases of one family or both,
mixed batches and the errors of a family without data.

Run by the C++ end-to-end tests with GAZET_TEST_DATA naming a packed
gazet.dat of the sample database (tag "py"), GAZET_TEST_DATA6 a gazet6.dat
of the IPv6 sample beside it (tests/e2e/python6_e2e_test.cpp) and the module
on PYTHONPATH.
"""

import ipaddress
import os
import pickle
import random
import unittest

import gazet

DATA = os.environ["GAZET_TEST_DATA"]
DATA6 = os.environ["GAZET_TEST_DATA6"]
A, A6 = ipaddress.IPv4Address, ipaddress.IPv6Address
UNICOM4 = gazet.Place("北京", "联通", A("202.96.0.0"), A("202.96.63.255"))
UNICOM6 = gazet.Place("北京", "联通", A6("2400:3200::"), A6("2400:3200:ffff:ffff:ffff:ffff:ffff:ffff"))
RESERVED6 = gazet.Place("IANA", "reserved v6", A6("::"), A6("::ffff:255.255.255.255"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class BothFamiliesTest(unittest.TestCase):
    def setUp(self):
        self.db = gazet.Database(DATA, DATA6)

    def tearDown(self):
        self.db.close()

    def test_every_text_form(self):
        for text in ["2400:3200::1", "2400:3200:0:0:0:0:0:1", "2400:3200:0000:0000:0000:0000:0000:0001",
                     "2400:3200::0.0.0.1", "2400:3200:0:0:0:0:0.0.0.1", "2400:3200:0:0::1", "2400:3200::ABcd",
                     "2400:3200:ffff:ffff:ffff:ffff:255.255.255.255", "2400:3200::"]:
            with self.subTest(text=text):
                self.assertEqual(self.db.lookup(text), UNICOM6)
        self.assertEqual(self.db.lookup("::"), RESERVED6)
        self.assertEqual(self.db.lookup("::1"), RESERVED6)
        self.assertEqual(self.db.lookup("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")[:2], ("top", "py6"))
        self.assertEqual(self.db.lookup("2001:db9::1")[:2], ("未知数据", ""))

    def test_malformed_texts(self):
        for text in ["2400:3200::1%eth0", "[2400:3200::1]", "2400:3200::/32", " 2400:3200::1", "2400:3200::1 ",
                     "2400::3200::1", ":2400:3200::1", "2400:3200::1:", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7",
                     "12345::", "2400:3200::g", "::1.2.3", "::01.2.3.4", "1.2.3.4::", "::1.2.3.4:5",
                     "2400:3200::1\x00", "２400::1", ":", ":::"]:
            with self.subTest(text=text):
                with self.assertRaises(gazet.AddressError) as caught:
                    self.db.lookup(text)
                self.assertNotIsInstance(caught.exception, gazet.FamilyError)
                self.assertEqual(str(caught.exception), "not an IPv6 address: %r" % text)
                with self.assertRaises(gazet.AddressError):
                    self.db.lookup_many(["2400:3200::1", text])

    def test_every_address_type(self):
        address = A6("2400:3200::1")
        for form in [address, str(address), address.exploded, address.packed]:
            with self.subTest(form=form):
                self.assertIs(self.db.lookup(form), self.db.lookup(address))
        for wrong in [b"\0" * 15, b"\0" * 17, bytearray(16)]:
            with self.subTest(wrong=wrong):
                with self.assertRaises(TypeError):
                    self.db.lookup(wrong)
        with self.assertRaises(gazet.AddressError):
            self.db.lookup(1 << 32)  # an int is an IPv4 address

    def test_ipv4_mapped_addresses_answer_from_the_ipv4_data(self):
        ipv4 = self.db.lookup("202.96.0.1")
        self.assertEqual(ipv4, UNICOM4)
        for form in ["::ffff:202.96.0.1", "::FFFF:ca60:1", "0:0:0:0:0:ffff:202.96.0.1", A6("::ffff:202.96.0.1"),
                     A6("::ffff:202.96.0.1").packed]:
            with self.subTest(form=form):
                self.assertIs(self.db.lookup(form), ipv4)
        self.assertEqual(self.db.lookup_many(["::ffff:1.2.3.4", "1.2.3.4"])[0].area, "dns py")
        # Not mapped: ::ffff:0:0/96 alone is.
        self.assertEqual(self.db.lookup("::fffe:202.96.0.1"), RESERVED6)
        self.assertEqual(self.db.lookup("::202.96.0.1"), RESERVED6)

    def test_lookup_many_of_mixed_families(self):
        rng = random.Random(6)
        pool = ["2400:3200::1", A6("2001:db8::7"), A6("2400:3200::5").packed, "202.96.0.1", 0x01020304,
                A("202.96.64.1"), "::ffff:202.96.0.9", "::1", "ffff::", "1.0.0.0"]
        # Past one chunk of the C part (4096), both families in each.
        addresses = [rng.choice(pool) for _ in range(10000)]
        got = self.db.lookup_many(addresses)
        self.assertEqual(got, [self.db.lookup(a) for a in addresses])
        self.assertEqual(self.db.lookup_many(a for a in addresses[:5]), got[:5])
        only6 = self.db.lookup_many(["2400:3200::1", "2400:3200::2", A6("2400:3200::3")])
        self.assertEqual(only6, [UNICOM6] * 3)
        self.assertIs(only6[0], only6[2])  # one Place per range

    def test_bounds_are_ipv6_addresses(self):
        place = self.db.lookup("2400:3200::1")
        self.assertEqual((place.first, place.last), (A6("2400:3200::"), A6("2400:3200:ffff:ffff:ffff:ffff:ffff:ffff")))
        self.assertEqual(tuple(place), ("北京", "联通", place.first, place.last))
        self.assertEqual(repr(place), "Place(country='北京', area='联通', first=IPv6Address('2400:3200::'), "
                                      "last=IPv6Address('2400:3200:ffff:ffff:ffff:ffff:ffff:ffff'))")
        # A bound in ::ffff:0:0/96 stays an IPv6 address, pickled too.
        reserved = self.db.lookup("::1")
        self.assertEqual(reserved.last, A6("::ffff:255.255.255.255"))
        self.assertEqual(pickle.loads(pickle.dumps(reserved)), reserved)
        self.assertEqual(hash(reserved), hash(tuple(reserved)))
        self.assertNotEqual(UNICOM6, UNICOM4)

    def test_place_of_ipv6_bounds(self):
        self.assertEqual(gazet.Place("a", "b", "2400:3200::", A6("2400:3200::1")),
                         ("a", "b", A6("2400:3200::"), A6("2400:3200::1")))
        self.assertEqual(gazet.Place("a", "b", A6("::1").packed, "::ffff:1.2.3.4").last, A6("::ffff:1.2.3.4"))
        for first, last in [("1.2.3.4", "::1"), (A6("::1"), 5)]:
            with self.subTest(first=first, last=last):
                with self.assertRaises(ValueError):
                    gazet.Place("a", "b", first, last)

    def test_what_it_holds(self):
        db = self.db
        self.assertEqual(db.families, (4, 6))
        self.assertEqual((db.count, db.edition), (7, ("top", "py")))
        # The IPv6 edition is the place of ::1, as in the ipdb editions.
        self.assertEqual((db.count6, db.edition6, db.packed6), (6, ("IANA", "reserved v6"), False))
        self.assertRegex(db.built6, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        self.assertRegex(repr(db), r"^<gazet\.Database '.*gazet\.dat' \+ '.*gazet6\.dat': 7 records, built [^;,]*"
                                   r"(, packed)?; 6 IPv6 records, built [^,]*>$")
        db.close()
        self.assertRegex(repr(db), r"^<gazet\.Database '.*gazet\.dat' \+ '.*gazet6\.dat', closed>$")
        self.assertEqual(db.count6, 6)


class OneFamilyTest(unittest.TestCase):
    def test_a_family_without_data(self):
        with gazet.Database(DATA) as v4, gazet.Database(DATA6) as v6:
            cases = [(v4, "2400:3200::1", 6), (v4, A6("2400:3200::1"), 6), (v4, A6("::1").packed, 6),
                     (v6, "1.2.3.4", 4), (v6, 0, 4), (v6, A("1.2.3.4"), 4), (v6, "::ffff:1.2.3.4", 4)]
            for db, address, family in cases:
                with self.subTest(db=db, address=address):
                    with self.assertRaises(gazet.FamilyError) as caught:
                        db.lookup(address)
                    self.assertEqual(str(caught.exception), "no IPv%d data in the database: %r" % (family, address))
                    self.assertEqual(caught.exception.status, 10)
                    self.assertIsInstance(caught.exception, gazet.AddressError)
                    with self.assertRaises(gazet.FamilyError):
                        db.lookup_many(["2400:3200::1" if db is v6 else "1.2.3.4", address])
            self.assertEqual(v4.lookup("::ffff:202.96.0.1"), UNICOM4)
            self.assertEqual(v6.lookup_many(["2400:3200::1"]), [UNICOM6])

    def test_an_ipv6_database_alone(self):
        with gazet.Database(DATA6) as db:
            self.assertEqual(db.families, (6,))
            self.assertEqual((db.count, db.edition), (db.count6, db.edition6))
            self.assertRegex(repr(db), r"^<gazet\.Database '.*gazet6\.dat': 6 IPv6 records, built [^,]*>$")
        with gazet.Database(DATA) as db:
            self.assertEqual((db.families, db.count6, db.built6, db.packed6, db.edition6), ((4,), None, None, None, None))


class OpenTest(unittest.TestCase):
    def test_every_way_to_open_both(self):
        data, data6 = read(DATA), read(DATA6)
        opens = [lambda: gazet.Database(DATA, DATA6), lambda: gazet.Database(DATA6, DATA),
                 lambda: gazet.Database(path=DATA, path6=DATA6), lambda: gazet.Database(DATA, None),
                 lambda: gazet.Database.from_bytes(data, data6), lambda: gazet.Database.from_bytes(data6, data),
                 lambda: gazet.Database.from_bytes(memoryview(data), bytearray(data6))]
        for i, open_ in enumerate(opens):
            with self.subTest(i=i):
                with open_() as db:
                    self.assertEqual(db.lookup("202.96.0.1"), UNICOM4)
                    if db.families == (4, 6):
                        self.assertEqual(db.lookup("2400:3200::1"), UNICOM6)
                        self.assertEqual(db.count6, 6)
        self.assertRegex(repr(gazet.Database.from_bytes(data, data6)), r"^<gazet\.Database from bytes: 7 records")

    def test_pairs_that_do_not_open(self):
        data6 = read(DATA6)
        cases = [
            (lambda: gazet.Database(DATA, DATA), 11, DATA + ": both files hold data of one family"),
            (lambda: gazet.Database(DATA6, DATA6), 11, DATA6 + ": both files hold data of one family"),
            (lambda: gazet.Database(DATA, DATA6 + ".missing"), 1, DATA6 + ".missing: cannot open the file"),
            (lambda: gazet.Database(DATA6 + ".missing", DATA), 1, DATA6 + ".missing: cannot open the file"),
            (lambda: gazet.Database.from_bytes(read(DATA), data6[:-1]), 4, "data in memory: damaged file"),
            (lambda: gazet.Database.from_bytes(data6, data6), 11, "data in memory: both files hold data of one family"),
        ]
        for call, status, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(gazet.LoadError) as caught:
                    call()
                self.assertEqual((caught.exception.status, str(caught.exception)), (status, text))
        for call in [lambda: gazet.Database(DATA, 5), lambda: gazet.Database.from_bytes(data6, "text"),
                     lambda: gazet.Database.from_bytes(data6, data6, data6)]:
            with self.assertRaises(TypeError):
                call()


if __name__ == "__main__":
    unittest.main()
