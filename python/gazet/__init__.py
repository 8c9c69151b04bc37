"""IP address to place, from gazet.dat (IPv4) and gazet6.dat (IPv6).

    import gazet
    with gazet.Database("/var/lib/gazet/gazet.dat", "/var/lib/gazet/gazet6.dat") as db:
        place = db.lookup("202.96.0.1")      # or an int, or an ipaddress.IPv4Address
        place6 = db.lookup("2400:3200::1")   # or an ipaddress.IPv6Address, or 16 bytes
        print(place.country, place.area, place.first, place.last)
        places = db.lookup_many(addresses)   # a list of Places, searched side by side
        print(db.families, db.count, db.built, db.packed, db.edition, db.count6)

Either file alone opens too: Database("gazet6.dat") answers IPv6 alone. An
address of a family without data raises FamilyError; an IPv4-mapped address
(::ffff:a.b.c.d) is answered from the IPv4 data, as its IPv4 address is.

The lookups run in the module's C part, which carries the lookup library
inside it. A Database may be used by any number of threads at once;
close() may come at any time: calls that begin afterwards raise ValueError,
and the data is released when the calls in progress have finished.
"""

from gazet._errors import AddressError, FamilyError, GazetError, LoadError
from gazet._gazet import Database, Place, __version__

__all__ = ["Database", "Place", "GazetError", "LoadError", "AddressError", "FamilyError", "__version__"]
