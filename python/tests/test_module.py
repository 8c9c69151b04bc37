"""The C module beyond the calls of test_gazet.py: Places, opening from
bytes, closing while calls run, and the typed interface.

Run by the C++ end-to-end tests with GAZET_TEST_DATA naming a packed
gazet.dat of the sample database (tag "py") and the module on PYTHONPATH.
"""

import importlib.util
import ipaddress
import os
import pathlib
import pickle
import random
import subprocess
import sys
import threading
import unittest

import gazet

DATA = os.environ["GAZET_TEST_DATA"]
A = ipaddress.IPv4Address
UNICOM = gazet.Place("北京", "联通", A("202.96.0.0"), A("202.96.63.255"))


class PlaceTest(unittest.TestCase):
    def test_reads_as_its_tuple(self):
        fields = ("北京", "联通", A("202.96.0.0"), A("202.96.63.255"))
        place = gazet.Database(DATA).lookup("202.96.0.1")
        self.assertEqual(place, UNICOM)
        self.assertEqual(place, fields)
        self.assertEqual(tuple(place), fields)
        self.assertEqual(len(place), 4)
        self.assertEqual([place[i] for i in range(-4, 4)], list(fields * 2))
        self.assertEqual(place[1:], fields[1:])
        country, area, first, last = place
        self.assertEqual((country, area, first, last), fields)
        self.assertEqual(hash(place), hash(fields))
        self.assertEqual({place: 1}[fields], 1)
        self.assertEqual(pickle.loads(pickle.dumps(place)), place)
        self.assertEqual(place._fields, ("country", "area", "first", "last"))
        match place:
            case gazet.Place(country, area, first, last):
                self.assertEqual(first, A("202.96.0.0"))
        self.assertEqual(repr(place), "Place(country='北京', area='联通', first=IPv4Address('202.96.0.0'), "
                                      "last=IPv4Address('202.96.63.255'))")
        with self.assertRaises(IndexError):
            place[4]

    def test_compares_like_its_tuple(self):
        low = gazet.Place("a", "b", 1, 2)
        cases = [
            (low, gazet.Place("a", "b", 1, 2), True),
            (low, gazet.Place(country="a", area="b", first="0.0.0.1", last=A(2)), True),
            (low, gazet.Place("a", "b", 1, 3), False),
            (low, gazet.Place("a", "c", 1, 2), False),
            (low, ("a", "b", A(1), A(2)), True),
            (low, ("a", "b", 1, 2), False),  # bounds are addresses, not ints
            (low, "a", False),
        ]
        for a, b, equal in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(a == b, equal)
                self.assertEqual(a != b, not equal)
        self.assertLess(low, gazet.Place("a", "b", 1, 3))
        self.assertGreater(low, ("a", "a"))
        with self.assertRaises(TypeError):
            low < "a"

    def test_constructor_refuses_what_is_no_place(self):
        for args in [("a", "b", 1), ("a", 1, 1, 2), ("a", "b", -1, 2), ("a", "b", 1, "1.2.3")]:
            with self.subTest(args=args):
                with self.assertRaises((TypeError, ValueError)):
                    gazet.Place(*args)


class DatabaseTest(unittest.TestCase):
    def setUp(self):
        self.db = gazet.Database(DATA)

    def tearDown(self):
        self.db.close()

    def test_one_place_per_range(self):
        a = self.db.lookup("202.96.0.1")
        many = self.db.lookup_many(["202.96.0.1", 0xCA600002, A("202.96.63.255"), "1.2.3.4"])
        self.assertIs(many[0], a)
        self.assertIs(many[1], a)
        self.assertIs(many[2], a)
        self.assertIsNot(many[3], a)
        self.assertIs(self.db.lookup("202.96.64.1").country, a.country)  # one str per text

    def test_lookup_many_takes_iterables_of_every_address_form(self):
        class Number(int):
            pass

        forms = ["202.96.0.1", 0xCA600001, A("202.96.0.1"), Number(0xCA600001)]
        for addresses in [forms, tuple(forms), iter(forms), (a for a in forms)]:
            with self.subTest(addresses=type(addresses).__name__):
                self.assertEqual(self.db.lookup_many(addresses), [UNICOM] * 4)
        self.assertEqual(self.db.lookup_many(range(3)), [self.db.lookup(0)] * 3)
        self.assertEqual(len(self.db.lookup_many(ipaddress.ip_network("1.2.3.0/30"))), 4)

    def test_lookup_many_refuses_one_address(self):
        for one in ["1.2.3.4", b"1.2.3.4", bytearray(b"1.2.3.4"), 16909060, A("1.2.3.4")]:
            with self.subTest(one=one):
                with self.assertRaises(TypeError):
                    self.db.lookup_many(one)

    def test_addresses_of_other_types(self):
        for address in [b"1.2.3.4", 1.0, None, A("1.2.3.4").packed, ipaddress.IPv6Network("::/64")]:
            with self.subTest(address=address):
                with self.assertRaises(TypeError):
                    self.db.lookup(address)
                with self.assertRaises(TypeError):
                    self.db.lookup_many([address])

    def test_english_error_texts(self):
        cases = [
            (lambda: self.db.lookup("1.2.3"), "not an IPv4 address: '1.2.3'"),
            (lambda: self.db.lookup("１.2.3.4"), "not an IPv4 address: '１.2.3.4'"),
            (lambda: self.db.lookup(1 << 32), "not a 32-bit address: 4294967296"),
            (lambda: gazet.Database(DATA + ".missing"), DATA + ".missing: cannot open the file"),
            (lambda: gazet.Database(os.path.dirname(DATA)), os.path.dirname(DATA) + ": cannot read the file"),
            (lambda: gazet.Database.from_bytes(b"x" * 100), "data in memory: damaged file"),
        ]
        for call, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(gazet.GazetError) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)

    def test_opens_paths_and_bytes(self):
        with open(DATA, "rb") as f:
            data = f.read()
        for source in [pathlib.Path(DATA), os.fsencode(DATA)]:
            with self.subTest(source=source):
                with gazet.Database(source) as db:
                    self.assertEqual(db.lookup("202.96.0.1"), UNICOM)
        for source in [data, bytearray(data), memoryview(data)]:
            with self.subTest(source=type(source).__name__):
                with gazet.Database.from_bytes(source) as db:
                    self.assertEqual(db.lookup("202.96.0.1"), UNICOM)
                    self.assertEqual((db.count, db.edition), (self.db.count, self.db.edition))
        with self.assertRaises(gazet.LoadError) as caught:
            gazet.Database.from_bytes(data[:-1])
        self.assertEqual(caught.exception.status, 4)
        with self.assertRaises(TypeError):
            gazet.Database.from_bytes("text")

    def test_repr(self):
        self.assertRegex(repr(self.db),
                         r"^<gazet\.Database '.*gazet\.dat': 7 records, built \d{4}-\d\d-\d\d \d\d:\d\d:\d\d"
                         r"(, packed)?>$")
        with open(DATA, "rb") as f:
            self.assertRegex(repr(gazet.Database.from_bytes(f.read())), r"^<gazet\.Database from bytes: 7 ")
        self.db.close()
        self.assertRegex(repr(self.db), r"^<gazet\.Database '.*gazet\.dat', closed>$")

    def test_version(self):
        self.assertRegex(gazet.__version__, r"^\d+\.\d+\.\d+[a-z]?$")


class CloseTest(unittest.TestCase):
    def test_calls_after_close_raise_value_error(self):
        db = gazet.Database(DATA)
        self.assertFalse(db.closed)
        db.close()
        self.assertTrue(db.closed)
        for call in [lambda: db.lookup("1.2.3.4"), lambda: db.lookup_many([]), lambda: db.__enter__()]:
            with self.assertRaises(ValueError):
                call()
        self.assertEqual(db.count, 7)  # what it said at open stays
        db.close()

    def test_close_inside_a_call_waits_for_its_end(self):
        db = gazet.Database(DATA)

        class Closing(ipaddress.IPv4Address):
            def __int__(self):
                db.close()
                return super().__int__()

        # Reading the second address closes the database: the call, begun
        # before, still answers all three from the handle it began with.
        places = db.lookup_many(["202.96.0.1", Closing("1.2.3.4"), "202.96.0.2"])
        self.assertEqual([p.area for p in places], ["联通", "dns py", "联通"])
        self.assertTrue(db.closed)
        with self.assertRaises(ValueError):
            db.lookup("1.2.3.4")
        db = gazet.Database(DATA)
        self.assertEqual(db.lookup(Closing("1.2.3.4")).area, "dns py")
        self.assertTrue(db.closed)

    def test_a_list_changed_during_lookup_many(self):
        with gazet.Database(DATA) as db:
            addresses = []

            class Growing(ipaddress.IPv4Address):
                def __int__(self):
                    addresses.extend(["1.2.3.4"] * 100)
                    return super().__int__()

            addresses += [Growing("1.2.3.4"), "1.2.3.4"]
            with self.assertRaises(RuntimeError):
                db.lookup_many(addresses)

    def test_close_while_threads_look_up(self):
        db = gazet.Database(DATA)
        rng = random.Random(7)
        numbers = [rng.getrandbits(32) for _ in range(20000)]
        texts = [str(A(n)) for n in numbers[:2000]]
        want = db.lookup_many(numbers)
        started = threading.Barrier(9)
        outcomes = []

        def work(i):
            calls = 0
            try:
                started.wait()
                while True:
                    if i % 2:
                        got = db.lookup_many(numbers if calls % 2 else texts)
                        if got != want[:len(got)]:
                            outcomes.append("wrong answers")
                            return
                    else:
                        for n, place in zip(numbers[:500], want):
                            if db.lookup(n) != place:
                                outcomes.append("wrong answer")
                                return
                    calls += 1
            except ValueError:
                outcomes.append("closed after %s" % ("calls" if calls else "none"))
            except Exception as e:  # anything else fails the test
                outcomes.append(repr(e))

        threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
        for t in threads:
            t.start()
        started.wait()
        for _ in range(3):  # while the workers are in their calls
            db.lookup_many(numbers)
        db.close()
        for t in threads:
            t.join()
        self.assertEqual(len(outcomes), 8)
        self.assertTrue(all(o.startswith("closed after") for o in outcomes), outcomes)


class TypedInterfaceTest(unittest.TestCase):
    def test_stub_matches_the_module(self):
        folder = os.path.dirname(gazet.__file__)
        self.assertTrue(os.path.exists(os.path.join(folder, "py.typed")))
        if importlib.util.find_spec("mypy") is None:
            self.skipTest("no mypy (Debian: python3-mypy)")
        # mypy's stubtest imports the module and compares every name and
        # signature with _gazet.pyi.
        checked = subprocess.run([sys.executable, "-m", "mypy.stubtest", "gazet"], capture_output=True, text=True,
                                 env=dict(os.environ, MYPYPATH=os.path.dirname(folder)))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()
