# Where the tests find the built programs and the sources (set by CTest).
import os
import pathlib

import pytest


@pytest.fixture
def bin_dir() -> pathlib.Path:
    return pathlib.Path(os.environ["DLA_BIN_DIR"])


@pytest.fixture
def source_dir() -> pathlib.Path:
    return pathlib.Path(os.environ["DLA_SOURCE_DIR"])
