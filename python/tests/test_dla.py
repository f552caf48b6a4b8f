# The Python module against the programs it mirrors: the same runs, files,
# reports, pictures and tables as `dla grow`, `dla dimension`, `dla image` and
# `tools box-count`, and the same refusals.
import json
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import dla


def run(program, *args, cwd):
    return subprocess.run([str(program), *map(str, args)], cwd=cwd, check=True,
                          capture_output=True, text=True)


@pytest.mark.parametrize("options, kwargs", [
    (["--seed", "7", "--particles", "2000"], dict(seed=7, particles=2000)),
    (["--seed", "3", "--particles", "600", "--stick", "0.3"], dict(seed=3, particles=600, stick=0.3)),
    (["--dim", "3", "--seed", "2", "--particles", "500"], dict(dim=3, seed=2, particles=500)),
    (["--dim", "3", "--seed", "2", "--particles", "400", "--release", "octant"],
     dict(dim=3, seed=2, particles=400, release="octant")),
])
def test_grow_matches_dla_grow_to_the_byte(tmp_path, bin_dir, options, kwargs):
    run(bin_dir / "dla", "grow", *options, "--checkpoint-every", "0", "--out", "run", cwd=tmp_path)
    a = dla.grow(**kwargs)
    stored = dla.read(tmp_path / "run" / "positions.csv")
    assert a.positions.dtype == np.int32
    assert a.positions.shape == stored.positions.shape == (kwargs["particles"], kwargs.get("dim", 2))
    assert np.array_equal(a.positions, stored.positions)
    # The CSV text itself: the header, then one row per particle.
    header = "x,y" if a.dim == 2 else "r0,r1,r2"
    text = header + "\n" + "".join(",".join(map(str, row)) + "\n" for row in a.positions.tolist())
    assert text == (tmp_path / "run" / "positions.csv").read_text()
    record = json.loads((tmp_path / "run" / "run.json").read_text())
    assert a.updates == record["updates"]
    assert a.radius == pytest.approx(record["cluster_radius"], rel=0, abs=0)
    assert a.parameters == {**record["parameters"], "stick": pytest.approx(record["parameters"]["stick"])}
    # The report of the grown aggregate is the run's dimension.json but for its input.
    report = dla.dimension(a, input="positions.csv")
    assert report.json == (tmp_path / "run" / "dimension.json").read_text()


def test_positions_are_a_read_only_view_kept_alive_by_the_array():
    a = dla.grow(particles=300, seed=5)
    p = a.positions
    assert not p.flags.writeable and not p.flags.owndata
    with pytest.raises(ValueError):
        p[0, 0] = 1
    first = p.copy()
    del a
    assert np.array_equal(p, first)  # the array holds the aggregate alive
    assert tuple(first[0]) == (0, 0)  # the seed first


@pytest.mark.parametrize("kwargs, message", [
    (dict(stick=-1), "--stick -1.0: the sticking probability must be a number above 0"),
    (dict(stick=0), "--stick 0.0: the sticking probability"),
    (dict(particles=1), "--particles 1: an aggregate needs at least 2 particles"),
    (dict(dim=4), "invalid value '4' for '--dim <DIM>'"),
    (dict(seed=-1), "invalid value '-1' for '--seed <S>'"),
    (dict(release="octant"), "--release octant needs --dim 3"),
    (dict(release="cone", dim=3), "invalid value 'cone' for '--release <RULE>'"),
    (dict(seed=True), "expected a number or a word, not True"),
])
def test_grow_refuses_what_dla_grow_refuses(kwargs, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(").replace(".", r"\.")):
        dla.grow(**kwargs)


def test_grow_passes_space_and_walk_to_the_program_s_options():
    # An unknown value is refused by the command line of `dla grow`, whatever
    # that command line knows of the option.
    for option in ("space", "walk"):
        with pytest.raises(ValueError, match=f"--{option}"):
            dla.grow(particles=10, **{option: "no-such-kind"})


def test_keyboard_interrupt_stops_a_long_grow(tmp_path):
    # SIGINT from another thread while the main thread grows a run that would
    # take minutes: KeyboardInterrupt comes within a chunk, and the module
    # grows normally afterwards.
    timer = threading.Timer(0.3, signal.raise_signal, (signal.SIGINT,))
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        dla.grow(particles=10**7, seed=1)
    assert time.monotonic() - started < 5
    timer.join()
    assert len(dla.grow(particles=50, seed=1)) == 50


@pytest.mark.parametrize("kwargs", [dict(particles=3000, seed=2),
                                    dict(particles=1500, seed=2, space="continuum")])
def test_growing_releases_the_gil(kwargs):
    # A thread that counts while another grows makes progress throughout.
    counts = []
    done = threading.Event()

    def count():
        n = 0
        while not done.is_set():
            n += 1
        counts.append(n)

    t = threading.Thread(target=count)
    t.start()
    dla.grow(**kwargs)
    done.set()
    t.join()
    assert counts[0] > 10000


def test_read_knows_every_kind_the_program_reads(tmp_path, bin_dir):
    run(bin_dir / "model", 7, 800, 1, "a.csv", cwd=tmp_path)
    run(bin_dir / "tools", "box-count", "a.csv", "t.csv", cwd=tmp_path)
    a = dla.read(tmp_path / "a.csv")
    assert a.dim == 2 and len(a) == 800 and a.radius is None and a.parameters is None
    (tmp_path / "h.json").write_text(
        json.dumps([[0, 0, 0, [0, 0]], {"frame": 1, "cluster_radius": 1, "fd": 0,
                                         "position": {"x": 1, "y": 0}}]))
    assert dla.read(tmp_path / "h.json").positions.tolist() == [[0, 0], [1, 0]]
    table = dla.read(tmp_path / "t.csv")
    assert np.array_equal(table, dla.box_count_table(a))
    assert np.array_equal(table, dla.box_count_table(a.positions))
    for content, message in [("", "empty file"), ("a,b\n1,2\n", "not a positions file"),
                             ("x,y\n1\n", "")]:
        (tmp_path / "bad.csv").write_text(content)
        with pytest.raises(ValueError, match=f"bad.csv: {message}"):
            dla.read(tmp_path / "bad.csv")
    with pytest.raises(ValueError, match="missing.csv: "):
        dla.read(tmp_path / "missing.csv")


def test_dimension_of_arrays_methods_and_ranges(tmp_path, bin_dir):
    run(bin_dir / "model", 7, 1500, 1, "a.csv", cwd=tmp_path)
    args = ["--method", "mass-radius", "--method", "gyration", "--range", "2:40"]
    expected = json.loads(run(bin_dir / "dla", "dimension", "a.csv", "--json", *args,
                              cwd=tmp_path).stdout)
    points = dla.read(tmp_path / "a.csv").positions.astype(np.int64)  # any integer type
    report = dla.dimension(points, methods=["mass-radius", "gyration"], range=(2, 40),
                           input="a.csv")
    assert [e.method for e in report] == ["mass-radius", "gyration"]
    assert report.particles == 1500 and report.dim == 2 and report.skipped == []
    for got, want in zip(report, expected["estimates"]):
        assert got.dimension == want["dimension"] and got.ci95 == tuple(want["ci95"])
        assert got.range == tuple(want["range"]) and got.points == want["points"]
        assert got.warnings == want.get("warnings", [])
    assert json.loads(report.json) == expected
    # A filled square has dimension 2 by every method.
    square = np.array([(x, y) for x in range(64) for y in range(64)])
    for e in dla.dimension(square, methods="box-counting"):
        assert e.dimension == pytest.approx(2, abs=0.05)
    # One estimate per order of D_q; the lacunarity table alone is a report.
    assert [e.q for e in dla.dimension(square, methods="dq")] == [0, 1, 2, 3]
    table = dla.dimension(square, methods="lacunarity")
    assert list(table) == [] and table.lacunarity["region"] == 64
    assert all(row["lambda"] == 1 for row in table.lacunarity["rows"])


@pytest.mark.parametrize("points, kwargs, message", [
    ([[0, 0]], {}, ""),
    ([[0, 0], [1, 0], [2, 0], [3, 0]], {}, "no dimension could be estimated"),
    ([[0.5, 0], [1, 1]], {}, "points must be lattice coordinates"),
    ([[0, 0, 0, 0]], {}, "points must be an N×2 or N×3 array"),
    ([[0, 0], [1, 1], [0, 2]], dict(methods="nope"), "invalid value 'nope' for '--method"),
    ([[0, 0], [1, 1], [0, 2]], dict(range=(3, 1)), "0 < LO < HI"),
])
def test_dimension_refuses(points, kwargs, message):
    with pytest.raises(ValueError, match=message):
        dla.dimension(np.array(points), **kwargs)


def test_image_is_the_picture_dla_image_writes(tmp_path, bin_dir):
    run(bin_dir / "model", 7, 500, 1, "a.csv", cwd=tmp_path)
    run(bin_dir / "dla", "image", "a.csv", "want.png", "--background", "white", cwd=tmp_path)
    a = dla.read(tmp_path / "a.csv")
    assert dla.image(a, tmp_path / "got.png", background="white") is None
    assert (tmp_path / "got.png").read_bytes() == (tmp_path / "want.png").read_bytes()
    rgb = dla.image(a, size=64)
    assert rgb.dtype == np.uint8 and rgb.ndim == 3 and rgb.shape[2] == 3
    assert max(rgb.shape[:2]) <= 64
    assert (rgb.reshape(-1, 3) == 0).all(axis=1).any()  # the black background shows
    for kwargs, message in [(dict(background="grey"), "background"), (dict(axis="w"), "axis"),
                            (dict(size=0), "")]:
        with pytest.raises(ValueError, match=message):
            dla.image(a, **kwargs)
    with pytest.raises(ValueError):
        dla.image(a, tmp_path / "no-such-folder" / "a.png")
    assert not (tmp_path / "no-such-folder").exists()


def test_box_count_table_refuses_cubic_and_tiny_inputs():
    with pytest.raises(ValueError, match="square-lattice"):
        dla.box_count_table(np.zeros((3, 3), dtype=int))
    with pytest.raises(ValueError, match="Cannot determine bounding box"):
        dla.box_count_table([[0, 0]])


@pytest.mark.parametrize("options, kwargs", [
    (["--seed", "3", "--particles", "300"], dict(seed=3, particles=300)),
    (["--seed", "5", "--particles", "200", "--stick", "0.4"], dict(seed=5, particles=200, stick=0.4)),
    (["--dim", "3", "--seed", "2", "--particles", "200"], dict(dim=3, seed=2, particles=200)),
])
def test_continuum_grow_matches_dla_grow_and_reads_back(tmp_path, bin_dir, options, kwargs):
    run(bin_dir / "dla", "grow", "--space", "continuum", *options, "--checkpoint-every", "0",
        "--out", "run", cwd=tmp_path)
    a = dla.grow(space="continuum", **kwargs)
    csv = tmp_path / "run" / "positions.csv"
    want = np.loadtxt(csv, delimiter=",", skiprows=1, dtype=np.float64)
    assert a.positions.dtype == np.float64 and not a.positions.flags.writeable
    assert a.dim == kwargs.get("dim", 2) and len(a) == kwargs["particles"]
    assert a.positions.shape == want.shape == (len(a), a.dim)
    assert np.array_equal(a.positions, want)  # the same doubles, not merely close ones
    record = json.loads((tmp_path / "run" / "run.json").read_text())
    assert a.parameters == record["parameters"]
    assert a.updates == record["updates"] and a.radius == record["cluster_radius"]
    # The program's file reads back as the same aggregate, and measures as the
    # run's dimension.json does (but for its input).
    stored = dla.read(csv)
    assert stored.positions.dtype == np.float64 and np.array_equal(stored.positions, a.positions)
    assert stored.parameters is None and stored.radius is None
    report = dla.dimension(stored, input="positions.csv")
    assert report.json == (tmp_path / "run" / "dimension.json").read_text()


@pytest.mark.parametrize("kwargs, message", [
    (dict(walk="jumps"), "--walk jumps: off the lattice the walk is the Brownian one"),
    (dict(dim=3, release="octant"), "--release octant: off the lattice walkers start all round"),
    (dict(particles=1), "--particles 1: an aggregate needs at least 2 particles"),
    (dict(stick=0), "--stick 0.0: the sticking probability"),
])
def test_continuum_grow_refuses_what_dla_grow_refuses(kwargs, message):
    with pytest.raises(ValueError, match="^" + message.replace(".", r"\.")):
        dla.grow(space="continuum", **kwargs)


def test_off_lattice_aggregates_are_refused_where_only_lattices_apply(tmp_path):
    a = dla.grow(particles=50, seed=1, space="continuum")
    for call in (lambda: dla.image(a), lambda: dla.box_count_table(a)):
        with pytest.raises(ValueError, match="off-lattice particles"):
            call()
    # A broken off-lattice file is named by its reader, not a lattice's.
    (tmp_path / "bad.csv").write_text("x,y\n0.0,0.0\n1.5,zz\n")
    with pytest.raises(ValueError, match="^.*bad.csv: line 3"):
        dla.read(tmp_path / "bad.csv")


def test_keyboard_interrupt_stops_a_long_continuum_grow():
    timer = threading.Timer(0.3, signal.raise_signal, (signal.SIGINT,))
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        dla.grow(particles=10**7, seed=1, space="continuum")
    assert time.monotonic() - started < 5
    timer.join()


def test_the_type_stub_describes_what_dimension_returns():
    # The stub's Estimate and its warning record, read from the .pyi beside
    # the module, against the attributes and values of real estimates.
    import ast
    import pathlib

    stub = ast.parse((pathlib.Path(dla.__file__).parent / "__init__.pyi").read_text())
    classes = {c.name: c for c in stub.body if isinstance(c, ast.ClassDef)}

    def annotations(name):
        return {a.target.id: ast.unparse(a.annotation)
                for a in classes[name].body if isinstance(a, ast.AnnAssign)}

    fields, warning = annotations("Estimate"), annotations("_Warning")
    assert fields["warnings"] == "list[_Warning]" and warning == {"code": "str", "text": "str"}
    kinds = {"str": str, "float": float, "int": int, "int | None": (int, type(None)),
             "float | None": (float, type(None)), "tuple[float, float]": tuple,
             "list[_Warning]": list}
    square = np.array([(x, y) for x in range(8) for y in range(8)] + [(100, 100)])
    estimates = [*dla.dimension(dla.grow(particles=600, seed=1),
                                ["gyration", "sandbox", "correlation", "dq"]),
                 *dla.dimension(square, "box-counting")]
    assert any(e.warnings for e in estimates)
    for e in estimates:
        got = vars(e)
        assert set(got) <= set(fields), set(got) - set(fields)
        for key, value in got.items():
            assert isinstance(value, kinds[fields[key]]), (e.method, key, value)
        for w in e.warnings:
            assert set(w) == set(warning) and all(isinstance(v, str) for v in w.values()), w
