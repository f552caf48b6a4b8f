// The stop signals, the folder lock and the checkpoint's parameter check of
// `dla grow` (see grow_common.hpp).
#include "dla/grow_common.hpp"

#include <csignal>
#include <cstdio>

#include "dla/text/numbers.hpp"

namespace dla::app {
namespace {

// volatile sig_atomic_t is the type the language lets a handler write while the interrupted code
// reads it. A plain int would not carry that guarantee.
volatile std::sig_atomic_t g_stop_signal = 0;

// Only stores the number, since little else is allowed inside a handler. A later signal replaces
// an earlier one, so SIGINT followed by SIGTERM is reported as SIGTERM.
extern "C" void on_stop_signal(int signal) {
  g_stop_signal = signal;
}

}  // namespace

void catch_stop_signals() {
  // Cleared before the handlers are installed: a second run in the same process does not inherit
  // an old stop, and a signal caught after installation is not wiped out.
  g_stop_signal = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() {
  return g_stop_signal;
}

dla::expected<void> lock_run_folder(const std::filesystem::path& dir,
                                    std::optional<dla::file::folder_lock>& lock) {
  // On failure `lock` is left as it was. The temporaries are removed only with the lock held,
  // because before that they could belong to a run still writing in the folder.
  auto taken = dla::file::lock_folder(dir);
  if (!taken) return dla::unexpected(std::move(taken).error());
  lock = std::move(taken).value();
  dla::file::remove_stale_temporaries(*lock);
  return {};
}

int report_stopped(const context& io, int signal, std::uint64_t particles,
                   std::uint64_t of_particles, const std::filesystem::path& dir) {
  io.err << "dla grow: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " at "
         << particles << " of " << of_particles
         << " particles; checkpoint written, resume with: dla grow --resume " << dir.string()
         << '\n';
  // SIGINT is 2 and SIGTERM 15 on Linux, giving 130 and 143. The message calls anything but SIGINT
  // a SIGTERM, which holds while catch_stop_signals installs just these two.
  return 128 + signal;
}

void report_finished(const context& io, std::uint64_t particles, std::string_view radius,
                     std::uint64_t updates, double elapsed_seconds,
                     const report::dimension_report& measured, const std::filesystem::path& dir,
                     std::span<const dla::run::result_file> files) {
  // A run with no measured time shows a rate of 0 instead of dividing by zero. With 25,000,000
  // updates in 10 seconds the rate is 2,500,000, printed as "2.5 M/s".
  const double per_second =
      elapsed_seconds > 0 ? static_cast<double>(updates) / elapsed_seconds : 0;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f M", per_second / 1e6);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", elapsed_seconds);
  io.out << "particles  " << particles << '\n'
         << "radius     " << radius << '\n'
         << "updates    " << updates << " (" << rate << "/s)\n"
         << "elapsed    " << seconds << '\n';
  const std::string summary = report::render_summary(measured);
  // Skips up to and including the first newline; a summary without one is printed whole.
  const std::size_t first_end = summary.find('\n');
  io.out << (first_end == std::string::npos ? summary : summary.substr(first_end + 1));
  io.out << "files in " << dir.string() << ":";
  for (dla::run::result_file f : files) io.out << ' ' << dla::run::file_name(f);
  io.out << '\n';
}

// An option takes part only when it was given, and release, walk and start also need a saved
// value. The saved kind is split into space and dimension, so each difference is named by its own
// option.
std::string mismatch(const Grow& g, const saved_run& saved) {
  std::string out;
  const auto add = [&](const std::string& option, const std::string& given,
                       const std::string& had) {
    out += (out.empty() ? "" : ", ") + option + " " + given + " (the checkpoint's is " + had + ")";
  };
  const space::kind_row& row = space::row(saved.kind);
  if (g.space && *g.space != row.space) add("--space", *g.space, std::string(row.space));
  if (g.dim && *g.dim != row.dim) {
    add(dla::run::dim_option.flag(), std::to_string(*g.dim), std::to_string(row.dim));
  }
  if (g.seed && *g.seed != saved.seed) {
    add(dla::run::seed_option.flag(), std::to_string(*g.seed), std::to_string(saved.seed));
  }
  if (g.particles && *g.particles != saved.particles) {
    add(dla::run::particles_option.flag(), std::to_string(*g.particles),
        std::to_string(saved.particles));
  }
  // Compared exactly, with no tolerance: both sides are floats, so giving the same decimal again
  // yields the same value.
  if (g.stick && !(*g.stick == saved.stick)) {
    add(dla::run::stick_option.flag(), dla::text::debug_float(*g.stick),
        dla::text::debug_float(saved.stick));
  }
  if (g.release && saved.release && *g.release != *saved.release) {
    add(dla::run::release_option.flag(), std::string(dla::run::release_name(*g.release)),
        std::string(dla::run::release_name(*saved.release)));
  }
  if (g.walk && saved.walk && *g.walk != *saved.walk) {
    add(dla::run::walk_option.flag(), std::string(dla::run::walk_name(*g.walk)),
        std::string(dla::run::walk_name(*saved.walk)));
  }
  // The paths are compared as text, so "./a" and "a" count as different even when they name the
  // same file. An empty saved text means the run had no start file and is shown as "none".
  if (g.start && saved.start && g.start->string() != *saved.start) {
    add("--start", g.start->string(), saved.start->empty() ? "none" : *saved.start);
  }
  return out;
}

}  // namespace dla::app
