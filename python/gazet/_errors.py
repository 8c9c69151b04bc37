"""The exceptions of gazet, raised by its C part."""


class GazetError(Exception):
    """A failure of the library; `status` is its status code."""

    def __init__(self, message: str, status: int) -> None:
        super().__init__(message)
        self.status = status


class LoadError(GazetError, OSError):
    """The data file did not load."""


class AddressError(GazetError, ValueError):
    """The address is not an IPv4 address."""
