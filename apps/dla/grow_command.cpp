// `dla grow`: its arguments, the choice between a new and a resumed run, the
// signals, the progress line and the report at the end.
#include "dla/grow_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "dla/file/folder_lock.hpp"
#include "dla/file/input_file.hpp"
#include "dla/grow/folder.hpp"
#include "dla/grow/grow_run.hpp"
#include "dla/grow_common.hpp"
#include "dla/grow_continuum.hpp"
#include "dla/grow_results.hpp"
#include "dla/options.hpp"
#include "dla/progress.hpp"
#include "dla/report/dimension_report.hpp"
#include "dla/run/result_files.hpp"
#include "dla/text/numbers.hpp"
#include "dla/version/version.hpp"

namespace dla::app {
namespace {

// The first bytes of the file at `path` ("" when it cannot be read).
std::string checkpoint_head(const std::filesystem::path& path) {
  // At most the first 8 bytes are read, so telling the checkpoint's kind does not load the file. A
  // failed read is dropped here; on the lattice path grow::read_checkpoint opens the file again
  // and its error is the one reported.
  auto head = dla::file::read_start(path, 8);
  return head ? std::move(*head) : std::string();
}

// Shared by the start line and the resume line. The walk is named only when it is jumps, so a run
// with the other rule prints nothing about it.
std::string describe(const dla::run::parameters& p) {
  return std::to_string(p.particles) + " particles " + std::string(space::row(p.kind).placed) +
         ", seed " + std::to_string(p.seed) + ", stick " + dla::text::debug_float(p.stick) +
         ", release " + std::string(dla::run::release_name(p.release)) +
         (p.walk == dla::run::walk_rule::jumps ? ", walk jumps" : "");
}

// The empty start makes mismatch() skip its --start comparison; run() has already refused --start
// by the time a lattice checkpoint is compared. Release and walk are filled, so both are compared
// when given.
saved_run saved_of(const dla::run::parameters& p) {
  return {.kind = p.kind,
          .seed = p.seed,
          .particles = p.particles,
          .stick = p.stick,
          .release = p.release,
          .walk = p.walk,
          .start = std::nullopt};
}

}  // namespace

// The ids are the keys that from() looks up, so a changed id must change there too.
// checkpoint_every carries a default value, which is why from() reads it without asking has()
// first.
dla::cmdline::Command Grow::command() {
  using dla::cmdline::Arg;
  using dla::cmdline::ValueType;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              run_parameter_option(dla::run::dim_option, ValueType::OneOf, false),
              run_parameter_option(dla::run::seed_option, ValueType::U64, false),
              run_parameter_option(dla::run::particles_option, ValueType::U64, false),
              run_parameter_option(dla::run::stick_option, ValueType::F32, false),
              run_parameter_option(dla::run::release_option, ValueType::OneOf, false),
              run_parameter_option(dla::run::walk_option, ValueType::OneOf, false),
              Arg{.id = "space",
                  .value_name = "SPACE",
                  .type = ValueType::OneOf,
                  .long_name = "space",
                  .possible_values = space_choices(),
                  .about = "lattice, or continuum: disks (balls) of diameter 1 off the lattice "
                           "[default: lattice]"},
              Arg{.id = "start",
                  .value_name = "FILE",
                  .long_name = "start",
                  .about = "off the lattice: grow on the particles of this positions file"},
              Arg{.id = "out",
                  .value_name = "DIR",
                  .long_name = "out",
                  .about = "folder of the results (made when missing)"},
              Arg{.id = "force",
                  .long_name = "force",
                  .flag = true,
                  .about = "with --out: replace the results of another run in DIR"},
              Arg{.id = "resume",
                  .value_name = "DIR",
                  .long_name = "resume",
                  .about = "continue the run stopped in DIR from its checkpoint"},
              Arg{.id = "checkpoint_every",
                  .value_name = "SECONDS",
                  .type = ValueType::F64,
                  .long_name = "checkpoint-every",
                  .default_value = "60",
                  .about = "seconds between checkpoints, 0 for none"},
              Arg{.id = "no_pictures",
                  .long_name = "no-pictures",
                  .flag = true,
                  .about = "write the data only: no aggregate.png, dimension.png or "
                           "aggregate.ply"},
              Arg{.id = "progress",
                  .long_name = "progress",
                  .flag = true,
                  .about = "show the progress line even when stderr is not a terminal"},
          },
      .about = "Grow an aggregate and measure it, with progress, checkpoints and resume",
  };
}

// An option that was not given stays empty instead of taking its default here. That difference is
// needed later: new_run_parameters() fills the gaps, while mismatch() compares only what was given
// with the checkpoint.
Grow Grow::from(const dla::cmdline::Matches& m) {
  Grow g;
  // A OneOf value arrives as text, so "3" becomes 3 here. std::stoi throws on a word that is not a
  // number, so the choices of --dim must stay numeric.
  if (m.has("dim")) g.dim = std::stoi(m.get<std::string>("dim"));
  if (m.has("seed")) g.seed = m.get<std::uint64_t>("seed");
  if (m.has("particles")) g.particles = m.get<std::uint64_t>("particles");
  if (m.has("stick")) g.stick = m.get<float>("stick");
  if (m.has("release")) g.release = dla::run::release_from_name(m.get<std::string>("release"));
  if (m.has("walk")) g.walk = dla::run::walk_from_name(m.get<std::string>("walk"));
  if (m.has("space")) g.space = m.get<std::string>("space");
  if (m.has("start")) g.start = std::filesystem::path(m.get<std::string>("start"));
  if (m.has("out")) g.out = std::filesystem::path(m.get<std::string>("out"));
  if (m.has("resume")) g.resume = std::filesystem::path(m.get<std::string>("resume"));
  g.checkpoint_every = m.get<double>("checkpoint_every");
  g.progress = m.flag("progress");
  g.force = m.flag("force");
  g.pictures = !m.flag("no_pictures");
  return g;
}

dla::space::kind Grow::kind() const {
  return kind_in(space ? *space : dla::space::row(dla::run::parameters{}.kind).space);
}

// The space is an argument, so a caller can ask for one other than --space while keeping the given
// --dim. A new word for either option needs its row in the table, since value() counts on finding
// one.
dla::space::kind Grow::kind_in(std::string_view space_name) const {
  // Both spaces have rows of each dimension --dim offers.
  return dla::space::kind_of(space_name,
                             dim.value_or(dla::space::row(dla::run::parameters{}.kind).dim))
      .value();
}

// The rules are checked after all given values are laid over the defaults, so they see the final
// combination. Nothing on disk is touched, and run() relies on that to refuse bad values before it
// makes a folder.
dla::expected<dla::run::parameters> Grow::new_run_parameters() const {
  dla::run::parameters p;  // the defaults
  p.kind = kind();
  if (seed) p.seed = *seed;
  if (particles) p.particles = *particles;
  if (stick) p.stick = *stick;
  if (release) p.release = *release;
  if (walk) p.walk = *walk;
  if (auto ok = dla::run::check(p); !ok) return dla::unexpected(std::move(ok).error());
  return p;
}

// Command-line mistakes return through usage_error with status 2, and later failures return an
// error, which the entry turns into status 1. Both branches below leave a filled `run` and its
// earlier elapsed time, and from there a new and a resumed run share the same path.
status Grow::run(const context& io) const {
  // Equal has_value() results mean both were given or neither was, so one test refuses both cases.
  // After it exactly one of the two holds a path.
  if (out.has_value() == resume.has_value()) {
    return usage_error(io, "give either --out DIR for a new run or --resume DIR to continue one");
  }
  // Written as a negated >= so that NaN, for which every comparison is false, is refused as well.
  // Infinity passes that test and is caught by isfinite.
  if (!(checkpoint_every >= 0) || !std::isfinite(checkpoint_every)) {
    return usage_error(io, "--checkpoint-every " +
                               std::string(dla::text::render_f64(checkpoint_every).view()) +
                               ": the seconds must be a number of at least 0 (0: no checkpoints)");
  }
  // Off the lattice: a run of its own kind, asked for or found in the
  // checkpoint to resume.
  if (!dla::space::row(kind()).on_lattice() ||
      (resume && is_continuum_checkpoint(checkpoint_head(*resume / dla::run::checkpoint_name)))) {
    // This branch leaves before the signals are caught and the folder is locked below. The
    // checkpoint's head is read only when the options name a lattice, so a continuum run can be
    // resumed without repeating --space.
    return run_continuum_grow(*this, io);
  }
  if (start) return usage_error(io, "--start FILE grows off the lattice: give --space continuum");
  // From here on a signal stops the run at its next chunk (or, before the
  // run starts, at its first): the start line printed below is the promise
  // that a SIGTERM now leaves a checkpoint.
  catch_stop_signals();
  const std::string version(dla::version::toolkit_version());
  const std::filesystem::path dir = out ? *out : *resume;
  const std::filesystem::path checkpoint_path = dir / dla::run::checkpoint_name;

  // One run at a time in a folder: the second is refused with the first's pid.
  std::optional<dla::file::folder_lock> lock;
  // The lock lives outside both branches so that it lasts through the growth and the report, until
  // run() returns. Each branch takes it at its own moment.
  const auto lock_dir = [&] { return lock_run_folder(dir, lock); };

  std::optional<grow::grow_run> run;
  double elapsed_before = 0;
  if (out) {
    // Parameters come before the folder, so a refused value leaves no new directory behind.
    auto checked = new_run_parameters();
    if (!checked) return usage_error(io, checked.error().message);
    const dla::run::parameters p = *checked;
    if (auto ready = grow::prepare_folder(dir); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
    // The folder must exist before it can be locked, and the lock must be held before its contents
    // are listed. Otherwise another run could add files between the listing and the removal.
    if (auto locked = lock_dir(); !locked) return dla::unexpected(std::move(locked).error());
    // A new run starts afresh, in a folder of its own: another run's results
    // or checkpoint beside this run's would be taken for its own. They are
    // replaced only when asked to, and removed before anything is written.
    if (const std::vector<std::string> held = grow::results_in(dir); !held.empty()) {
      if (!force) {
        std::string names;
        for (const std::string& n : held) names += (names.empty() ? "" : ", ") + n;
        // A checkpoint among the files means that run can still be continued, so the message then
        // offers --resume beside --force.
        const bool stopped =
            std::find(held.begin(), held.end(), dla::run::checkpoint_name) != held.end();
        return dla::unexpected(
            dla::error(dir.string() + " holds another run's " +
                       (stopped ? "checkpoint and results" : "results") + " (" + names +
                       "); give --force to replace them" +
                       (stopped ? ", --resume " + dir.string() + " to continue that run" : "") +
                       ", or another --out"));
      }
      if (auto removed = grow::remove_results(dir); !removed) {
        return dla::unexpected(std::move(removed).error());
      }
    }
    run = grow::grow_run::start(p);
    io.out << "dla grow: " << describe(p) << ", into " << dir.string() << '\n';
  } else {
    // The error_code form returns false for a missing directory instead of throwing. The lock is
    // then skipped, and the failed checkpoint read below reports the problem.
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
      if (auto locked = lock_dir(); !locked) return dla::unexpected(std::move(locked).error());
    }
    auto saved = grow::read_checkpoint(checkpoint_path);
    if (!saved) return dla::unexpected(std::move(saved).error());
    // Differing options are refused before the run is rebuilt, so the user sees which option
    // conflicts. Options left out do not count as differing.
    if (const std::string differs = mismatch(*this, saved_of(saved->params)); !differs.empty()) {
      return dla::unexpected(
          dla::error("checkpoint " + checkpoint_path.string() +
                     " refused: it belongs to a run with other parameters: " + differs));
    }
    auto resumed = grow::grow_run::resume(*saved);
    if (!resumed) {
      return dla::unexpected(dla::error("checkpoint " + checkpoint_path.string() +
                                        " refused: " + resumed.error().message));
    }
    // Prepared only once the checkpoint has been accepted, so a mistyped --resume path does not
    // create a folder.
    if (auto ready = grow::prepare_folder(dir); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
    run = std::move(resumed).value();
    elapsed_before = saved->elapsed_seconds;
    io.out << "dla grow: resuming " << describe(saved->params) << ", in " << dir.string() << ", at "
           << run->particle_count() << " particles\n";
  }
  // Without the flush, a stdout that goes to a pipe or file could hold the start line back during
  // the growth, and a process waiting for it before sending SIGTERM would not see it.
  io.out.flush();

  const bool show_progress = progress || ::isatty(STDERR_FILENO) == 1;
  progress_estimate estimate;
  // Starting at -1 lets the first chunk draw at once: at 0 seconds the gap is already 1, above the
  // 0.2 needed.
  double last_drawn = -1;
  // The rate counts from the updates and time the run begins with. A run resumed at 90 seconds
  // does not count its earlier updates as new ones in the first rate shown.
  std::uint64_t last_updates = run->updates();
  double last_time = elapsed_before;
  double rate = 0;
  bool drawn = false;
  grow::grow_hooks hooks;
  hooks.checkpoint_every = checkpoint_every;
  hooks.after_chunk = [&](const grow::grow_run& r, double elapsed) {
    // Returning true asks the growth to stop. The signal is tested before the drawing limit, so it
    // is noticed at every chunk, whether or not progress is shown.
    if (stop_signal() != 0) return true;
    if (show_progress && elapsed - last_drawn >= 0.2) {
      estimate.record(r.particle_count(), elapsed);
      // Guards the division when no time has passed, and keeps the previous rate then. For
      // example, 3,000,000 updates over 0.5 seconds give 6,000,000 per second.
      if (elapsed > last_time) {
        rate = static_cast<double>(r.updates() - last_updates) / (elapsed - last_time);
      }
      last_updates = r.updates();
      last_time = elapsed;
      // The carriage return goes back to the start of the line and the escape sequence erases what
      // is left after the new text, so a shorter line leaves no tail of a longer one.
      io.err << '\r'
             << progress_line(r.particle_count(), r.params().particles, rate, elapsed,
                              estimate.seconds_left(r.params().particles))
             << "\033[K" << std::flush;
      last_drawn = elapsed;
      drawn = true;
    }
    return false;
  };
  std::optional<report::dimension_report> measured;
  hooks.more_results = [&](const std::filesystem::path& folder,
                           const grow::grow_run& r) -> dla::expected<void> {
    // The report is kept in the outer `measured` because the final summary needs it after
    // grow_into has returned. A failure is passed back to grow_into as this hook's error.
    auto written = write_measured_results(folder, r, pictures);
    if (!written) return dla::unexpected(std::move(written).error());
    measured = std::move(written).value();
    return {};
  };

  auto result = grow::grow_into(dir, *run, elapsed_before, version, hooks);
  // Cleared before the result is looked at, so an error or stop message also starts on an empty
  // line.
  if (drawn) io.err << "\r\033[K" << std::flush;
  if (!result) return dla::unexpected(std::move(result).error());

  // This must return before the finished report, which dereferences `measured`; a stopped run may
  // not have filled it.
  if (result->end == grow::grow_end::stopped) {
    return report_stopped(io, stop_signal(), run->particle_count(), run->params().particles, dir);
  }

  // The file list is worked out from the kind, the presence of estimates and the pictures setting,
  // not read from the folder, so it must agree with what write_measured_results writes.
  report_finished(
      io, run->particle_count(), dla::text::debug_float(run->cluster_radius()), run->updates(),
      result->elapsed_seconds, *measured, dir,
      dla::run::result_files_of(run->params().kind, !measured->estimates.empty(), pictures));
  return 0;
}

}  // namespace dla::app
