"""The build backend (PEP 517) of gazet's wheel: the project's CMake build
makes the package folder (the C extension and the Python files beside it),
and the wheel is that folder zipped with its metadata. Only the standard
library is used, so that pip has nothing to fetch."""

import base64
import glob
import hashlib
import os
import re
import subprocess
import sys
import sysconfig
import zipfile

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP = os.path.dirname(PYTHON_DIR)
NAME = "gazet"
SUMMARY = "IP address to place, from gazet.dat and gazet6.dat"


def _version():
    """The release's three numbers and the build's number, as the Windows
    version resources count them: "0.2.2c" is 0.2.2.3 here, since PEP 440
    would read the letter c as a release candidate."""
    with open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    release = re.search(r"project\(gazet VERSION (\d+\.\d+\.\d+)", text)
    build = re.search(r"set\(GAZET_VERSION_BUILD (\d+)\)", text)
    if release is None or build is None:
        raise RuntimeError("no version in %s/CMakeLists.txt" % TOP)
    return "%s.%s" % (release.group(1), build.group(1))


def _tag():
    """The wheel's tag: this interpreter's, as the extension is built for it."""
    interpreter = "cp%d%d" % sys.version_info[:2]
    abi = interpreter + ("d" if sysconfig.get_config_var("Py_DEBUG") else "")
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return "%s-%s-%s" % (interpreter, abi, platform)


def _dist_info(version, tag):
    """The files of the dist-info folder but RECORD, by name."""
    metadata = ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: >=3.10\n"
                % (NAME, version, SUMMARY))
    wheel = "Wheel-Version: 1.0\nGenerator: gazet_build\nRoot-Is-Purelib: false\nTag: %s\n" % tag
    return {"METADATA": metadata.encode(), "WHEEL": wheel.encode()}


def _build_package(tag):
    """Builds the package folder for this interpreter; answers its path."""
    build = os.path.join(PYTHON_DIR, "build", tag)
    configure = ["cmake", "-S", TOP, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DGAZET_BUILD_TESTS=OFF",
                 "-DGAZET_BUILD_BENCH=OFF", "-DGAZET_PYTHON=" + sys.executable]
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")) and _have("ninja"):
        configure += ["-G", "Ninja"]
    # pip shows what a build printed when it fails; the output goes to stderr.
    subprocess.check_call(configure, stdout=sys.stderr)
    subprocess.check_call(["cmake", "--build", build, "--target", "gazet_python"], stdout=sys.stderr)
    package = os.path.join(build, "python", NAME)
    if not glob.glob(os.path.join(package, "_gazet.*.so")):
        raise RuntimeError("the build made no extension in %s" % package)
    return package


def _have(program):
    return any(os.access(os.path.join(d, program), os.X_OK) for d in os.environ.get("PATH", "").split(os.pathsep))


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = "%s-%s.dist-info" % (NAME, _version())
    os.makedirs(os.path.join(metadata_directory, folder), exist_ok=True)
    for name, data in _dist_info(_version(), _tag()).items():
        with open(os.path.join(metadata_directory, folder, name), "wb") as f:
            f.write(data)
    return folder


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version, tag = _version(), _tag()
    package = _build_package(tag)
    files = {}
    for name in sorted(os.listdir(package)):
        path = os.path.join(package, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files["%s/%s" % (NAME, name)] = f.read()
    dist_info = "%s-%s.dist-info" % (NAME, version)
    for name, data in _dist_info(version, tag).items():
        files["%s/%s" % (dist_info, name)] = data
    record = "".join(_record_line(name, data) for name, data in files.items())
    files[dist_info + "/RECORD"] = (record + dist_info + "/RECORD,,\n").encode()
    wheel = "%s-%s-%s.whl" % (NAME, version, tag)
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)
    return wheel
