"""Grow, read, measure and draw diffusion-limited aggregates.

The DLA toolkit's libraries from Python, with numpy arrays::

    import dla
    a = dla.grow(particles=2000, seed=7)          # the run of `dla grow --seed 7 --particles 2000`
    a.positions                                   # N×2 int32 array, in join order
    c = dla.grow(particles=500, seed=7, space="continuum")  # off the lattice
    c.positions                                   # N×2 float64 array of disk centres
    dla.dimension(a)[0].dimension                 # the radius-of-gyration estimate
    dla.image(a, "aggregate.png")                 # the picture `dla grow` draws

Every value is checked as the `dla` program checks it, and refused with its
message (ValueError). The same seed gives the same positions as `dla grow`,
to the byte.
"""

from __future__ import annotations

import json
import os
from types import SimpleNamespace

import numpy as np

from . import _core
from ._core import Aggregate

__version__ = _core.__version__
__all__ = ["Aggregate", "Estimate", "Report", "grow", "read", "dimension", "image",
           "box_count_table"]


def _text(value) -> str:
    """A value as the command line takes it (floats with their shortest repr)."""
    if isinstance(value, bool):
        raise ValueError(f"expected a number or a word, not {value!r}")
    return repr(value) if isinstance(value, float) else str(value)


def grow(particles: int = 5000, seed: int = 1, stick: float = 1.0, dim: int = 2,
         space: str | None = None, walk: str | None = None,
         release: str | None = None) -> Aggregate:
    """Grows one aggregate as `dla grow` does and returns it.

    The arguments are `dla grow`'s options of the same names (`--particles`,
    `--seed`, `--stick`, `--dim`, `--space`, `--walk`, `--release`) with the
    same defaults and checks; a value `dla grow` refuses raises ValueError with
    its message. The GIL is released while the aggregate grows; Ctrl-C
    (KeyboardInterrupt) stops the run after its current chunk of 4 million
    updates (a few tens of milliseconds).

    With space="continuum" the aggregate grows off the lattice, as `dla grow
    --space continuum` grows it (disks or balls of diameter 1, the same
    positions for the same seed): its positions are an N×dim float64 array of
    centres, its radius the largest centre distance from the seed, its updates
    the walkers' moves, and its parameters run.json's. Off the lattice there is
    no `walk` and no octant release; Ctrl-C stops the run within 16 particles.
    """
    # --option=value, so that a value starting with "-" is read as a value.
    given = {"particles": particles, "seed": seed, "stick": stick, "dim": dim, "space": space,
             "walk": walk, "release": release}
    return _core.grow([f"--{k}={_text(v)}" for k, v in given.items() if v is not None])


def read(path: str | os.PathLike):
    """Reads any file `dla` reads, recognised from its content.

    A positions file (either lattice) or a full-data JSON history gives an
    Aggregate (its radius, updates and parameters are None); an off-lattice
    positions file (`dla grow --space continuum`'s "x,y" or "x,y,z" reals)
    gives one with float64 positions; a box-count table
    gives a float64 array of rows (w, n_occupied). ValueError names what was
    wrong with the file.
    """
    got = _core.read(os.fspath(path))
    if isinstance(got, list):
        return np.array(got, dtype=np.float64).reshape(-1, 2)
    return got


def _aggregate(points) -> Aggregate:
    if isinstance(points, Aggregate):
        return points
    array = np.asarray(points)
    if array.dtype.kind == "f" and not np.all(np.isfinite(array) & (array == np.round(array))):
        raise ValueError("points must be lattice coordinates (integers)")
    if array.dtype.kind not in "iuf":
        raise ValueError("points must be an N×2 or N×3 array of lattice coordinates")
    if array.size and (array.min() < -2**31 or array.max() >= 2**31):
        raise ValueError("points must be lattice coordinates within 32 bits")
    return _core.aggregate_of(array)


class Estimate(SimpleNamespace):
    """One estimate of a dimension report, with dimension.json's fields as
    attributes: method, dimension, stderr, ci95 (low, high), range (low,
    high), points, r2, window_uncertainty, centres (None for methods that
    count about no centres), sampling_error (None unless the centres were a
    random sample), and warnings (a list of {"code": ..., "text": ...}, empty
    when the method raised none); q, the order, for a generalised dimension
    ("dq")."""


class Report(list):
    """The estimates of a dimension report (a list of Estimate, in the order
    the methods were asked for) with the report's other fields: input, dim,
    particles, skipped (a list of (method, reason)), json (the report as
    `dla dimension --json` writes it), and lacunarity ({"region": L, "rows":
    [...]}) when "lacunarity" was asked for."""


def _report(text: str) -> Report:
    record = json.loads(text)
    estimates = []
    for e in record["estimates"]:
        fields = {k: (tuple(v) if isinstance(v, list) and k != "warnings" else v)
                  for k, v in e.items()}
        fields.setdefault("warnings", [])
        estimates.append(Estimate(**fields))
    report = Report(estimates)
    for key, value in record.items():
        if key not in ("estimates", "skipped"):
            setattr(report, key, value)
    report.skipped = [(s["method"], s["reason"]) for s in record["skipped"]]
    report.json = text
    return report


def dimension(points, methods=None, range=None, input: str = "<array>") -> Report:
    """The fractal dimension of an aggregate by every method asked for.

    `points` is an Aggregate or an N×2 / N×3 array of lattice coordinates in
    join order. Of an off-lattice Aggregate the methods that take real
    coordinates are run (gyration, correlation and sandbox when `methods` is
    None; mass-radius and box counting, in particle diameters, when asked for).
    `methods` a method name or a list of them ("gyration",
    "mass-radius", "box-counting"; all three when None), `range` the fitting
    range (low, high) or "LO:HI" in the method's scale unit, as `dla dimension
    --method ... --range ...` takes them. A method that does not apply is
    listed in the report's `skipped` with its reason; when none applies,
    ValueError gives every reason.
    """
    args = []
    if methods is not None:
        for m in [methods] if isinstance(methods, str) else methods:
            args.append(f"--method={_text(m)}")
    if range is not None:
        if not isinstance(range, str):
            low, high = range
            range = f"{_text(float(low))}:{_text(float(high))}"
        args.append(f"--range={range}")
    report = _report(_core.dimension_json(_aggregate(points), args, input))
    if not report and getattr(report, "lacunarity", None) is None:
        reasons = "; ".join(f"{m}: {r}" for m, r in report.skipped)
        raise ValueError(f"no dimension could be estimated ({reasons})")
    return report


def image(points, path: str | os.PathLike | None = None, size: int = 1024,
          background: str = "black", axis: str = "z"):
    """The picture of an aggregate as `dla image` draws it.

    Particles in join order coloured from the seed (dark purple) to the newest
    (yellow), `size` pixels at most on the long side, on a "black" or "white"
    background, the cubic lattice seen along `axis` ("x", "y" or "z"). With a
    path, writes the PNG there (whole or not at all) and returns None; without
    one, returns the picture as a height×width×3 uint8 array (RGB, top row
    first). An off-lattice aggregate is refused (ValueError): `dla grow
    --space continuum` draws those.
    """
    return _core.image(_aggregate(points), None if path is None else os.fspath(path), size,
                       background, axis)


def box_count_table(points) -> np.ndarray:
    """The box-count table of square-lattice points, as `tools box-count`
    writes it: a float64 array of rows (w, n_occupied)."""
    return _core.box_count_table(_aggregate(points))
