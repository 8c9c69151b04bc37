"""IPv4 address to place, from gazet.dat, through librarudideza's handle functions.

    import gazet
    with gazet.Database("/var/lib/gazet/gazet.dat") as db:
        place = db.lookup("202.96.0.1")      # or an int, or an ipaddress.IPv4Address
        print(place.country, place.area, place.first, place.last)
        places = db.lookup_many(addresses)   # one call into the library for all
        print(db.count, db.built, db.edition)

The library is looked for in this order: the path in the environment variable
GAZET_LIBRARY; librarudideza.so next to this file; the library that
`cmake --install` put beside this module's prefix; the system's search
(ldconfig, LD_LIBRARY_PATH).

A Database may be used by any number of threads at once; close it only when
none uses it any more.
"""

import ctypes
import ctypes.util
import ipaddress
import os
from collections import namedtuple

__all__ = ["Database", "Place", "GazetError", "LoadError", "AddressError", "library_path"]

_OK = 0
_BAD_ADDRESS = 8
# Places kept for reuse, per Database (the cache starts over when full).
_MAX_CACHED_PLACES = 1 << 16

Place = namedtuple("Place", "country area first last")
Place.__doc__ = """The place of an address: its country and area texts (str), and the
first and last address (ipaddress.IPv4Address) of the range around it that
has this answer."""


class GazetError(Exception):
    """A failure the library reported; `status` is its status code."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class LoadError(GazetError, OSError):
    """The data file did not load."""


class AddressError(GazetError, ValueError):
    """The address is not an IPv4 address."""


class _Answer(ctypes.Structure):
    _fields_ = [
        ("country", ctypes.c_void_p),
        ("country_length", ctypes.c_size_t),
        ("area", ctypes.c_void_p),
        ("area_length", ctypes.c_size_t),
        ("first", ctypes.c_uint32),
        ("last", ctypes.c_uint32),
    ]


class _Info(ctypes.Structure):
    _fields_ = [
        ("record_count", ctypes.c_uint32),
        ("built", ctypes.c_char_p),
        ("packed", ctypes.c_uint32),
        ("edition_country", ctypes.c_void_p),
        ("edition_country_length", ctypes.c_size_t),
        ("edition_area", ctypes.c_void_p),
        ("edition_area_length", ctypes.c_size_t),
    ]


def _candidates():
    named = os.environ.get("GAZET_LIBRARY")
    if named:
        yield named
        return
    here = os.path.dirname(os.path.abspath(__file__))
    yield os.path.join(here, "librarudideza.so")
    try:
        from . import _installed  # written by cmake --install
        yield _installed.LIBRARY
    except ImportError:
        pass
    yield ctypes.util.find_library("rarudideza") or "librarudideza.so"


def _load():
    tried = []
    for candidate in _candidates():
        if os.path.sep in candidate and not os.path.exists(candidate):
            tried.append(candidate)
            continue
        try:
            return ctypes.CDLL(candidate), candidate
        except OSError as e:
            tried.append("%s (%s)" % (candidate, e))
    raise ImportError("librarudideza not found; tried: " + "; ".join(tried))


_lib, library_path = _load()

_db_p = ctypes.c_void_p
_lib.gazet_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(_db_p)]
_lib.gazet_open.restype = ctypes.c_int
_lib.gazet_close.argtypes = [_db_p]
_lib.gazet_close.restype = None
_lib.gazet_lookup.argtypes = [_db_p, ctypes.c_uint32, ctypes.POINTER(_Answer)]
_lib.gazet_lookup.restype = ctypes.c_int
_lib.gazet_lookup_text.argtypes = [_db_p, ctypes.c_char_p, ctypes.POINTER(_Answer)]
_lib.gazet_lookup_text.restype = ctypes.c_int
_lib.gazet_lookup_many.argtypes = [_db_p, ctypes.POINTER(ctypes.c_uint32), ctypes.c_size_t,
                                   ctypes.POINTER(_Answer)]
_lib.gazet_lookup_many.restype = ctypes.c_int
_lib.gazet_get_info.argtypes = [_db_p, ctypes.POINTER(_Info)]
_lib.gazet_get_info.restype = ctypes.c_int
_lib.gazet_status_text.argtypes = [ctypes.c_int]
_lib.gazet_status_text.restype = ctypes.c_char_p


def _status_text(status):
    return _lib.gazet_status_text(status).decode("utf-8")


def _address_number(address):
    """The 32-bit number of a dotted text, an int or an IPv4Address."""
    if isinstance(address, ipaddress.IPv4Address):
        return int(address)
    if isinstance(address, bool):
        raise AddressError("not an IPv4 address: %r" % (address,), _BAD_ADDRESS)
    if isinstance(address, int):
        if 0 <= address <= 0xFFFFFFFF:
            return address
        raise AddressError("not a 32-bit address: %r" % (address,), _BAD_ADDRESS)
    if isinstance(address, str):
        try:
            return int(ipaddress.IPv4Address(address))
        except ValueError:
            raise AddressError("%s: %r" % (_status_text(_BAD_ADDRESS), address), _BAD_ADDRESS) from None
    raise TypeError("an address is a dotted text, an int or an IPv4Address, not %s"
                    % type(address).__name__)


class Database:
    """An open gazet.dat (plain or packed), read only."""

    def __init__(self, path):
        self._db = None
        self._texts = {}
        self._places = {}
        db = _db_p()
        status = _lib.gazet_open(os.fsencode(path), ctypes.byref(db))
        if status != _OK:
            raise LoadError("%s: %s" % (os.fsdecode(path), _status_text(status)), status)
        self._db = db
        info = _Info()
        _lib.gazet_get_info(self._db, ctypes.byref(info))
        self.count = info.record_count
        self.built = info.built.decode("ascii")
        self.packed = bool(info.packed)
        self.edition = (self._text(info.edition_country, info.edition_country_length),
                        self._text(info.edition_area, info.edition_area_length))

    def _text(self, pointer, length):
        # Answers point at one copy of each distinct text inside the handle.
        text = self._texts.get(pointer)
        if text is None:
            text = ctypes.string_at(pointer, length).decode("gbk", errors="replace")
            self._texts[pointer] = text
        return text

    def _place(self, a):
        # A Place depends only on the range, which its first address names:
        # addresses of one range (log lines repeat them) share one Place.
        place = self._places.get(a.first)
        if place is None:
            if len(self._places) >= _MAX_CACHED_PLACES:
                self._places.clear()
            place = Place(self._text(a.country, a.country_length),
                          self._text(a.area, a.area_length),
                          ipaddress.IPv4Address(a.first), ipaddress.IPv4Address(a.last))
            self._places[a.first] = place
        return place

    def _handle(self):
        if self._db is None:
            raise ValueError("the database is closed")
        return self._db

    def lookup(self, address):
        """The Place of one address (a dotted text, an int or an IPv4Address)."""
        answer = _Answer()
        db = self._handle()
        if isinstance(address, str):
            # The library reads a C text: one with a NUL in it would end there.
            text = address.encode("ascii", "replace") if "\0" not in address else b"?"
            status = _lib.gazet_lookup_text(db, text, ctypes.byref(answer))
            if status == _BAD_ADDRESS:
                raise AddressError("%s: %r" % (_status_text(status), address), status)
        else:
            status = _lib.gazet_lookup(db, _address_number(address), ctypes.byref(answer))
        if status != _OK:
            raise GazetError(_status_text(status), status)
        return self._place(answer)

    def lookup_many(self, addresses):
        """The Places of many addresses, in their order, looked up in one call."""
        numbers = [_address_number(a) for a in addresses]
        count = len(numbers)
        if count == 0:
            return []
        array = (ctypes.c_uint32 * count)(*numbers)
        answers = (_Answer * count)()
        status = _lib.gazet_lookup_many(self._handle(), array, count, answers)
        if status != _OK:
            raise GazetError(_status_text(status), status)
        return [self._place(a) for a in answers]

    def close(self):
        """Releases the handle; the Places already returned stay valid."""
        if self._db is not None:
            _lib.gazet_close(self._db)
            self._db = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        if getattr(self, "_db", None) is not None and _lib is not None:
            self.close()
