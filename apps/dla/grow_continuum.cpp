// `dla grow --space continuum` (see grow_continuum.hpp).
#include "dla/grow_continuum.hpp"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "dla/analysis/dimension.hpp"
#include "dla/continuum/overlap.hpp"
#include "dla/file/file.hpp"
#include "dla/file/folder_lock.hpp"
#include "dla/file/run_record.hpp"
#include "dla/fit_panels.hpp"
#include "dla/grow/continuum_run.hpp"
#include "dla/grow/folder.hpp"
#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/image/render.hpp"
#include "dla/io/real_positions.hpp"
#include "dla/plot/plot.hpp"
#include "dla/progress.hpp"
#include "dla/report/dimension_report.hpp"
#include "dla/run/parameters.hpp"
#include "dla/run/result_files.hpp"
#include "dla/text/numbers.hpp"
#include "dla/version/version.hpp"

namespace dla::app {
namespace {

volatile std::sig_atomic_t g_continuum_stop = 0;

extern "C" void on_continuum_stop(int signal) {
  g_continuum_stop = signal;
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_continuum_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

dla::unexpected<dla::error> failed(const std::filesystem::path& path, const dla::error& e) {
  return dla::unexpected(dla::error("cannot write " + path.string() + ": " + e.message, e.os_code));
}

std::string describe(const grow::continuum_parameters& p, std::size_t start_count) {
  std::string out = std::to_string(p.particles) + " particles off the lattice in " +
                    std::to_string(p.dim) + "D, seed " + std::to_string(p.seed) + ", stick " +
                    dla::text::debug_float(p.stick);
  if (!p.start.empty()) {
    out += ", on the " + std::to_string(start_count) + " particles of " + p.start;
  }
  return out;
}

// The given options that differ from the checkpoint's run, in option words.
std::string mismatch(const Grow& g, const grow::continuum_parameters& p) {
  std::string out;
  const auto add = [&](const std::string& option, const std::string& given,
                       const std::string& saved) {
    out +=
        (out.empty() ? "" : ", ") + option + " " + given + " (the checkpoint's is " + saved + ")";
  };
  if (g.space && *g.space != "continuum") add("--space", *g.space, "continuum");
  if (g.kind && dla::space::row(*g.kind).dim != p.dim) {
    add("--dim", std::to_string(dla::space::row(*g.kind).dim), std::to_string(p.dim));
  }
  if (g.seed && *g.seed != p.seed) add("--seed", std::to_string(*g.seed), std::to_string(p.seed));
  if (g.particles && *g.particles != p.particles) {
    add("--particles", std::to_string(*g.particles), std::to_string(p.particles));
  }
  if (g.stick && !(*g.stick == p.stick)) {
    add("--stick", dla::text::debug_float(*g.stick), dla::text::debug_float(p.stick));
  }
  if (g.start && g.start->string() != p.start) {
    add("--start", g.start->string(), p.start.empty() ? "none" : p.start);
  }
  return out;
}

// The start particles of --start FILE, checked: readable, an off-lattice
// positions file of the run's dimension, not empty, no two overlapping.
dla::expected<std::vector<std::array<double, 3>>> read_start(const std::filesystem::path& path,
                                                             int dim) {
  auto read = dla::io::read_real_positions(path);
  if (!read) {
    return dla::unexpected(dla::error("--start " + read.error().message, read.error().os_code));
  }
  if (read->dim != dim) {
    return dla::unexpected(dla::error("--start " + path.string() + ": its particles are " +
                                      std::to_string(read->dim) + "D, the run is " +
                                      std::to_string(dim) + "D"));
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> overlap;
  if (dim == 2) {
    std::vector<continuum::real_point<2>> pts;
    for (const auto& p : read->points) pts.push_back({p[0], p[1]});
    overlap = continuum::find_overlap<2>(pts);
  } else {
    std::vector<continuum::real_point<3>> pts;
    for (const auto& p : read->points) pts.push_back({p[0], p[1], p[2]});
    overlap = continuum::find_overlap<3>(pts);
  }
  if (overlap) {
    const auto& a = read->points[overlap->first];
    const auto& b = read->points[overlap->second];
    const double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
    return dla::unexpected(dla::error(
        "--start " + path.string() + ": particles " + std::to_string(overlap->first + 1) + " and " +
        std::to_string(overlap->second + 1) + " overlap (centres " +
        std::string(dla::text::render_f64(d).view()) + " apart, less than one diameter)"));
  }
  return std::move(read->points);
}

// dimension.json of the finished run and, unless `pictures` is false, its
// pictures (aggregate.png, dimension.png, in 3D aggregate.ply); the report.
dla::expected<report::dimension_report> write_measured(const std::filesystem::path& dir,
                                                       const grow::continuum_run& run,
                                                       bool pictures) {
  const analysis::real_points real{run.params().dim, run.points()};
  report::dimension_report measured = report::measure("positions.csv", real, {});
  const auto json_path = dir / "dimension.json";
  if (auto w = dla::file::write_whole_file(json_path, report::render_json(measured)); !w) {
    return failed(json_path, w.error());
  }
  if (!pictures) return measured;
  const auto picture_path = dir / "aggregate.png";
  auto picture = image::render_spheres(real.p, 1.0);
  if (!picture) return failed(picture_path, picture.error());
  if (auto w = image::write_png(picture_path, *picture); !w) return failed(picture_path, w.error());
  if (real.dim == 3) {
    const auto cloud_path = dir / "aggregate.ply";
    if (auto w = image::write_ply(cloud_path, real.p); !w) return failed(cloud_path, w.error());
  }
  if (!measured.estimates.empty()) {
    const auto figure_path = dir / "dimension.png";
    if (auto w = plot::write_fit_figure(figure_path, fit_panels(measured)); !w) {
      return failed(figure_path, w.error());
    }
  }
  return measured;
}

std::string rate_text(double per_second) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f M", per_second / 1e6);
  return text;
}

}  // namespace

bool is_continuum_checkpoint(std::string_view first_bytes) {
  return first_bytes.substr(0, grow::continuum_checkpoint_kind.size()) ==
         grow::continuum_checkpoint_kind;
}

dla::expected<grow::continuum_parameters> continuum_parameters_of(const Grow& g) {
  if (g.release) {
    if (auto ok = dla::run::check_continuum_release(*g.release); !ok) {
      return dla::unexpected(ok.error());
    }
  }
  if (g.walk) return dla::unexpected(dla::run::check_continuum_walk(*g.walk).error());
  {
    // The lattice's rules for what both kinds share, in the same words.
    dla::run::parameters shared;
    if (g.kind) shared.kind = *g.kind;
    if (g.particles) shared.particles = *g.particles;
    if (g.stick) shared.stick = *g.stick;
    if (auto ok = dla::run::check(shared); !ok) return dla::unexpected(ok.error());
  }
  grow::continuum_parameters p;
  if (g.kind) p.dim = dla::space::row(*g.kind).dim;
  if (g.seed) p.seed = *g.seed;
  if (g.particles) p.particles = *g.particles;
  if (g.stick) p.stick = *g.stick;
  return p;
}

status run_continuum_grow(const Grow& g, const context& io) {
  const auto checked = continuum_parameters_of(g);
  if (!checked) return usage_error(io, checked.error().message);
  g_continuum_stop = 0;
  catch_stop_signals();
  const std::string version(dla::version::toolkit_version());
  const std::filesystem::path dir = g.out ? *g.out : *g.resume;
  const std::filesystem::path checkpoint_path = dir / dla::run::checkpoint_name;

  // One run at a time in a folder: the second is refused with the first's pid.
  std::optional<dla::file::folder_lock> lock;
  const auto lock_dir = [&]() -> dla::expected<void> {
    auto taken = dla::file::lock_folder(dir);
    if (!taken) return dla::unexpected(std::move(taken).error());
    lock = std::move(taken).value();
    dla::file::remove_stale_temporaries(*lock);
    return {};
  };

  std::optional<grow::continuum_run> run;
  double elapsed_before = 0;
  if (g.out) {
    grow::continuum_parameters p = *checked;
    std::vector<std::array<double, 3>> start;
    if (g.start) {
      p.start = g.start->string();
      auto read = read_start(*g.start, p.dim);
      if (!read) return dla::unexpected(std::move(read).error());
      start = std::move(read).value();
      if (start.size() > p.particles) {
        return dla::unexpected(dla::error("--particles " + std::to_string(p.particles) +
                                          " is fewer than the " + std::to_string(start.size()) +
                                          " particles of " + p.start));
      }
    }
    if (auto ready = grow::prepare_folder(dir); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
    if (auto locked = lock_dir(); !locked) return dla::unexpected(std::move(locked).error());
    // Another run's results or checkpoint are replaced only when asked to.
    if (const std::vector<std::string> held = grow::results_in(dir); !held.empty()) {
      if (!g.force) {
        std::string names;
        for (const std::string& n : held) names += (names.empty() ? "" : ", ") + n;
        return dla::unexpected(dla::error(dir.string() + " holds another run's files (" + names +
                                          "); give --force to replace them, or another --out"));
      }
      if (auto removed = grow::remove_results(dir); !removed) {
        return dla::unexpected(std::move(removed).error());
      }
    }
    run = grow::continuum_run::begin(p, start);
    io.out << "dla grow: " << describe(p, run->start_count()) << ", into " << dir.string() << '\n';
  } else {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
      if (auto locked = lock_dir(); !locked) return dla::unexpected(std::move(locked).error());
    }
    std::ifstream in(checkpoint_path, std::ios::binary);
    if (!in) {
      return dla::unexpected(dla::error("cannot read the checkpoint " + checkpoint_path.string()));
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto resumed = grow::continuum_run::resume(bytes, &elapsed_before);
    if (!resumed) {
      return dla::unexpected(dla::error("checkpoint " + checkpoint_path.string() +
                                        " refused: " + resumed.error().message));
    }
    if (const std::string differs = mismatch(g, resumed->params()); !differs.empty()) {
      return dla::unexpected(
          dla::error("checkpoint " + checkpoint_path.string() +
                     " refused: it belongs to a run with other parameters: " + differs));
    }
    if (auto ready = grow::prepare_folder(dir); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
    run = std::move(resumed).value();
    io.out << "dla grow: resuming " << describe(run->params(), run->start_count()) << ", in "
           << dir.string() << ", at " << run->particle_count() << " particles\n";
  }
  io.out.flush();

  const auto write_checkpoint = [&](double elapsed) -> dla::expected<void> {
    if (auto w =
            dla::file::write_whole_file(checkpoint_path, run->checkpoint_bytes(version, elapsed));
        !w) {
      return failed(checkpoint_path, w.error());
    }
    return {};
  };

  const bool show_progress = g.progress || ::isatty(STDERR_FILENO) == 1;
  const auto t0 = std::chrono::steady_clock::now();
  const auto now = [&] {
    return elapsed_before +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  progress_estimate estimate;
  double last_drawn = -1, last_checkpoint = elapsed_before, last_time = elapsed_before;
  std::uint64_t last_moves = run->moves();
  double rate = 0;
  bool drawn = false;
  // Chunks of about 10 ms, so that a signal or a redraw waits no longer; the
  // particles are the same however the run is cut.
  std::uint64_t chunk = 16;
  while (run->running() && g_continuum_stop == 0) {
    const double before = now();
    run->advance(chunk);
    const double elapsed = now();
    const double took = elapsed - before;
    chunk = took > 0.02 ? std::max<std::uint64_t>(1, chunk / 2)
                        : (took < 0.005 ? std::min<std::uint64_t>(chunk * 2, 1 << 16) : chunk);
    if (g.checkpoint_every > 0 && elapsed - last_checkpoint >= g.checkpoint_every &&
        run->running()) {
      if (auto w = write_checkpoint(elapsed); !w) return dla::unexpected(std::move(w).error());
      last_checkpoint = elapsed;
    }
    if (show_progress && elapsed - last_drawn >= 0.2) {
      estimate.record(run->particle_count(), elapsed);
      if (elapsed > last_time) {
        rate = static_cast<double>(run->moves() - last_moves) / (elapsed - last_time);
      }
      last_moves = run->moves();
      last_time = elapsed;
      io.err << '\r'
             << progress_line(run->particle_count(), run->params().particles, rate, elapsed,
                              estimate.seconds_left(run->params().particles))
             << "\033[K" << std::flush;
      last_drawn = elapsed;
      drawn = true;
    }
  }
  if (drawn) io.err << "\r\033[K" << std::flush;
  const double elapsed = now();

  if (run->running()) {
    const int signal = g_continuum_stop;
    if (auto w = write_checkpoint(elapsed); !w) return dla::unexpected(std::move(w).error());
    io.err << "dla grow: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " at "
           << run->particle_count() << " of " << run->params().particles
           << " particles; checkpoint written, resume with: dla grow --resume " << dir.string()
           << '\n';
    return 128 + signal;
  }

  const auto positions_path = dir / "positions.csv";
  if (auto w = dla::file::write_whole_file(positions_path, grow::continuum_positions_csv(*run));
      !w) {
    return failed(positions_path, w.error());
  }
  auto measured = write_measured(dir, *run, g.pictures);
  if (!measured) return dla::unexpected(std::move(measured).error());
  // run.json last, with the record of every other result file.
  std::vector<dla::file::file_record> records;
  for (const char* name :
       {"positions.csv", "dimension.json", "aggregate.png", "dimension.png", "aggregate.ply"}) {
    if (!std::filesystem::exists(dir / name)) continue;
    auto record = dla::file::record_of(dir / name);
    if (!record) return dla::unexpected(std::move(record).error());
    records.push_back(std::move(record).value());
  }
  const auto run_json_path = dir / dla::file::run_record_name;
  if (auto w = dla::file::write_whole_file(
          run_json_path, grow::continuum_run_json(*run, version, elapsed, records));
      !w) {
    return failed(run_json_path, w.error());
  }
  std::error_code ec;
  std::filesystem::remove(checkpoint_path, ec);

  const double per_second = elapsed > 0 ? static_cast<double>(run->moves()) / elapsed : 0;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", elapsed);
  io.out << "particles  " << run->particle_count() << '\n'
         << "radius     " << dla::text::render_f64(run->max_radius()).view() << '\n'
         << "updates    " << run->moves() << " (" << rate_text(per_second) << "/s)\n"
         << "elapsed    " << seconds << '\n';
  const std::string summary = report::render_summary(*measured);
  const std::size_t first_end = summary.find('\n');
  io.out << (first_end == std::string::npos ? summary : summary.substr(first_end + 1));
  io.out << "files in " << dir.string() << ": positions.csv dimension.json";
  if (g.pictures) {
    io.out << " aggregate.png" << (measured->estimates.empty() ? "" : " dimension.png")
           << (run->params().dim == 3 ? " aggregate.ply" : "");
  }
  io.out << " run.json\n";
  return 0;
}

}  // namespace dla::app
