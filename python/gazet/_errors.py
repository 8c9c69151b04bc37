"""The exceptions of gazet, raised by its C part."""


class GazetError(Exception):
    """A failure of the library; `status` is its status code."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.status = status


class LoadError(GazetError, OSError):
    """The data file did not load, or two files that do not pair (both of
    one family)."""


class AddressError(GazetError, ValueError):
    """The address is not an IPv4 or IPv6 address."""


class FamilyError(AddressError):
    """The address is one, but the database holds no data of its family: an
    IPv6 address without a gazet6.dat, or an IPv4 one (an IPv4-mapped IPv6
    address too) without a gazet.dat."""
