#!/usr/bin/python3
"""The bounds of the built files' sizes and of the libraries they load.

    size_checks.py FILE...

Each FILE is looked up by its name in BOUNDS. A checked bound fails the
run when a file passes it, and the failure names the bound; a bound that
is not checked yet is reported the same way but never fails (the work
that meets it comes later). Turning a report into a check is setting its
`checked` to True.
"""
import dataclasses
import os
import subprocess
import sys

KB = 1024
MB = 1024 * KB


@dataclasses.dataclass(frozen=True)
class Bound:
    checked: bool
    # The file's size at most, in bytes; None: its size is only shown.
    size: int = None
    # The only libraries it may load: PE imports (upper case) or ELF NEEDED.
    loads: frozenset = None
    # A file carried inside this one as a PE resource (its name, the
    # resource's type and name): it is counted at no more than its own
    # bound, which that file is measured against.
    carries: tuple = None


BOUNDS = {
    "gazet.exe": Bound(checked=True, size=1 * MB, carries=("rarudideza.dll", 200, 192)),
    "rarudideza.dll": Bound(checked=True, size=48 * KB,
                            loads=frozenset({"KERNEL32.DLL", "USER32.DLL", "MSVCRT.DLL", "ADVAPI32.DLL"})),
    "gazet-lookup.exe": Bound(checked=False),
    "librarudideza.so": Bound(checked=True, size=64 * KB, loads=frozenset({"libc.so.6", "libz.so.1"})),
    "gazet": Bound(checked=False),
}


def grouped(number):
    return format(number, ",")


def bound_text(name, bound):
    parts = []
    if bound.size is not None:
        whole = "%d MB" % (bound.size // MB) if bound.size % MB == 0 else "%d KB" % (bound.size // KB)
        parts.append("%s <= %s (%s bytes)" % (name, whole, grouped(bound.size)))
    if bound.loads is not None:
        parts.append("%s loads only %s" % (name, ", ".join(sorted(bound.loads))))
    return "; ".join(parts)


def resource_size(path, kind, name):
    """The size of the PE file's resource `kind`/`name`, None without one."""
    import pefile
    pe = pefile.PE(path)
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return None
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for item in entry.directory.entries:
            if item.id == name:
                return sum(lang.data.struct.Size for lang in item.directory.entries)
    return None


def loaded_libraries(path):
    with open(path, "rb") as f:
        magic = f.read(4)
    if magic == b"\x7fELF":
        out = subprocess.run(["readelf", "-d", "--wide", path], check=True, capture_output=True, text=True).stdout
        return {line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line}
    import pefile
    pe = pefile.PE(path)
    return {entry.dll.decode().upper() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}


def measure(path, bound):
    """What was seen of the file at `path`, and how it passes `bound`."""
    size = os.path.getsize(path)
    seen = ["%s bytes" % grouped(size)]
    problems = []
    counted = size
    if bound.carries is not None:
        inner_name, kind, name = bound.carries
        inner = resource_size(path, kind, name)
        if inner is None:
            problems.append("it carries no resource %d/%d (%s)" % (kind, name, inner_name))
        else:
            at_most = min(inner, BOUNDS[inner_name].size)
            counted = size - inner + at_most
            seen.append("with its %s (%s bytes) counted at %s: %s" % (
                inner_name, grouped(inner), grouped(at_most), grouped(counted)))
    if bound.size is not None and counted > bound.size:
        problems.append("%s bytes over" % grouped(counted - bound.size))
    if bound.loads is not None:
        loads = loaded_libraries(path)
        seen.append("loads " + ", ".join(sorted(loads)))
        if loads - bound.loads:
            problems.append("it loads %s as well" % ", ".join(sorted(loads - bound.loads)))
    return seen, problems


def main(paths):
    failed = False
    for path in paths:
        name = os.path.basename(path)
        bound = BOUNDS[name]
        seen, problems = measure(path, bound)
        print("%s: %s" % (name, ", ".join(seen)))
        if bound.size is None and bound.loads is None:
            continue
        if not problems:
            print("  within the bound: %s" % bound_text(name, bound))
            continue
        verdict = "FAILED" if bound.checked else "REPORT (not checked yet)"
        print("  %s, past the bound %s: %s" % (verdict, bound_text(name, bound), "; ".join(problems)))
        failed = failed or bound.checked
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
