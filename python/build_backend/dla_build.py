"""The build backend of pyproject.toml: `pip install .` builds the Python
module with CMake (only the libraries and the module, nothing else) and packs
it into a wheel. It uses only the standard library, so it needs nothing from
the network; CMake, a C++ compiler, pybind11 and numpy must be there (on
Debian: scripts/install-deps)."""

from __future__ import annotations

import base64
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAME = "dla_toolkit"


def _version() -> str:
    for line in (ROOT / "CMakeLists.txt").read_text().splitlines():
        if line.startswith("project("):
            return line.split("VERSION")[1].split()[0]
    raise RuntimeError("no project version in CMakeLists.txt")


def _tag() -> str:
    impl = f"cp{sys.version_info[0]}{sys.version_info[1]}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{impl}-{impl}-{platform}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def _metadata(directory: pathlib.Path) -> str:
    info = directory / f"{NAME}-{_version()}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(
        f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {_version()}\n"
        "Summary: Grow, read, measure and draw diffusion-limited aggregates\n"
        "License: MIT\nRequires-Dist: numpy\n")
    (info / "WHEEL").write_text(
        f"Wheel-Version: 1.0\nGenerator: dla_build\nRoot-Is-Purelib: false\nTag: {_tag()}\n")
    return info.name


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _metadata(pathlib.Path(metadata_directory))


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    jobs = str(os.cpu_count() or 2)
    with tempfile.TemporaryDirectory() as tmp:
        build, stage = pathlib.Path(tmp) / "build", pathlib.Path(tmp) / "stage"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DDLA_TESTS=OFF", "-DDLA_BENCH=OFF", "-DDLA_SHARED_LIBS=OFF",
                        "-DDLA_PYTHON=ON", f"-DDLA_PYTHON_EXECUTABLE={sys.executable}"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "dla_python_core", "-j", jobs],
                       check=True)
        shutil.copytree(build / "python" / "dla", stage / "dla",
                        ignore=shutil.ignore_patterns("__pycache__"))
        info = _metadata(stage)
        wheel = pathlib.Path(wheel_directory) / f"{NAME}-{_version()}-{_tag()}.whl"
        records = []
        with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as z:
            for path in sorted(p for p in stage.rglob("*") if p.is_file()):
                name = path.relative_to(stage).as_posix()
                data = path.read_bytes()
                digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
                records.append(f"{name},sha256={digest.decode()},{len(data)}")
                z.writestr(name, data)
            records.append(f"{info}/RECORD,,")
            z.writestr(f"{info}/RECORD", "\n".join(records) + "\n")
        return wheel.name
