#!/usr/bin/python3
"""End to end under wine: the Windows programs against the Linux build.

    windows_e2e.py GROUP --windows-build DIR --linux-build DIR --real-db FILE --wine RUNNER

GROUP is Tool (gazet.exe's files, console bytes and exit statuses), Library
(rarudideza.dll in a Win32 host) or Files (the built PE files). The Linux
build is the reference: its tool writes the files and its library gives the
answers that the Windows programs must match.
"""
import argparse
import ctypes
import itertools
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests
GBK = "gbk"
# Where the gazet.dat header fields these tests touch lie (the same numbers
# as GazetHeader's k*At in gazetfmt/gazet_format.h).
HEADER_SIZE = 57
CHECKSUM_AT = 0
VERSION_AT = 4  # also where the checksummed bytes begin
BUILD_TIME_AT = 5
PACKED_FLAG_AT = 28
# The header's checksum and build time differ with the minute of the run.
TIME_FIELDS = [(CHECKSUM_AT, CHECKSUM_AT + 4), (BUILD_TIME_AT, BUILD_TIME_AT + 4)]
# The same two fields of gazet6.dat (Gazet6Header in gazetfmt/gazet6_format.h).
TIME_FIELDS6 = [(0, 4), (10, 14)]


def gbk(text):
    return text.encode(GBK)


def masked(data, fields):
    data = bytearray(data)
    for begin, end in fields:
        data[begin:end] = b"\0" * (end - begin)
    return bytes(data)


def wine_path(path):
    """The path a Windows program under wine sees for a Linux path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


_desktops = itertools.count()


def run_windows(argv, cwd=None, display=False):
    command = [ARGS.wine] + argv
    if display:
        # A desktop of its own, made by this very run on its X display: the
        # session's default desktop may have been made by an earlier program
        # without a display, and windows shown there are never drawn.
        desktop = "/desktop=gazet%d_%d,640x480" % (os.getpid(), next(_desktops))
        command = ["xvfb-run", "-a", ARGS.wine, "explorer", desktop] + argv
    r = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return r.returncode, r.stdout


def run_linux(argv, cwd=None):
    env = dict(os.environ, LC_ALL="zh_CN.GBK")
    env.pop("LANGUAGE", None)
    r = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return r.returncode, r.stdout


def windows_tool():
    return os.path.join(ARGS.windows_build, "tool", "gazet.exe")


def windows_dll():
    return os.path.join(ARGS.windows_build, "library", "rarudideza.dll")


def real_ipdb():
    """The 2026 edition in the ipdb format, beside the real QQwry database."""
    return os.path.join(os.path.dirname(os.path.abspath(ARGS.real_db)), "qqwry.ipdb")


def linux_tool():
    return os.path.join(ARGS.linux_build, "tool", "gazet")


def make_qqwry(*args):
    tool = os.path.join(ARGS.linux_build, "bench", "make_qqwry_tool")
    subprocess.run([tool] + [str(a) for a in args], check=True, stdout=subprocess.DEVNULL)


class Workspace(unittest.TestCase):
    """A temporary folder per test case, with the inputs made once per class."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="gazet-win-")
        cls.fixture = os.path.join(cls.root, "fixture.dat")
        make_qqwry("synthetic", 3000, 700, cls.fixture, 7)
        # A cut of the real database small enough for gbwry.dat's 65,535 texts.
        cls.cut = os.path.join(cls.root, "cut.dat")
        if os.path.exists(ARGS.real_db):
            make_qqwry("first", 20000, ARGS.real_db, cls.cut)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.root, self.id().rsplit(".", 1)[-1], name)
        os.makedirs(path, exist_ok=True)
        return path

    def inputs(self):
        found = [("fixture", self.fixture)]
        if os.path.exists(ARGS.real_db):
            found += [("real", ARGS.real_db)]
        return found


class Tool(Workspace):
    def convert_both(self, name, source, options, output):
        """Runs both tools on `source`; returns both outputs' bytes and console lines."""
        w, l = self.folder(name + "-w"), self.folder(name + "-l")
        wrc, wout = run_windows([windows_tool(), "-i", source, "-o", output] + options, cwd=w)
        lrc, lout = run_linux([linux_tool(), "-i", source, "-o", output] + options, cwd=l)
        self.assertEqual((wrc, lrc), (0, 0), (name, wout, lout))
        with open(os.path.join(w, output), "rb") as f:
            wbytes = f.read()
        with open(os.path.join(l, output), "rb") as f:
            lbytes = f.read()
        return wbytes, lbytes, wout, lout

    def test_files_are_the_linux_tools_bytes(self):
        cases = [("plain", [], "gazet.dat", TIME_FIELDS),
                 ("packed", ["-l"], "gazet.dat", TIME_FIELDS),
                 ("listing", ["-t"], "ipdata.txt", []),
                 ("discard", ["-t", "-d", gbk("北京市")], "ipdata.txt", [])]
        for label, source in self.inputs():
            for mode, options, output, fields in cases:
                with self.subTest(input=label, mode=mode):
                    wbytes, lbytes, _, _ = self.convert_both(label + mode, source, options, output)
                    self.assertGreater(len(wbytes), 57)
                    self.assertEqual(masked(wbytes, fields), masked(lbytes, fields))
        if os.path.exists(self.cut):
            wbytes, lbytes, wout, lout = self.convert_both("gbwry", self.cut, ["-g"], "gbwry.dat")
            self.assertEqual(wbytes, lbytes)

    def test_ipdb_files_are_the_linux_tools_bytes(self):
        """The 2026 edition in the ipdb format, as the Linux tool converts it."""
        ipdb = real_ipdb()
        if not os.path.exists(ipdb):
            self.skipTest("no real ipdb edition")
        cases = [("plain", [], "gazet.dat", TIME_FIELDS),
                 ("packed", ["-l"], "gazet.dat", TIME_FIELDS),
                 ("listing", ["-t"], "ipdata.txt", []),
                 ("ipv6 plain", ["-6"], "gazet6.dat", TIME_FIELDS6),
                 ("ipv6 packed", ["-6", "-l"], "gazet6.dat", TIME_FIELDS6),
                 ("ipv6 listing", ["-6", "-t"], "ipdata6.txt", [])]
        for mode, options, output, fields in cases:
            with self.subTest(mode=mode):
                wbytes, lbytes, wout, lout = self.convert_both("ipdb" + mode, ipdb, options, output)
                self.assertGreater(len(wbytes), 57)
                self.assertEqual(masked(wbytes, fields), masked(lbytes, fields))
                timing = gbk("转换消耗")
                strip = lambda out: [x for x in out.replace(b"\r\n", b"\n").split(b"\n")
                                     if not x.startswith(timing)]
                self.assertEqual(strip(wout), strip(lout))

    def test_ipdb_characters_convert_alike(self):
        """Every character of the real ipdb's places has the same GBK form
        (or "?") through WideCharToMultiByte as through iconv."""
        ipdb = real_ipdb()
        if not os.path.exists(ipdb):
            self.skipTest("no real ipdb edition")
        rc, windows = run_windows([os.path.join(ARGS.windows_build, "tests", "ipdb_characters.exe"), ipdb])
        self.assertEqual(rc, 0)
        rc, linux = run_linux([os.path.join(ARGS.linux_build, "tests", "ipdb_characters"), ipdb])
        self.assertEqual(rc, 0)
        windows_lines = windows.replace(b"\r\n", b"\n").split(b"\n")
        linux_lines = linux.split(b"\n")
        # The IPv4 data alone has 3,876 distinct characters beyond ASCII.
        self.assertGreaterEqual(len(linux_lines), 3876)
        differ = [(w, l) for w, l in zip(windows_lines, linux_lines) if w != l]
        self.assertEqual(differ[:10], [])
        self.assertEqual(len(windows_lines), len(linux_lines))

    def test_console_bytes_and_exit_statuses_match(self):
        # GBK texts; Windows writes its console lines with CR LF.
        def same_console(wout, lout):
            lines_w = wout.replace(b"\r\n", b"\n").split(b"\n")
            lines_l = lout.split(b"\n")
            # The timing line's seconds differ from run to run.
            timing = gbk("转换消耗")
            strip = lambda lines: [b"TIMING" if x.startswith(timing) else x for x in lines]
            self.assertEqual(strip(lines_w), strip(lines_l))
            self.assertNotIn(b"\n", wout.replace(b"\r\n", b""))

        w, l = self.folder("w"), self.folder("l")
        cases = [
            ("missing input", ["-i", "no-such.dat"], 255),
            ("damaged input", ["-i", self.fixture + ".cut"], 255),
            ("help", ["-h"], 0),
            ("version", ["-v"], 0),
            ("rejected option", ["--no-such-option"], 1),
            ("conversion", ["-i", self.fixture, "-o", "out.dat"], 0),
            ("gbwry refusal", ["-g", "-i", ARGS.real_db, "-o", "g.dat"], 1),
            ("output is the input", ["-i", "in.dat", "-o", "in.dat"], 1),
            ("output is the input by another name", ["-i", "in.dat", "-o", "link.dat"], 1),
        ]
        for folder in (w, l):
            shutil.copy(self.fixture, os.path.join(folder, "in.dat"))
            os.link(os.path.join(folder, "in.dat"), os.path.join(folder, "link.dat"))
        with open(self.fixture, "rb") as f:
            with open(self.fixture + ".cut", "wb") as cut:
                cut.write(f.read()[:100])
        for name, options, status in cases:
            if name == "gbwry refusal" and not os.path.exists(ARGS.real_db):
                continue
            with self.subTest(case=name):
                wrc, wout = run_windows([windows_tool()] + options, cwd=w)
                lrc, lout = run_linux([linux_tool()] + options, cwd=l)
                self.assertEqual(wrc, status, wout)
                self.assertEqual(lrc, status, lout)
                lout = lout.replace(b"librarudideza.so", b"rarudideza.dll")
                same_console(wout, lout)
        with open(self.fixture, "rb") as f:
            with open(os.path.join(w, "in.dat"), "rb") as kept:
                self.assertEqual(kept.read(), f.read())
        # The messages are the GBK texts themselves.
        _, wout = run_windows([windows_tool(), "-i", "no-such.dat"], cwd=w)
        self.assertEqual(wout, b"gazet 0.2.2c\r\n" + gbk("无法打开") + b"no-such.dat\r\n")

    def test_device_output_is_written_through(self):
        w = self.folder("w")
        rc, out = run_windows([windows_tool(), "-i", self.fixture, "-o", "NUL"], cwd=w)
        self.assertEqual(rc, 0, out)
        self.assertEqual(os.listdir(w), [])

    def test_other_device_names_are_refused_before_anything_is_written(self):
        w = self.folder("w")
        for name in ["COM1", "aux.dat", "sub\\LPT1.txt", "prn"]:
            with self.subTest(name=name):
                rc, out = run_windows([windows_tool(), "-i", self.fixture, "-o", name], cwd=w)
                self.assertEqual(rc, 1, out)
                self.assertEqual(out, b"gazet 0.2.2c\r\n" + name.encode() + gbk("是设备名,未生成文件") + b"\r\n")
        self.assertEqual(os.listdir(w), [])

    def test_paths_longer_than_max_path_are_written(self):
        """A relative and an absolute \\\\?\\ path of more than 260 characters."""
        w = self.folder("w")
        deep = os.path.join(w, *[c * 50 for c in "abcdef"])
        os.makedirs(deep)
        relative = "\\".join(c * 50 for c in "abcdef") + "\\" + "g" * 40 + ".txt"
        wbytes, lbytes, _, _ = self.convert_both("ref", self.fixture, ["-t"], "ipdata.txt")
        for output in [relative, "\\\\?\\" + wine_path(w) + "\\" + relative]:
            with self.subTest(length=len(output)):
                self.assertGreater(len(output), 300)
                rc, out = run_windows([windows_tool(), "-i", self.fixture, "-t", "-o", output], cwd=w)
                self.assertEqual(rc, 0, out)
                written = os.path.join(deep, "g" * 40 + ".txt")
                with open(written, "rb") as f:
                    self.assertEqual(f.read(), wbytes)
                os.remove(written)
        self.assertEqual(os.listdir(deep), [])

    def test_ctrl_c_removes_the_temporary_file(self):
        """Ctrl-C (wine turns SIGINT into the console's event) while the
        listing is written: the temporary file goes, the old listing stays."""
        folder = self.folder("w")
        source = os.path.join(folder, "big.dat")
        make_qqwry("synthetic", 400000, 2000, source, 5)
        listing = os.path.join(folder, "ipdata.txt")
        caught = False
        for _ in range(10):
            with open(listing, "wb") as f:
                f.write(b"old")
            p = subprocess.Popen([ARGS.wine, windows_tool(), "-i", "big.dat", "-t"], cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            temporary = None
            while p.poll() is None and temporary is None:
                names = [n for n in os.listdir(folder) if n.startswith(".ipdata.txt.tmp-")]
                temporary = names[0] if names else None
            if temporary is not None:
                os.kill(p.pid, signal.SIGSTOP)  # held while it writes
                caught = os.path.exists(os.path.join(folder, temporary))
                if caught:
                    os.kill(p.pid, signal.SIGINT)
                os.kill(p.pid, signal.SIGCONT)
            p.wait(timeout=120)
            if caught:
                break
        self.assertTrue(caught, "the listing was always written before the tool was held")
        self.assertEqual(sorted(os.listdir(folder)), ["big.dat", "ipdata.txt"])
        with open(listing, "rb") as f:
            self.assertEqual(f.read(), b"old")

    def test_library_is_written_next_to_the_executable(self):
        tool_dir, work = self.folder("tool"), self.folder("work")
        tool = os.path.join(tool_dir, "gazet.exe")
        shutil.copy(windows_tool(), tool)
        target = os.path.join(tool_dir, "rarudideza.dll")
        with open(target, "wb") as f:
            f.write(b"an older, longer library file" * 1000)
        with open(windows_dll(), "rb") as f:
            dll = f.read()
        rc, out = run_windows([tool, "-f", "-o", "elsewhere.dll"], cwd=work)
        self.assertEqual(rc, 0, out)
        self.assertEqual(out, b"gazet 0.2.2c\r\n" + gbk("成功生成了rarudideza.dll  共%dKB" % (len(dll) // 1024)) + b"\r\n")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), dll)
        self.assertEqual(os.listdir(work), [])
        self.assertEqual(sorted(os.listdir(tool_dir)), ["gazet.exe", "rarudideza.dll"])

        # A running host has the library loaded: it cannot be replaced, the
        # message asks to close such programs, and the file stays whole.
        shutil.copy(os.path.join(ARGS.windows_build, "library", "gazet-lookup.exe"), tool_dir)
        rc, out = run_windows([tool, "-i", self.fixture, "-o", os.path.join(tool_dir, "gazet.dat")], cwd=work)
        self.assertEqual(rc, 0, out)
        host = subprocess.Popen([ARGS.wine, os.path.join(tool_dir, "gazet-lookup.exe")], cwd=work,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            host.stdin.write(b"1.2.3.4\n")
            host.stdin.flush()
            self.assertTrue(host.stdout.readline().startswith(b"1.2.3.4\t"))  # loaded and answering
            with open(target, "r+b") as f:
                f.write(b"MZ marked")
            rc, out = run_windows([tool, "-f"], cwd=work)
            self.assertEqual(rc, 1, out)
            plea = gbk("生成rarudideza.dll时出现错误,请关闭正在调用rarudideza.dll的程序. (")
            self.assertTrue(out.startswith(b"gazet 0.2.2c\r\n" + plea), out)
            self.assertTrue(out.endswith(b")\r\n") and out.count(b"\r\n") == 2, out)  # and the reason
        finally:
            host.stdin.close()
            host.wait(timeout=60)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"MZ marked" + dll[len(b"MZ marked"):])
        os.remove(os.path.join(tool_dir, "gazet-lookup.exe"))
        os.remove(os.path.join(tool_dir, "gazet.dat"))

        # A folder that cannot take the file: the message, and nothing left behind.
        os.remove(target)
        os.mkdir(target)
        rc, out = run_windows([tool, "-f"], cwd=work)
        self.assertEqual(rc, 1, out)
        self.assertIn(gbk("rarudideza.dll"), out)
        self.assertEqual(sorted(os.listdir(tool_dir)), ["gazet.exe", "rarudideza.dll"])


class LinuxLibrary:
    """The Linux build's librarudideza.so, the reference answers."""

    def __init__(self):
        class Result(ctypes.Structure):
            _fields_ = [("country", ctypes.c_char_p), ("area", ctypes.c_char_p)]

        lib = ctypes.CDLL(os.path.join(ARGS.linux_build, "library", "librarudideza.so"))
        lib.ReloadFrom.argtypes, lib.ReloadFrom.restype = [ctypes.c_char_p], ctypes.c_bool
        lib._GetAddress.argtypes = [ctypes.c_char_p]
        lib._GetAddress.restype = ctypes.POINTER(Result)
        lib.IPCount.restype = ctypes.c_uint32
        lib.DateTime.restype = ctypes.c_char_p
        self.lib = lib

    def answers(self, data_file, addresses):
        assert self.lib.ReloadFrom(data_file.encode())
        lines = [b"%d" % self.lib.IPCount(), self.lib.DateTime()]
        for a in addresses:
            r = self.lib._GetAddress(a).contents
            lines.append((r.country or b"") + b"\t" + (r.area or b""))
        return b"\n".join(lines) + b"\n"


GAZET_NO_FAMILY = 10
MAPPED_LAST = 0xFFFFFFFFFFFF  # ::ffff:255.255.255.255


class Answer6(ctypes.Structure):
    _fields_ = [("country", ctypes.c_void_p), ("country_length", ctypes.c_size_t),
                ("area", ctypes.c_void_p), ("area_length", ctypes.c_size_t),
                ("first", ctypes.c_uint8 * 16), ("last", ctypes.c_uint8 * 16)]


class Info(ctypes.Structure):
    _fields_ = [("record_count", ctypes.c_uint32), ("built", ctypes.c_char_p), ("packed", ctypes.c_uint32),
                ("edition_country", ctypes.c_void_p), ("edition_country_length", ctypes.c_size_t),
                ("edition_area", ctypes.c_void_p), ("edition_area_length", ctypes.c_size_t)]


class LinuxHandle6:
    """A handle of the Linux build's librarudideza.so on gazet6.dat (joined
    with a gazet.dat, if given): the reference of dll_host's answers6."""

    def __init__(self, data6, data4=None):
        lib = ctypes.CDLL(os.path.join(ARGS.linux_build, "library", "librarudideza.so"))
        handle = ctypes.POINTER(ctypes.c_void_p)
        lib.gazet_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(handle)]
        lib.gazet_combine.argtypes = [handle, handle, ctypes.POINTER(handle)]
        lib.gazet_families.argtypes, lib.gazet_families.restype = [handle], ctypes.c_uint
        lib.gazet_get_info6.argtypes = [handle, ctypes.POINTER(Info)]
        lib.gazet_lookup6.argtypes = [handle, ctypes.c_char_p, ctypes.POINTER(Answer6)]
        lib.gazet_lookup_text6.argtypes = [handle, ctypes.c_char_p, ctypes.POINTER(Answer6)]
        lib.gazet_close.argtypes = [handle]
        self.lib, self.lines = lib, []
        db = handle()
        status = lib.gazet_open(data6.encode(), ctypes.byref(db))
        self.lines.append(b"open %d" % status)
        assert status == 0, status
        if data4 is not None:
            v4, both = handle(), handle()
            opened = lib.gazet_open(data4.encode(), ctypes.byref(v4))
            self.lines.append(b"combine %d %d" % (opened, lib.gazet_combine(db, v4, ctypes.byref(both))))
            db = both
        self.db = db
        info = Info()
        status = lib.gazet_get_info6(db, ctypes.byref(info))
        self.lines.append(b"families %d" % lib.gazet_families(db))
        self.lines.append(b"info6 %d %d %s %d %s\t%s" % (
            status, info.record_count, info.built, info.packed,
            ctypes.string_at(info.edition_country, info.edition_country_length),
            ctypes.string_at(info.edition_area, info.edition_area_length)))

    def intervals(self):
        """Every interval of one answer: a walk from :: through the bounds
        (over ::ffff:0:0/96 where the handle holds no IPv4 data)."""
        at = 0
        while True:
            a = Answer6()
            status = self.lib.gazet_lookup6(self.db, at.to_bytes(16, "big"), ctypes.byref(a))
            if status == GAZET_NO_FAMILY and at >> 32 == 0xFFFF:
                at = MAPPED_LAST + 1
                continue
            assert status == 0, (status, hex(at))
            first, last = int.from_bytes(bytes(a.first), "big"), int.from_bytes(bytes(a.last), "big")
            yield first, last
            if last == (1 << 128) - 1:
                return
            at = last + 1

    def answer_line(self, text):
        a = Answer6()
        status = self.lib.gazet_lookup_text6(self.db, text, ctypes.byref(a))
        if status != 0:
            return b"%d" % status
        return b"0\t%s\t%s\t%s\t%s" % (ctypes.string_at(a.country, a.country_length),
                                          ctypes.string_at(a.area, a.area_length),
                                          bytes(a.first).hex().encode(), bytes(a.last).hex().encode())

    def close(self):
        self.lib.gazet_close(self.db)


def address_texts(value, forms):
    """Texts of a 128-bit address: the RFC 5952 form and the full form."""
    import ipaddress
    a = ipaddress.IPv6Address(value)
    texts = [a.compressed.encode()]
    if forms:
        texts.append(a.exploded.upper().encode())
    return texts


class Library(Workspace):
    def host_folder(self, name, data=None):
        folder = self.folder(name)
        shutil.copy(os.path.join(ARGS.windows_build, "tests", "windows", "dll_host.exe"), folder)
        shutil.copy(windows_dll(), folder)
        if data is not None:
            with open(os.path.join(folder, "gazet.dat"), "wb") as f:
                f.write(data)
        return folder

    def range_addresses(self, source):
        """Start and end of every range, from the Linux tool's listing."""
        folder = self.folder("listing")
        rc, _ = run_linux([linux_tool(), "-i", source, "-t", "-o", "ip.txt"], cwd=folder)
        self.assertEqual(rc, 0)
        addresses = []
        with open(os.path.join(folder, "ip.txt"), "rb") as f:
            for line in f.read().split(b"\r\n")[1:]:
                if line:
                    start, end = line.split(b"\t")[:2]
                    addresses += [start, end]
        return addresses + [b"0.0.0.0", b"255.255.255.255", b"10.1", b"1.2.3.4.5", b""]

    def assert_same_lines(self, got, expected):
        """Equal, or a short message naming the first line that differs."""
        got_lines, expected_lines = got.split(b"\n"), expected.split(b"\n")
        for number, (g, e) in enumerate(zip(got_lines, expected_lines)):
            if g != e:
                self.fail("line %d: %r, expected %r" % (number + 1, g[:200], e[:200]))
        self.assertEqual(len(got_lines), len(expected_lines))

    def test_every_range_answers_as_the_linux_library(self):
        reference = LinuxLibrary()
        for label, source in self.inputs():
            addresses = self.range_addresses(source)
            address_file = os.path.join(self.folder("addresses"), label + ".txt")
            with open(address_file, "wb") as f:
                f.write(b"".join(a + b"\n" for a in addresses))
            for form, options in [("plain", []), ("packed", ["-l"])]:
                with self.subTest(input=label, form=form):
                    # The Windows tool writes the file, so the packed file it
                    # makes must load in both libraries.
                    made = self.folder(label + form + "-made")
                    rc, out = run_windows([windows_tool(), "-i", source, "-o", "gazet.dat"] + options, cwd=made)
                    self.assertEqual(rc, 0, out)
                    data_file = os.path.join(made, "gazet.dat")
                    with open(data_file, "rb") as f:
                        data = f.read()
                    self.assertEqual(data[PACKED_FLAG_AT] == 1, form == "packed")
                    host = self.host_folder(label + form, data)
                    rc, _ = run_windows([os.path.join(host, "dll_host.exe"), "answers", address_file, "answers.txt"], cwd=host)
                    self.assertEqual(rc, 0)
                    with open(os.path.join(host, "answers.txt"), "rb") as f:
                        got = f.read()
                    expected = reference.answers(data_file, addresses)
                    self.assert_same_lines(got, expected)

    def ipv6_files(self):
        """gazet6.dat, plain and packed, from the real ipdb's IPv6 ranges
        (beside the real database; the Linux tool's gazet -6) or else from
        synthetic ranges."""
        tool = os.path.join(ARGS.linux_build, "bench", "make_gazet6_tool")
        ipdb = real_ipdb()
        if os.environ.get("CI") == "true" and not os.path.exists(ipdb):
            self.fail("real ipdb not fetched (CI=true: needed, not skipped): %s" % ipdb)
        folder = self.folder("gazet6")
        files = []
        for name, options in [("plain", []), ("packed", ["-l"])]:
            path = os.path.join(folder, name + ".dat")
            if os.path.exists(ipdb):
                rc, out = run_linux([linux_tool(), "-6", "-i", ipdb, "-o", path] + options)
                self.assertEqual(rc, 0, out)
            elif name == "plain":
                subprocess.run([tool, "synthetic", "20000", path], check=True, stdout=subprocess.DEVNULL)
            else:
                continue
            files.append((name, path))
        return files

    def test_ipv6_lookups_answer_as_the_linux_library(self):
        """The handle functions of rarudideza.dll on gazet6.dat: every
        interval's first, middle and last address, as a text (RFC 5952 and
        full forms), as 16 bytes and in one batch, alone and joined with a
        gazet.dat (IPv4-mapped addresses from the IPv4 data), answer as the
        Linux library does."""
        v4 = os.path.join(self.folder("v4"), "gazet.dat")
        rc, _ = run_linux([linux_tool(), "-i", self.fixture, "-o", v4])
        self.assertEqual(rc, 0)
        odd = [b"::ffff:1.2.3.4", b"1.2.3.4", b"2001:db8::1%eth0", b"[2001:db8::1]", b"2001:db8::/32", b""]
        files = self.ipv6_files()
        # Every interval of the plain file alone; a sixteenth of them (and
        # every IPv4 interval) from the packed file and from the pair.
        runs = [(files[0], False, 1)] + [(f, False, 16) for f in files[1:]] + [(files[0], True, 16)]
        for (name, data6), pair, every in runs:
            with self.subTest(file=name, pair=pair):
                reference = LinuxHandle6(data6, v4 if pair else None)
                lines = []
                for n, (first, last) in enumerate(reference.intervals()):
                    mapped = first >> 32 == 0xFFFF and last <= MAPPED_LAST
                    if n % every != 0 and not mapped:
                        continue
                    for value in sorted({first, (first + last) // 2, last}):
                        if value >> 32 == 0xFFFF and not pair:
                            continue  # the batch of an IPv6 handle takes no IPv4 address
                        for text in address_texts(value, n % 50 == 0):
                            lines.append((text, value.to_bytes(16, "big").hex().encode()))
                if pair:
                    lines += [(t, (0xFFFF01020304).to_bytes(16, "big").hex().encode()) for t in odd]
                host = self.host_folder("v6-" + name + ("-pair" if pair else ""))
                address_file = os.path.join(host, "addresses6.txt")
                with open(address_file, "wb") as f:
                    f.write(b"".join(t + b"\t" + h + b"\n" for t, h in lines))
                argv = [os.path.join(host, "dll_host.exe"), "answers6", wine_path(data6)]
                if pair:
                    argv.append(wine_path(v4))
                rc, _ = run_windows(argv + [address_file, "answers6.txt"], cwd=host)
                self.assertEqual(rc, 0)
                with open(os.path.join(host, "answers6.txt"), "rb") as f:
                    got = f.read()
                expected = reference.lines + [b"batch 0"] + [reference.answer_line(t) for t, _ in lines]
                reference.close()
                self.assert_same_lines(got, b"\n".join(expected) + b"\n")

    def test_data_file_is_the_one_beside_the_host_not_beside_the_dll(self):
        made = {}
        for name, source in [("host", self.fixture), ("dll", self.cut if os.path.exists(self.cut) else None)]:
            folder = self.folder(name)
            if source is not None:
                rc, out = run_windows([windows_tool(), "-i", source, "-o", "gazet.dat"], cwd=folder)
                self.assertEqual(rc, 0, out)
            made[name] = folder
        shutil.copy(os.path.join(ARGS.windows_build, "tests", "windows", "dll_host.exe"), made["host"])
        shutil.copy(windows_dll(), made["dll"])
        addresses = os.path.join(made["host"], "addresses.txt")
        with open(addresses, "wb") as f:
            f.write(b"1.2.3.4\n")
        host = made["host"]
        rc, _ = run_windows([os.path.join(host, "dll_host.exe"), "answers", addresses, "answers.txt",
                             wine_path(os.path.join(made["dll"], "rarudideza.dll"))], cwd=host)
        self.assertEqual(rc, 0)
        with open(os.path.join(host, "answers.txt"), "rb") as f:
            got = f.read()
        expected = LinuxLibrary().answers(os.path.join(host, "gazet.dat"), [b"1.2.3.4"])
        self.assertEqual(got, expected)

    def test_lookup_host_verifies_and_answers_through_the_dll(self):
        """gazet-lookup.exe reaches the DLL by name, as a third-party host does."""
        linux_lookup = os.path.join(ARGS.linux_build, "lookup", "gazet-lookup")
        for label, source in self.inputs():
            with self.subTest(input=label):
                host = self.host_folder(label)
                shutil.copy(os.path.join(ARGS.windows_build, "library", "gazet-lookup.exe"), host)
                rc, out = run_windows([windows_tool(), "-i", source, "-o", "gazet.dat", "-l"], cwd=host)
                self.assertEqual(rc, 0, out)
                lookup = os.path.join(host, "gazet-lookup.exe")
                data = os.path.join(host, "gazet.dat")
                runs = [["--verify", source], ["--info"], ["--range", "1.2.3.4", "202.96.0.1", "255.255.255.255"],
                        ["--format", "json", "8.8.8.8"], ["no-address"], ["::ffff:1.2.3.4", "2001:db8::1"]]
                # IPv6 from a gazet6.dat beside gazet.dat, the default the DLL's host finds.
                subprocess.run([os.path.join(ARGS.linux_build, "bench", "make_gazet6_tool"), "synthetic", "2000",
                                os.path.join(host, "gazet6.dat")], check=True, stdout=subprocess.DEVNULL)
                runs += [["--info"], ["--range", "::ffff:1.2.3.4", "::1", "4000::1", "[::1]", "fe80::1%1"],
                         ["--format", "json", "8000::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"]]
                for options in runs:
                    wrc, wout = run_windows([lookup, "--data", data] + options, cwd=host)
                    lrc, lout = run_linux([linux_lookup, "--data", data] + options, cwd=host)
                    self.assertEqual(wrc, lrc, (options, wout[:300], lout[:300]))
                    self.assertEqual(wout.replace(b"\r\n", b"\n"), lout, options)
                # Without --data: gazet.dat beside the program.
                wrc, wout = run_windows([lookup, "202.96.0.1"], cwd=self.folder("elsewhere"))
                lrc, lout = run_linux([linux_lookup, "--data", data, "202.96.0.1"], cwd=host)
                self.assertEqual((wrc, wout.replace(b"\r\n", b"\n")), (lrc, lout))

    def test_lookup_host_ends_quietly_on_a_closed_pipe_and_refuses_unreadable_input(self):
        """A reader that closes the pipe (| head -1) ends the run without a
        message, with the status a shell gives SIGPIPE's end on Linux; an
        input that cannot be read has a status of its own."""
        host = self.host_folder("pipe")
        shutil.copy(os.path.join(ARGS.windows_build, "library", "gazet-lookup.exe"), host)
        rc, out = run_windows([windows_tool(), "-i", self.fixture, "-o", "gazet.dat"], cwd=host)
        self.assertEqual(rc, 0, out)
        lookup = [ARGS.wine, os.path.join(host, "gazet-lookup.exe")]
        lines = os.path.join(host, "lines.txt")
        with open(lines, "wb") as f:
            f.write(b"1.2.3.4\n" * 200000)  # far more answers than a pipe holds
        with open(lines, "rb") as stdin:
            run = subprocess.Popen(lookup, cwd=host, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            first = run.stdout.readline()
            run.stdout.close()
            err = run.stderr.read()
            run.wait(timeout=600)
        self.assertTrue(first.startswith(b"1.2.3.4\t"), first)
        self.assertEqual((run.returncode, err), (141, b""))

        folder = os.open(host, os.O_RDONLY)
        try:
            r = subprocess.run(lookup, cwd=host, stdin=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=600)
        finally:
            os.close(folder)
        self.assertEqual((r.returncode, r.stdout), (6, b""), r.stderr)
        self.assertTrue(r.stderr.startswith(gbk("读入标准输入失败: ")), r.stderr)

    def test_load_failures_raise_the_message_box_and_answer_not_loaded(self):
        if shutil.which("xvfb-run") is None:
            self.skipTest("no xvfb-run")
        folder = self.folder("made")
        rc, _ = run_windows([windows_tool(), "-i", self.fixture, "-o", "gazet.dat"], cwd=folder)
        self.assertEqual(rc, 0)
        with open(os.path.join(folder, "gazet.dat"), "rb") as f:
            good = bytearray(f.read())
        record_byte = HEADER_SIZE + 3
        damaged = bytearray(good)
        damaged[record_byte] ^= 0x40
        bad_version = bytearray(good)
        bad_version[VERSION_AT] = 2
        bad_version[CHECKSUM_AT:CHECKSUM_AT + 4] = struct.pack(
            "<I", __import__("zlib").crc32(bytes(bad_version[VERSION_AT:])))
        not_loaded = [b"0", gbk("未能装载gazet.dat"), gbk("未能装载gazet.dat") + b"\t"]
        cases = [
            ("missing", None, lambda host: wine_path(os.path.join(host, "gazet.dat")).encode(), gbk("无法打开文件")),
            ("short", bytes(good[:HEADER_SIZE - 1]), lambda host: gbk("Gazet.dat文件已损坏,请重新下载."), None),
            ("damaged", bytes(damaged), lambda host: gbk("Gazet.dat文件已损坏,请重新下载."), None),
            ("version", bytes(bad_version), lambda host: gbk("gazet.dat格式版本与本程序不附."), None),
        ]
        for name, data, text, caption in cases:
            with self.subTest(case=name):
                host = self.host_folder(name, data)
                rc, _ = run_windows([os.path.join(host, "dll_host.exe"), "box", "box.txt"], cwd=host, display=True)
                self.assertEqual(rc, 0)
                with open(os.path.join(host, "box.txt"), "rb") as f:
                    seen = f.read().split(b"\n")
                self.assertEqual(seen[0], b"box")
                if caption is None:
                    # No caption of ours: the system's default.
                    self.assertNotIn(seen[1], [b"", gbk("无法打开文件"), gbk("无法读入文件")])
                else:
                    self.assertEqual(seen[1], caption)
                self.assertEqual(seen[2], text(host))
                self.assertEqual(seen[3:6], not_loaded)


class Files(unittest.TestCase):
    def pe(self, path):
        import pefile
        return pefile.PE(path)

    def version_strings(self, pe):
        strings = {}
        for info in pe.FileInfo:
            for entry in info:
                for table in getattr(entry, "StringTable", []):
                    strings[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
                for var in getattr(entry, "Var", []):
                    strings["Translation"] = var.entry[b"Translation"]
        return strings

    def resources(self, pe):
        found = []
        for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for name in kind.directory.entries:
                for lang in name.directory.entries:
                    found.append((kind.id, name.id, lang.id, lang.data.struct))
        return found

    def test_dll_exports_imports_and_version(self):
        pe = self.pe(windows_dll())
        self.assertEqual(pe.FILE_HEADER.Machine, 0x14C)  # i386
        self.assertTrue(pe.is_dll())
        self.assertEqual(pe.DIRECTORY_ENTRY_EXPORT.name, b"rarudideza.dll")
        classic = [b"_GetAddress", b"GetAddressInt", b"IPCount", b"DateTime", b"Reload", b"ReloadFrom"]
        handle = [b"gazet_open", b"gazet_open_bytes", b"gazet_close", b"gazet_lookup", b"gazet_lookup_text",
                  b"gazet_lookup_many", b"gazet_get_info", b"gazet_status_text", b"gazet_status_text_gbk",
                  b"gazet_version", b"gazet_lookup_with", b"gazet_lookup_many_with"]
        ipv6 = [b"gazet_combine", b"gazet_families", b"gazet_get_info6", b"gazet_lookup6", b"gazet_lookup6_many",
                b"gazet_lookup_text6"]
        self.assertEqual(sorted(e.name for e in pe.DIRECTORY_ENTRY_EXPORT.symbols), sorted(classic + handle + ipv6))
        # cdecl: each name is that of the function, undecorated.
        self.assertTrue(all(e.forwarder is None for e in pe.DIRECTORY_ENTRY_EXPORT.symbols))
        self.assertEqual(sorted(e.dll.decode().upper() for e in pe.DIRECTORY_ENTRY_IMPORT),
                         ["KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"])
        self.assertEqual(self.version_strings(pe), {
            "080404b0": {
                "Comments": "用于从gazet.dat文件中检索IP数据", "FileDescription": "动态链接库",
                "FileVersion": "0.2.2c", "InternalName": "rarudideza",
                "LegalCopyright": "Copyright (C) gazet 的开发者", "OriginalFilename": "dedivodu.dll",
                "ProductName": "gazet.dat检索器", "ProductVersion": "PreView 0.2.2c"},
            "Translation": "0x0804 0x04b0"})
        fixed = pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00000002, 0x00020003))
        self.assertEqual([(k, n, l) for k, n, l, _ in self.resources(pe)], [(16, 1, 2052)])

    def test_lookup_host_imports_no_library_at_load_time(self):
        # It loads rarudideza.dll by name at run time, as third-party hosts do.
        pe = self.pe(os.path.join(ARGS.windows_build, "library", "gazet-lookup.exe"))
        imports = {e.dll.decode().upper() for e in pe.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imports <= {"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"}, imports)

    def test_exe_imports_version_and_the_library_resource(self):
        pe = self.pe(windows_tool())
        self.assertEqual(pe.FILE_HEADER.Machine, 0x14C)
        self.assertEqual(pe.OPTIONAL_HEADER.Subsystem, 3)  # console
        imports = {e.dll.decode().upper() for e in pe.DIRECTORY_ENTRY_IMPORT}
        system = {"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL", "ADVAPI32.DLL"}
        self.assertTrue(imports <= system, imports)
        self.assertEqual(self.version_strings(pe), {
            "080404b0": {
                "Comments": "用于生成/检索IP数据文件gazet.dat.", "FileDescription": "Win32控制台程序",
                "FileVersion": "0.2.2c", "InternalName": "Gazet",
                "LegalCopyright": "Copyright (C) gazet 的开发者", "OriginalFilename": "Gazet.exe",
                "ProductName": "gazet.dat生成器", "ProductVersion": "PreView 0.2.2c"},
            "Translation": "0x0804 0x04b0"})
        library = [s for k, n, l, s in self.resources(pe) if (k, n, l) == (200, 192, 2052)]
        self.assertEqual(len(library), 1)
        with open(windows_dll(), "rb") as f:
            dll = f.read()
        self.assertEqual(pe.get_data(library[0].OffsetToData, library[0].Size), dll)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=["Tool", "Library", "Files"])
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--real-db", required=True)
    parser.add_argument("--wine", required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.path.exists(linux_tool()):
        print("no Linux build in %s to compare with: scripts/build.sh release" % ARGS.linux_build)
        sys.exit(SKIPPED)
    # In CI the cases of the real database must run, not drop out quietly
    # (as the C++ tests' GAZET_MISSING_NEED).
    for real in (ARGS.real_db, real_ipdb()):
        if os.environ.get("CI") == "true" and not os.path.exists(real):
            print("real database not fetched (CI=true: needed, not skipped): %s" % real)
            sys.exit(1)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[ARGS.group])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
