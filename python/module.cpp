// dla._core, the Python module's compiled half: the toolkit's libraries as
// they are, with numpy arrays over their own buffers. The parameters of a run
// and of a measurement go through the command-line records of `dla grow` and
// `dla dimension`, so a value means, and is refused with, exactly what the
// program says; python/dla/__init__.py gives the functions their Python form.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dla/analysis/box_count_table.hpp"
#include "dla/analysis/geometry.hpp"
#include "dla/analysis/real_points.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/dimension_command.hpp"
#include "dla/grow/continuum_run.hpp"
#include "dla/grow/grow_run.hpp"
#include "dla/grow_command.hpp"
#include "dla/grow_continuum.hpp"
#include "dla/image/png.hpp"
#include "dla/image/render.hpp"
#include "dla/io/read_aggregate.hpp"
#include "dla/io/real_positions.hpp"
#include "dla/report/dimension_report.hpp"
#include "dla/run/parameters.hpp"
#include "dla/space/aggregate.hpp"
#include "dla/version/version.hpp"

namespace py = pybind11;

namespace {

// An aggregate as Python holds it: the particles in join order (lattice
// sites, or real centres off the lattice) and, for a grown one, what its run
// reported.
struct aggregate_record {
  dla::space::aggregate particles;
  std::optional<dla::analysis::real_points> real;  // set off the lattice
  std::optional<double> radius;
  std::optional<std::uint64_t> updates;
  std::optional<dla::run::parameters> parameters;
  std::string continuum_parameters;  // run.json's "parameters" of an off-lattice run

  int dim() const { return real ? real->dim() : dla::space::row(particles.kind).dim; }
  std::size_t size() const { return real ? real->p.size() : particles.points.size(); }
};

const char* const kOffLattice =
    "off-lattice particles (real coordinates): only dla.dimension takes them";

// The first line of a parser report or an error, without its "error: ".
std::string message_of(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  constexpr std::string_view prefix = "error: ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

// The matches of `args` on a subcommand's command line, or ValueError with
// the program's own report.
dla::cmdline::Matches parse_arguments(const dla::cmdline::Command& command,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> argv{"dla " + command.name};
  argv.insert(argv.end(), args.begin(), args.end());
  auto outcome = dla::cmdline::parse(command, argv);
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&outcome)) {
    throw py::value_error(message_of(exit->text));
  }
  return std::get<dla::cmdline::Matches>(std::move(outcome));
}

// Updates per chunk: a few tens of milliseconds of growth, after which the interpreter's
// signals are looked at with the GIL held.
constexpr std::uint64_t kChunkUpdates = std::uint64_t{1} << 22;

// Particles per chunk off the lattice: one particle of a large run takes a
// few milliseconds, so a chunk of 16 keeps Ctrl-C waiting briefly.
constexpr std::uint64_t kContinuumChunk = 16;

aggregate_record grow_continuum(const dla::app::Grow& given) {
  auto p = dla::app::continuum_parameters_of(given);
  if (!p) throw py::value_error(p.error().message);
  dla::grow::continuum_run run = dla::grow::continuum_run::begin(*p, {});
  for (bool going = run.running(); going;) {
    {
      py::gil_scoped_release unlocked;
      going = run.advance(kContinuumChunk);
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  aggregate_record a;
  a.real = dla::analysis::real_points{p->kind, run.points()};
  a.radius = run.max_radius();
  a.updates = run.moves();
  // The "parameters" object of the run.json `dla grow` writes for this run.
  const std::string record = dla::grow::continuum_run_json(run, "", 0, {});
  const auto begin = record.find('{', 1);
  a.continuum_parameters = record.substr(begin, record.find('}', begin) + 1 - begin);
  return a;
}

aggregate_record grow(const std::vector<std::string>& args) {
  const dla::app::Grow given =
      dla::app::Grow::from(parse_arguments(dla::app::Grow::command(), args));
  if (!dla::space::row(given.kind()).on_lattice()) return grow_continuum(given);
  auto p = given.new_run_parameters();
  if (!p) throw py::value_error(p.error().message);
  dla::grow::grow_run run = dla::grow::grow_run::start(*p);
  for (bool going = true; going;) {
    {
      py::gil_scoped_release unlocked;
      going = run.advance(kChunkUpdates);
    }
    // KeyboardInterrupt (or any signal handler's exception) ends the run here.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  aggregate_record a;
  a.particles.kind = p->kind;
  a.particles.points = run.points();
  a.radius = run.cluster_radius();
  a.updates = run.updates();
  a.parameters = *p;
  return a;
}

// The file at `path`: an aggregate (positions or history) or the rows of a
// box-count table as a list of (w, n_occupied).
py::object read_file(const std::string& path) {
  // An off-lattice positions file is told by its first line and first
  // coordinate; every other kind goes to the lattice readers.
  std::string head(256, '\0');
  if (std::ifstream in(path, std::ios::binary); in) {
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
  } else {
    head.clear();
  }
  if (dla::io::looks_like_real_positions(head)) {
    auto real = dla::io::read_real_positions(path);
    if (!real) throw py::value_error(real.error().message);
    if (real->points.empty()) throw py::value_error(path + ": no particles");
    aggregate_record a;
    a.real = dla::analysis::real_points{real->kind, std::move(real->points)};
    return py::cast(std::move(a));
  }
  auto stored = dla::io::read_aggregate(path);
  if (!stored) throw py::value_error(path + ": " + stored.error().message);
  if (stored->kind == dla::io::stored_kind::box_count_table) {
    std::vector<std::pair<double, std::uint64_t>> rows;
    for (const auto& r : stored->table) rows.emplace_back(r.w, r.n_occupied);
    return py::cast(rows);
  }
  if (stored->particles.points.empty()) throw py::value_error(path + ": no particles");
  aggregate_record a;
  a.particles = std::move(stored->particles);
  return py::cast(std::move(a));
}

// The particles of an N×d integer array (d 2 or 3) as an aggregate.
dla::space::aggregate aggregate_of(
    const py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>& points) {
  // The lattice whose dimension is the number of columns.
  const auto kind = points.ndim() == 2 && points.shape(1) >= 0 && points.shape(1) <= 16
                        ? dla::space::lattice_of_dim(static_cast<int>(points.shape(1)))
                        : std::nullopt;
  if (!kind) throw py::value_error("points must be an N×2 or N×3 array of lattice coordinates");
  const py::ssize_t d = points.shape(1);
  dla::space::aggregate a{.kind = *kind, .points = {}};
  a.points.reserve(static_cast<std::size_t>(points.shape(0)));
  const auto view = points.unchecked<2>();
  for (py::ssize_t i = 0; i < points.shape(0); ++i) {
    std::int32_t c[3] = {0, 0, 0};
    for (py::ssize_t k = 0; k < d; ++k) c[k] = view(i, k);
    a.points.push_back({c[0], c[1], c[2]});
  }
  return a;
}

// The dimension report of `particles` as dimension.json holds it.
std::string dimension_json(const aggregate_record& a, const std::vector<std::string>& args,
                           const std::string& input) {
  const dla::space::aggregate& particles = a.particles;
  std::vector<std::string> argv{input};
  argv.insert(argv.end(), args.begin(), args.end());
  const dla::app::Dimension given =
      dla::app::Dimension::from(parse_arguments(dla::app::Dimension::command(), argv));
  dla::report::dimension_report report;
  if (a.real) {
    py::gil_scoped_release unlocked;
    report = dla::report::measure(input, *a.real, given.methods, given.range);
  } else {
    if (auto valid = dla::analysis::check_measurable(particles); !valid) {
      throw py::value_error(valid.error().message);
    }
    py::gil_scoped_release unlocked;
    report = dla::report::measure(input, particles, given.methods, given.range);
  }
  return dla::report::render_json(report);
}

// A numpy array owning `values` (moved, not copied) with `shape`.
template <typename T>
py::array owning_array(std::vector<T> values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free_owned(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(shape, owned->data(), free_owned);
}

py::object image(const dla::space::aggregate& particles, const std::optional<std::string>& path,
                 std::int32_t size, const std::string& background, const std::string& axis) {
  dla::image::render_options options;
  options.size = size;
  if (background == "black") {
    options.back = dla::image::background::black;
  } else if (background == "white") {
    options.back = dla::image::background::white;
  } else {
    throw py::value_error("background must be 'black' or 'white', not '" + background + "'");
  }
  if (axis == "x" || axis == "y" || axis == "z") {
    options.view = axis == "x"   ? dla::image::axis::x
                   : axis == "y" ? dla::image::axis::y
                                 : dla::image::axis::z;
  } else {
    throw py::value_error("axis must be 'x', 'y' or 'z', not '" + axis + "'");
  }
  auto picture = dla::image::render(particles.points, particles.kind, options);
  if (!picture) throw py::value_error(picture.error().message);
  if (path) {
    if (auto written = dla::image::write_png(*path, *picture); !written) {
      throw py::value_error(written.error().message);
    }
    return py::none();
  }
  const std::vector<py::ssize_t> shape{picture->height, picture->width, 3};
  return owning_array(std::move(picture->rgb), shape);
}

py::array box_count_table(const dla::space::aggregate& particles) {
  if (particles.kind != dla::space::kind::square)
    throw py::value_error("the box-count table is of square-lattice points");
  std::vector<dla::lattice::square_point> points;
  points.reserve(particles.points.size());
  for (const auto& s : particles.points) points.push_back({s.x, s.y});
  auto table = dla::analysis::box_count_table(points);
  if (!table) throw py::value_error(table.error().message);
  std::vector<double> flat;
  flat.reserve(table->size() * 2);
  for (const auto& row : *table) {
    flat.push_back(row.w);
    flat.push_back(static_cast<double>(row.n_occupied));
  }
  const auto rows = static_cast<py::ssize_t>(table->size());
  return owning_array(std::move(flat), {rows, 2});
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The DLA toolkit's libraries (the compiled half of the dla package).";
  m.attr("__version__") = std::string(dla::version::toolkit_version());

  py::class_<aggregate_record>(m, "Aggregate")
      .def_property_readonly(
          "positions",
          [](py::object self) {
            const auto& a = self.cast<const aggregate_record&>();
            if (a.real) {
              // Off the lattice: rows of (x, y, z) float64, the first dim shown.
              const auto n = static_cast<py::ssize_t>(a.real->p.size());
              constexpr auto row = static_cast<py::ssize_t>(sizeof(std::array<double, 3>));
              py::array view(py::dtype::of<double>(), {n, py::ssize_t{a.real->dim()}},
                             {row, py::ssize_t{sizeof(double)}},
                             a.real->p.empty() ? nullptr : a.real->p[0].data(), self);
              py::detail::array_proxy(view.ptr())->flags &=
                  ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
              return view;
            }
            // A read-only view of the particles in place: rows of (x, y, z)
            // int32, of which the first dim columns are shown.
            const auto n = static_cast<py::ssize_t>(a.particles.points.size());
            constexpr auto row = static_cast<py::ssize_t>(sizeof(dla::space::site));
            py::array view(py::dtype::of<std::int32_t>(),
                           {n, py::ssize_t{dla::space::row(a.particles.kind).dim}},
                           {row, py::ssize_t{sizeof(std::int32_t)}},
                           a.particles.points.empty() ? nullptr : &a.particles.points[0].x, self);
            py::detail::array_proxy(view.ptr())->flags &=
                ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
            return view;
          })
      .def_property_readonly("dim", [](const aggregate_record& a) { return a.dim(); })
      .def_property_readonly("radius", [](const aggregate_record& a) { return a.radius; })
      .def_property_readonly("updates", [](const aggregate_record& a) { return a.updates; })
      .def_property_readonly("parameters",
                             [](const aggregate_record& a) -> py::object {
                               // run.json's "parameters" object, whatever it holds.
                               const auto loads = py::module_::import("json").attr("loads");
                               if (!a.continuum_parameters.empty())
                                 return loads(a.continuum_parameters);
                               if (!a.parameters) return py::none();
                               return loads(dla::run::render_json(*a.parameters));
                             })
      .def("__len__", [](const aggregate_record& a) { return a.size(); });

  m.def("grow", &grow, py::arg("args"));
  m.def("read", &read_file, py::arg("path"));
  m.def(
      "aggregate_of",
      [](py::array points) {
        aggregate_record a;
        a.particles = aggregate_of(points);
        return a;
      },
      py::arg("points"));
  m.def(
      "dimension_json",
      [](const aggregate_record& a, const std::vector<std::string>& args,
         const std::string& input) { return dimension_json(a, args, input); },
      py::arg("aggregate"), py::arg("args"), py::arg("input"));
  m.def(
      "image",
      [](const aggregate_record& a, const std::optional<std::string>& path, std::int32_t size,
         const std::string& background, const std::string& axis) {
        if (a.real) throw py::value_error(std::string("image: ") + kOffLattice);
        return image(a.particles, path, size, background, axis);
      },
      py::arg("aggregate"), py::arg("path"), py::arg("size"), py::arg("background"),
      py::arg("axis"));
  m.def(
      "box_count_table",
      [](const aggregate_record& a) {
        if (a.real) throw py::value_error(std::string("box_count_table: ") + kOffLattice);
        return box_count_table(a.particles);
      },
      py::arg("aggregate"));
}
