# Type stubs of the Python module dla.
import os
from types import SimpleNamespace
from typing import Any, Sequence, TypedDict

import numpy as np
import numpy.typing as npt

__version__: str

class Aggregate:
    @property
    def positions(self) -> npt.NDArray[np.int32] | npt.NDArray[np.float64]: ...
    @property
    def dim(self) -> int: ...
    @property
    def radius(self) -> float | None: ...
    @property
    def updates(self) -> int | None: ...
    @property
    def parameters(self) -> dict[str, Any] | None: ...
    def __len__(self) -> int: ...

# One warning of an estimate, as dimension.json writes it: a short code
# ("short-fit", "low-r2", ...) and the sentence that explains it.
class _Warning(TypedDict):
    code: str
    text: str

class Estimate(SimpleNamespace):
    method: str
    dimension: float
    stderr: float
    ci95: tuple[float, float]
    range: tuple[float, float]
    points: int
    r2: float
    window_uncertainty: float
    centres: int | None  # correlation, sandbox, dq: the centres counted about
    sampling_error: float | None  # when the centres were a random sample of the points
    warnings: list[_Warning]
    q: float  # the order, for a generalised dimension ("dq") only

class Report(list[Estimate]):
    input: str
    dim: int
    particles: int | None
    skipped: list[tuple[str, str]]
    json: str
    lacunarity: dict[str, object]  # when "lacunarity" was asked for

_Points = Aggregate | npt.ArrayLike

def grow(particles: int = ..., seed: int = ..., stick: float = ..., dim: int = ...,
         space: str | None = ..., walk: str | None = ...,
         release: str | None = ...) -> Aggregate: ...
def read(path: str | os.PathLike[str]) -> Aggregate | npt.NDArray[np.float64]: ...
def dimension(points: _Points, methods: str | Sequence[str] | None = ...,
              range: tuple[float, float] | str | None = ..., input: str = ...) -> Report: ...
def image(points: _Points, path: str | os.PathLike[str] | None = ..., size: int = ...,
          background: str = ..., axis: str = ...) -> npt.NDArray[np.uint8] | None: ...
def box_count_table(points: _Points) -> npt.NDArray[np.float64]: ...
