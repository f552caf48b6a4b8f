// `dla grow --space continuum` (see grow_continuum.hpp).
#include "dla/grow_continuum.hpp"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "dla/analysis/dimension.hpp"
#include "dla/continuum/overlap.hpp"
#include "dla/file/file.hpp"
#include "dla/file/folder_lock.hpp"
#include "dla/file/input_file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/fit_panels.hpp"
#include "dla/grow/continuum_run.hpp"
#include "dla/grow/folder.hpp"
#include "dla/grow_common.hpp"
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

// Takes an off-lattice growth from its arguments or a checkpoint to a folder of results.
// run_continuum_grow gets its parameters from continuum_parameters_of, then either begins a run in
// the --out folder, with any start particles vetted by read_start, or restores one from the
// checkpoint's bytes. Both branches fill the same optional run, which one loop advances in chunks.
// A stop signal leaves a checkpoint behind; a finished run writes positions.csv, then the files of
// write_measured, then run.json, and the checkpoint is removed last.
dla::unexpected<dla::error> failed(const std::filesystem::path& path, const dla::error& e) {
  return dla::unexpected(dla::error("cannot write " + path.string() + ": " + e.message, e.os_code));
}

// The count of start particles is passed in because the parameters hold only the path of the start
// file. An empty path means there was none, and the clause is left out.
std::string describe(const grow::continuum_parameters& p, std::size_t start_count) {
  std::string out = std::to_string(p.particles) + " particles " +
                    std::string(dla::space::row(p.kind).placed) + ", seed " +
                    std::to_string(p.seed) + ", stick " + dla::text::debug_float(p.stick);
  if (!p.start.empty()) {
    out += ", on the " + std::to_string(start_count) + " particles of " + p.start;
  }
  return out;
}

// Puts the run's parameters into the form that mismatch compares with the arguments on --resume.
// Release and walk stay empty because continuum_parameters_of checks those two options but copies
// neither into the parameters.
saved_run saved_of(const grow::continuum_parameters& p) {
  return {.kind = p.kind,
          .seed = p.seed,
          .particles = p.particles,
          .stick = p.stick,
          .release = std::nullopt,
          .walk = std::nullopt,
          .start = p.start};
}

// The start particles of --start FILE, checked: readable, an off-lattice
// positions file of the run's dimension, not empty, no two overlapping.
dla::expected<std::vector<std::array<double, 3>>> read_start(const std::filesystem::path& path,
                                                             dla::space::kind kind) {
  auto read = dla::io::read_real_positions(path);
  if (!read) {
    return dla::unexpected(dla::error("--start " + read.error().message, read.error().os_code));
  }
  // A planar file given to a 3D run is refused here with "its particles are 2D, the run is 3D".
  if (read->kind != kind) {
    return dla::unexpected(dla::error("--start " + path.string() + ": its particles are " +
                                      std::to_string(dla::space::row(read->kind).dim) +
                                      "D, the run is " + std::to_string(dla::space::row(kind).dim) +
                                      "D"));
  }
  // find_overlap takes the dimension as a template argument, so the run-time kind is first turned
  // into a compile-time constant k.
  const auto overlap =
      dla::space::visit_kind_of<dla::space::coordinate_type::real>(kind, [&](auto k) {
        std::vector<dla::space::point_of<decltype(k)::value>> pts;
        for (const auto& p : read->points) {
          auto& q = pts.emplace_back();
          // The points read carry three numbers whatever their dimension; only as many as the kind
          // has are copied, so a planar point loses its third.
          for (std::size_t a = 0; a < q.size(); ++a) q[a] = p[a];
        }
        return continuum::find_overlap<static_cast<int>(dla::space::row(decltype(k)::value).dim)>(
            pts);
      });
  if (overlap) {
    const auto& a = read->points[overlap->first];
    const auto& b = read->points[overlap->second];
    // The distance is worked out again for the message only. Centres (0, 0) and (0.3, 0.4) give
    // sqrt(0.09 + 0.16) = 0.5, less than one diameter. The indices count from 0, the message from
    // 1.
    const double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
    return dla::unexpected(dla::error(
        "--start " + path.string() + ": particles " + std::to_string(overlap->first + 1) + " and " +
        std::to_string(overlap->second + 1) + " overlap (centres " +
        std::string(dla::text::render_f64(d).view()) + " apart, less than one diameter)"));
  }
  // The move is spelled out because a member of a local is not moved by a plain return; without it
  // the points would be copied.
  return std::move(read->points);
}

// dimension.json of the finished run and, unless `pictures` is false, its
// pictures (aggregate.png, dimension.png, in 3D aggregate.ply); the report.
dla::expected<report::dimension_report> write_measured(const std::filesystem::path& dir,
                                                       const grow::continuum_run& run,
                                                       bool pictures) {
  const analysis::real_points real{run.params().kind, run.points()};
  report::dimension_report measured = report::measure("positions.csv", real, {});
  const auto json_path = dir / "dimension.json";
  // Written before the test of `pictures`, since a data-only run keeps this file too.
  if (auto w = dla::file::write_whole_file(json_path, report::render_json(measured)); !w) {
    return failed(json_path, w.error());
  }
  if (!pictures) return measured;
  const auto picture_path = dir / "aggregate.png";
  auto picture = image::render_spheres(real.p, 1.0);
  if (!picture) return failed(picture_path, picture.error());
  if (auto w = image::write_png(picture_path, *picture); !w) return failed(picture_path, w.error());
  if (dla::space::row(real.kind).solid) {
    const auto cloud_path = dir / "aggregate.ply";
    if (auto w = image::write_ply(cloud_path, real.p); !w) return failed(cloud_path, w.error());
  }
  // With no estimate there is nothing to plot. run_continuum_grow passes the same condition to
  // result_files_of, so the two must change together, or run.json would be asked to record a
  // figure that was not written.
  if (!measured.estimates.empty()) {
    const auto figure_path = dir / "dimension.png";
    if (auto w = plot::write_fit_figure(figure_path, fit_panels(measured)); !w) {
      return failed(figure_path, w.error());
    }
  }
  return measured;
}

}  // namespace

// substr cuts its length to what is there, so a file shorter than the marker compares unequal
// instead of reading past its end.
bool is_continuum_checkpoint(std::string_view first_bytes) {
  return first_bytes.substr(0, grow::continuum_checkpoint_kind.size()) ==
         grow::continuum_checkpoint_kind;
}

dla::expected<grow::continuum_parameters> continuum_parameters_of(const Grow& g) {
  // Off the lattice whether or not --space said so (a resumed run's
  // checkpoint may).
  const dla::space::kind kind = g.kind_in("continuum");
  // The release rule is only checked for this kind; it is not stored in the parameters.
  if (g.release) {
    if (auto ok = dla::run::check_release(kind, *g.release); !ok)
      return dla::unexpected(ok.error());
  }
  // Any --walk ends here. The error is taken without testing for success, so check_walk has to
  // fail for every walk paired with an off-lattice kind.
  if (g.walk) {
    return dla::unexpected(
        dla::run::check_walk(kind, dla::run::release_rule::sphere, *g.walk).error());
  }
  grow::continuum_parameters p;
  p.kind = kind;
  {
    // The rules of every run for what all kinds share, in the same words.
    dla::run::parameters shared;
    // This object serves the check alone. Options not given keep its defaults during the check,
    // while p keeps its own defaults below.
    shared.kind = p.kind;
    if (g.particles) shared.particles = *g.particles;
    if (g.stick) shared.stick = *g.stick;
    if (auto ok = dla::run::check(shared); !ok) return dla::unexpected(ok.error());
  }
  if (g.seed) p.seed = *g.seed;
  if (g.particles) p.particles = *g.particles;
  if (g.stick) p.stick = *g.stick;
  return p;
}

// Bad arguments end as a usage error, a failed read or write as an unexpected error, a stopped run
// with the status of report_stopped, and a finished one with 0.
status run_continuum_grow(const Grow& g, const context& io) {
  const auto checked = continuum_parameters_of(g);
  if (!checked) return usage_error(io, checked.error().message);
  catch_stop_signals();
  const std::string version(dla::version::toolkit_version());
  // Without --out the --resume folder is dereferenced untested, so the caller must have made sure
  // that one of the two was given.
  const std::filesystem::path dir = g.out ? *g.out : *g.resume;
  const std::filesystem::path checkpoint_path = dir / dla::run::checkpoint_name;

  // One run at a time in a folder: the second is refused with the first's pid.
  std::optional<dla::file::folder_lock> lock;
  // The lock is declared outside the lambda so that what lock_run_folder puts there lasts until
  // this function returns, past the last write.
  const auto lock_dir = [&] { return lock_run_folder(dir, lock); };

  std::optional<grow::continuum_run> run;
  double elapsed_before = 0;
  if (g.out) {
    grow::continuum_parameters p = *checked;
    std::vector<std::array<double, 3>> start;
    if (g.start) {
      p.start = g.start->string();
      auto read = read_start(*g.start, p.kind);
      if (!read) return dla::unexpected(std::move(read).error());
      start = std::move(read).value();
      // --particles is the total, start particles included: 500 is refused for a start of 800,
      // while 800 for 800 passes.
      if (start.size() > p.particles) {
        return dla::unexpected(dla::error("--particles " + std::to_string(p.particles) +
                                          " is fewer than the " + std::to_string(start.size()) +
                                          " particles of " + p.start));
      }
    }
    // The folder is prepared first so that there is one to lock. Old results are looked for only
    // under the lock, so that no other run holding it can add files between the look and the
    // removal.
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
      // The start particles are already in memory at this point, so --start may name a file that
      // is itself removed here.
      if (auto removed = grow::remove_results(dir); !removed) {
        return dla::unexpected(std::move(removed).error());
      }
    }
    run = grow::continuum_run::begin(p, start);
    io.out << "dla grow: " << describe(p, run->start_count()) << ", into " << dir.string() << '\n';
  } else {
    std::error_code ec;
    // A path that is no directory skips the lock and falls through to the checkpoint read, which
    // gives the refusal. The error_code form keeps is_directory from throwing.
    if (std::filesystem::is_directory(dir, ec)) {
      if (auto locked = lock_dir(); !locked) return dla::unexpected(std::move(locked).error());
    }
    // A checkpoint that is missing, a folder or unreadable is one refusal.
    const auto bytes = dla::file::read_start(checkpoint_path);
    if (!bytes) {
      return dla::unexpected(dla::error("cannot read the checkpoint " + checkpoint_path.string()));
    }
    // Besides the run this hands back the seconds spent in earlier sessions, through
    // elapsed_before.
    auto resumed = grow::continuum_run::resume(*bytes, &elapsed_before);
    if (!resumed) {
      return dla::unexpected(dla::error("checkpoint " + checkpoint_path.string() +
                                        " refused: " + resumed.error().message));
    }
    // An empty string means that the arguments given agree with the checkpoint.
    if (const std::string differs = mismatch(g, saved_of(resumed->params())); !differs.empty()) {
      return dla::unexpected(
          dla::error("checkpoint " + checkpoint_path.string() +
                     " refused: it belongs to a run with other parameters: " + differs));
    }
    // On a resume the folder is prepared only once the checkpoint has been accepted, unlike the
    // --out branch, which needs it earlier.
    if (auto ready = grow::prepare_folder(dir); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
    run = std::move(resumed).value();
    io.out << "dla grow: resuming " << describe(run->params(), run->start_count()) << ", in "
           << dir.string() << ", at " << run->particle_count() << " particles\n";
  }
  io.out.flush();

  // Serves both the periodic checkpoints and the one at a stop. The elapsed time it stores covers
  // all sessions, so the next resume counts on from there.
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
    // A run resumed with 120 s behind it reads 125 s after five more. The steady clock is not
    // moved by changes to the system time.
    return elapsed_before +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  progress_estimate estimate;
  // Starting at -1 makes the first pass draw at once. The other marks start from the resumed time
  // and moves, so that earlier sessions count neither towards the checkpoint interval nor the
  // rate.
  double last_drawn = -1, last_checkpoint = elapsed_before, last_time = elapsed_before;
  std::uint64_t last_moves = run->moves();
  double rate = 0;
  bool drawn = false;
  // Chunks of about 10 ms, so that a signal or a redraw waits no longer; the
  // particles are the same however the run is cut.
  std::uint64_t chunk = 16;
  while (run->running() && stop_signal() == 0) {
    const double before = now();
    run->advance(chunk);
    const double elapsed = now();
    const double took = elapsed - before;
    // Above 20 ms the chunk halves, down to 1; below 5 ms it doubles, up to 65536; in between it
    // stays. A 4 ms chunk doubled takes about 8 ms, well short of the halving limit, so the size
    // settles.
    chunk = took > 0.02 ? std::max<std::uint64_t>(1, chunk / 2)
                        : (took < 0.005 ? std::min<std::uint64_t>(chunk * 2, 1 << 16) : chunk);
    // An interval of 0 turns periodic checkpoints off. A run that has just finished skips this
    // one, as its results follow.
    if (g.checkpoint_every > 0 && elapsed - last_checkpoint >= g.checkpoint_every &&
        run->running()) {
      if (auto w = write_checkpoint(elapsed); !w) return dla::unexpected(std::move(w).error());
      last_checkpoint = elapsed;
    }
    if (show_progress && elapsed - last_drawn >= 0.2) {
      estimate.record(run->particle_count(), elapsed);
      if (elapsed > last_time) {
        // The rate covers the time since the last redraw, not the whole run: 300000 moves in 0.25
        // s show as 1.2 million per second.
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

  // Still running here means that a signal ended the loop. If the signal came during the chunk
  // that finished the run, the results are written as usual.
  if (run->running()) {
    const int signal = stop_signal();
    if (auto w = write_checkpoint(elapsed); !w) return dla::unexpected(std::move(w).error());
    return report_stopped(io, signal, run->particle_count(), run->params().particles, dir);
  }

  const auto positions_path = dir / "positions.csv";
  if (auto w = dla::file::write_whole_file(positions_path, grow::continuum_positions_csv(*run));
      !w) {
    return failed(positions_path, w.error());
  }
  auto measured = write_measured(dir, *run, g.pictures);
  if (!measured) return dla::unexpected(std::move(measured).error());
  // run.json last, with the record of every other result file.
  const std::vector<dla::run::result_file> files =
      dla::run::result_files_of(run->params().kind, !measured->estimates.empty(), g.pictures);
  std::vector<dla::file::file_record> records;
  for (dla::run::result_file f : files) {
    // run.json cannot record itself: its content depends on the records gathered here.
    if (f == dla::run::result_file::run_record) continue;
    const std::filesystem::path path = dir / dla::run::file_name(f);
    auto record = dla::file::record_of(path);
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
  // Removed only after run.json is in place, so a failure in any earlier write leaves an existing
  // checkpoint to resume from. A failed removal is ignored, because the results are complete by
  // then.
  std::filesystem::remove(checkpoint_path, ec);

  report_finished(io, run->particle_count(), dla::text::render_f64(run->max_radius()).view(),
                  run->moves(), elapsed, *measured, dir, files);
  return 0;
}

}  // namespace dla::app
