"""IPv4 address to place, from gazet.dat.

    import gazet
    with gazet.Database("/var/lib/gazet/gazet.dat") as db:
        place = db.lookup("202.96.0.1")      # or an int, or an ipaddress.IPv4Address
        print(place.country, place.area, place.first, place.last)
        places = db.lookup_many(addresses)   # a list of Places, searched side by side
        print(db.count, db.built, db.packed, db.edition)

The lookups run in the module's C part, which carries the lookup library
inside it. A Database may be used by any number of threads at once;
close() may come at any time: calls that begin afterwards raise ValueError,
and the data is released when the calls in progress have finished.
"""

from gazet._errors import AddressError, GazetError, LoadError
from gazet._gazet import Database, Place, __version__

__all__ = ["Database", "Place", "GazetError", "LoadError", "AddressError", "__version__"]
