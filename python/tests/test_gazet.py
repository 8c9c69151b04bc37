"""The gazet module end to end over the sample database of the host tests.

Run by the C++ end-to-end tests with GAZET_TEST_DATA naming a packed
gazet.dat of that database (tag "py") and the module on PYTHONPATH.
"""

import ipaddress
import os
import threading
import unittest

import gazet

DATA = os.environ["GAZET_TEST_DATA"]
A = ipaddress.IPv4Address


class DatabaseTest(unittest.TestCase):
    def setUp(self):
        self.db = gazet.Database(DATA)

    def tearDown(self):
        self.db.close()

    def test_lookup_by_text_int_and_ipv4address(self):
        want = gazet.Place("北京", "联通", A("202.96.0.0"), A("202.96.63.255"))
        for address in ["202.96.0.1", 0xCA600001, A("202.96.0.1")]:
            with self.subTest(address=address):
                self.assertEqual(self.db.lookup(address), want)
        self.assertEqual(self.db.lookup("1.2.3.4"), ("AU", "dns py", A("1.2.3.4"), A("1.2.3.4")))
        self.assertEqual(self.db.lookup(0).country, "IANA")
        self.assertEqual(self.db.lookup("8.8.8.8")[:2], ("未知数据", ""))

    def test_malformed_addresses(self):
        for address in ["", "1.2.3", "256.1.1.1", " 1.2.3.4", "01.2.3.4", "::1", "abc", "1.2.3.4\x00",
                        -1, 1 << 32, True]:
            with self.subTest(address=address):
                with self.assertRaises(gazet.AddressError) as caught:
                    self.db.lookup(address)
                self.assertIsInstance(caught.exception, ValueError)
                with self.assertRaises(gazet.AddressError):
                    self.db.lookup_many(["1.2.3.4", address])
        with self.assertRaises(TypeError):
            self.db.lookup(1.5)

    def test_lookup_many_answers_like_lookup(self):
        addresses = ["1.2.3.4", 0, "202.96.64.9", A("255.255.255.255")] * 100
        self.assertEqual(self.db.lookup_many(addresses), [self.db.lookup(a) for a in addresses])
        self.assertEqual(self.db.lookup_many(iter([])), [])
        self.assertEqual(self.db.lookup_many(a for a in ["1.2.3.4"])[0].area, "dns py")

    def test_info(self):
        self.assertEqual(self.db.count, 7)
        self.assertRegex(self.db.built, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        # The writer keeps a file plain when packing would not make it smaller.
        with open(DATA, "rb") as f:
            self.assertEqual(self.db.packed, f.read()[28] == 1)
        self.assertEqual(self.db.edition, ("top", "py"))

    def test_threads_share_one_database(self):
        errors = []

        def work():
            for _ in range(200):
                if self.db.lookup("202.96.0.1").area != "联通":
                    errors.append("wrong")

        threads = [threading.Thread(target=work) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])


class LifeTest(unittest.TestCase):
    def test_context_manager_closes(self):
        with gazet.Database(DATA) as db:
            place = db.lookup("1.2.3.4")
        with self.assertRaises(ValueError):
            db.lookup("1.2.3.4")
        self.assertEqual(place.area, "dns py")  # answers outlive the handle
        db.close()  # twice is fine

    def test_files_that_do_not_load(self):
        folder = os.path.dirname(DATA)
        for path, status in [(os.path.join(folder, "missing.dat"), 1), (folder, 3),
                             (os.path.join(folder, "host.py"), 4)]:
            with self.subTest(path=path):
                with self.assertRaises(gazet.LoadError) as caught:
                    gazet.Database(path)
                self.assertEqual(caught.exception.status, status)
                self.assertIn(path, str(caught.exception))
                self.assertIsInstance(caught.exception, OSError)


if __name__ == "__main__":
    unittest.main()
