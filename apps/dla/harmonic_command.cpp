// `dla harmonic`: its arguments, the probes in chunks with the progress line
// and the stop signals, and the results written whole.
#include "dla/harmonic_command.hpp"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <span>
#include <string>

#include "dla/file/file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/grow/folder.hpp"
#include "dla/harmonic/probe_run.hpp"
#include "dla/harmonic/results.hpp"
#include "dla/input.hpp"
#include "dla/io/real_positions.hpp"
#include "dla/progress.hpp"

namespace dla::app {
namespace {

// The signal that asked the run to stop, 0 while none has.
volatile std::sig_atomic_t g_stop_signal = 0;

// Releases probe walkers at a stored aggregate and turns their hits into growth probabilities and
// a spectrum. Harmonic::from fills the options that Harmonic::run uses; run starts a probe_run
// from lattice sites or from real positions, and from there on both kinds share one loop and one
// output path. The handler here only stores the signal's number, and the loop looks at it between
// chunks. A run stopped short writes no files, since the results are measured and written after
// the last probe.
extern "C" void on_harmonic_stop(int signal) {
  g_stop_signal = signal;
}

// One handler serves both signals. The flags stay zero, so the handler remains installed after the
// first signal and an interrupted system call is not asked to restart.
void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_harmonic_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Probes between looks at the clock and the signals: a few milliseconds of
// walks on a small aggregate, well under a second on a large one.
constexpr std::uint64_t kChunk = 256;

// Needs a total above 0 and done no greater than total, or the bar's lengths go wrong. 512 of 1024
// probes give the fraction 0.5 and 12 '#' followed by 12 '.'.
std::string probe_progress(std::uint64_t done, std::uint64_t total, double elapsed) {
  constexpr int kWidth = 24;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  // Without a rate there is no estimate, and -1 is handed to clock_text in its place.
  const double left = rate > 0 ? static_cast<double>(total - done) / rate : -1;
  char text[200];
  std::snprintf(
      text, sizeof text, "%llu/%llu probes [%s] %5.1f%%  %.1f k probes/s  %s elapsed  %s left",
      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), bar.c_str(),
      100.0 * fraction, rate / 1e3, clock_text(elapsed).c_str(), clock_text(left).c_str());
  return text;
}

// Whether `path` is an off-lattice positions file; a file in a run's folder
// is probed only while it is the one the run recorded.
dla::expected<bool> is_off_lattice(const std::filesystem::path& path) {
  // A file that fails this check is an error, kept apart from the plain answer false, which sends
  // the caller to the lattice reader.
  if (auto recorded = dla::file::check_recorded(path); !recorded) {
    return dla::unexpected(std::move(recorded).error());
  }
  return is_off_lattice_file(path);
}

}  // namespace

// The ids are the keys by which from() looks the values up, so a renamed id has to change in both
// places.
dla::cmdline::Command Harmonic::command() {
  using dla::cmdline::Arg;
  using dla::cmdline::ValueType;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              Arg{.id = "positions",
                  .value_name = "POSITIONS",
                  .about = "positions file or full-data JSON history of the aggregate"},
              Arg{.id = "probes",
                  .value_name = "M",
                  .type = ValueType::U64,
                  .long_name = "probes",
                  .required = true,
                  .about = "probe walkers to release"},
              Arg{.id = "walk",
                  .value_name = "WALK",
                  .type = ValueType::OneOf,
                  .long_name = "walk",
                  .possible_values = {"jumps", "steps"},
                  .about = "how probes move on a lattice: lattice jumps (the default), or unit "
                           "steps everywhere; off the lattice leave it out"},
              Arg{.id = "seed",
                  .value_name = "S",
                  .type = ValueType::U64,
                  .long_name = "seed",
                  .default_value = "1",
                  .about = "seed of the probes' own random stream"},
              Arg{.id = "json",
                  .long_name = "json",
                  .flag = true,
                  .about = "print one JSON object instead of the summary"},
              Arg{.id = "out",
                  .value_name = "DIR",
                  .long_name = "out",
                  .about = "write harmonic.csv and spectrum.csv into DIR (made when missing)"},
              Arg{.id = "progress",
                  .long_name = "progress",
                  .flag = true,
                  .about = "show the progress line even when stderr is not a terminal"},
          },
      .about = "Growth probabilities of an aggregate by probe walkers, and their spectrum",
  };
}

Harmonic Harmonic::from(const dla::cmdline::Matches& m) {
  Harmonic h;
  h.positions = m.get<std::string>("positions");
  h.probes = m.get<std::uint64_t>("probes");
  h.seed = m.get<std::uint64_t>("seed");
  // --walk has no default value, so leaving it out stays visible: run() refuses it off the lattice
  // and takes jumps on a lattice.
  if (m.has("walk")) {
    // The parser admits only "jumps" and "steps", so whatever is not "steps" is "jumps".
    h.walk = m.get<std::string>("walk") == "steps" ? harmonic::probe_walk::steps
                                                   : harmonic::probe_walk::jumps;
  }
  h.json = m.flag("json");
  if (m.has("out")) h.out = std::filesystem::path(m.get<std::string>("out"));
  h.progress = m.flag("progress");
  return h;
}

status Harmonic::run(const context& io) const {
  // Zero probes would leave the loop without a pass and the measurement without a single hit.
  if (probes == 0) {
    io.err << "error: --probes 0: at least one probe is needed\n\nFor more information, try "
              "'--help'.\n";
    return 2;
  }
  auto off_lattice = is_off_lattice(positions);
  if (!off_lattice) return dla::unexpected(std::move(off_lattice).error());
  if (*off_lattice && walk) {
    return usage_error(
        io, "--walk " + std::string(*walk == harmonic::probe_walk::steps ? "steps" : "jumps") +
                ": off the lattice the walk is the Brownian one of exact jumps; "
                "leave --walk out");
  }
  // Filled only for a lattice aggregate. It is declared out here because its points are needed
  // again for the measurement after the loop.
  space::aggregate a;
  // The empty error is a placeholder; both branches below either replace it or return.
  dla::expected<harmonic::probe_run> started = dla::unexpected(dla::error(""));
  if (*off_lattice) {
    auto read = io::read_real_positions(positions);
    if (!read) return dla::unexpected(std::move(read).error());
    started = harmonic::probe_run::start_continuum(read->kind, read->points, seed);
  } else {
    auto particles = read_particles(positions);
    if (!particles) return dla::unexpected(std::move(particles).error());
    a = std::move(particles).value();
    started = harmonic::probe_run::start(a, seed, walk.value_or(harmonic::probe_walk::jumps));
  }
  if (!started) {
    return dla::unexpected(dla::error(positions.string() + ": " + started.error().message));
  }
  harmonic::probe_run& run = started.value();
  // The folder is made and tried before the probes, so a run whose results
  // could not be kept never starts.
  if (out) {
    if (auto ready = grow::prepare_folder(*out); !ready) {
      return dla::unexpected(std::move(ready).error());
    }
  }

  // Cleared before the handlers go in, so that a signal kept from an earlier call cannot stop this
  // run at once.
  g_stop_signal = 0;
  catch_stop_signals();
  const bool show_progress = progress || ::isatty(STDERR_FILENO) == 1;
  const auto start = std::chrono::steady_clock::now();
  double last_drawn = -1;
  bool drawn = false;
  while (run.counts().probes < probes) {
    if (g_stop_signal != 0) break;
    // The last chunk is cut to what remains, so the count ends exactly on the request: 1000 probes
    // go as 256, 256, 256 and 232.
    run.advance(std::min<std::uint64_t>(kChunk, probes - run.counts().probes));
    if (show_progress) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (elapsed - last_drawn >= 0.2) {
        // The carriage return goes back to the start of the line, and the escape sequence wipes
        // what a longer earlier text left behind.
        io.err << '\r' << probe_progress(run.counts().probes, probes, elapsed) << "\033[K"
               << std::flush;
        last_drawn = elapsed;
        drawn = true;
      }
    }
  }
  if (drawn) io.err << "\r\033[K" << std::flush;
  // A signal that arrives during the last chunk finds all probes done, and the results are then
  // kept instead of being thrown away.
  if (g_stop_signal != 0 && run.counts().probes < probes) {
    // Read once into a plain int, so that the message and the exit status speak of the same signal
    // even if another arrives.
    const int signal = g_stop_signal;
    io.err << "dla harmonic: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " after "
           << run.counts().probes << " of " << probes << " probes; nothing written\n";
    // The shell's convention for an end by signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives
    // 143.
    return 128 + signal;
  }

  // Off the lattice the spectrum bins the contact points and the aggregate's
  // box count its particles' centres (the cells that are the run's sites).
  auto result = harmonic::measure(positions.string(), seed, run.counts(), run.contact_counts(),
                                  *off_lattice ? std::span<const space::site>(run.counts().sites)
                                               : std::span<const space::site>(a.points));
  if (!result) {
    return dla::unexpected(dla::error(positions.string() + ": " + result.error().message));
  }
  if (out) {
    const std::string harmonic_csv = harmonic::render_harmonic_csv(run.counts());
    if (auto w = file::write_whole_file(*out / "harmonic.csv", harmonic_csv); !w) {
      return dla::unexpected(std::move(w).error());
    }
    const std::string spectrum_csv = harmonic::render_spectrum_csv(result->spectrum);
    if (auto w = file::write_whole_file(*out / "spectrum.csv", spectrum_csv); !w) {
      return dla::unexpected(std::move(w).error());
    }
  }
  // Printed after the files are written, so a summary on stdout means that they were kept.
  io.out << (json ? harmonic::render_json(*result, run.counts())
                  : harmonic::render_summary(*result, run.counts()));
  // Left out with --json, so that stdout holds the one JSON object and nothing after it.
  if (!json && out) io.out << "files in " << out->string() << ": harmonic.csv spectrum.csv\n";
  return 0;
}

}  // namespace dla::app
