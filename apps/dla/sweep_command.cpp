// `dla sweep`: its arguments, the signals of a local run, the progress line,
// and the report of what ran, what failed and where the summary is.
#include "dla/sweep_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dla/file/folder_lock.hpp"
#include "dla/options.hpp"
#include "dla/summary_plot.hpp"
#include "dla/sweep/number_text.hpp"
#include "dla/sweep/plan_file.hpp"
#include "dla/sweep/task_run.hpp"

namespace dla::app {
namespace {

namespace sw = dla::sweep;

// The signal that asked a local sweep (or one task) to stop, 0 while none has.
volatile std::sig_atomic_t g_stop_signal = 0;

// Does no more than store the number, since little else is allowed inside a signal handler.
// run_local_sweep polls the value through stop_requested and reads it again for its exit status.
extern "C" void on_sweep_stop_signal(int signal) {
  g_stop_signal = signal;
}

// SIGINT and SIGTERM no longer end this process while the guard lives: the
// children in the same process group get the signal too (Ctrl-C, a batch
// system's stop), write their checkpoints and exit, and this process waits
// for them, starts no more and says what is unfinished. A caught signal goes
// back to its default action in a child at exec, so grow handles it itself.
struct stop_signal_guard {
  struct sigaction old_int {};
  struct sigaction old_term {};
  stop_signal_guard() {
    // Forgets a signal seen under an earlier guard. This has to come before the handlers are
    // installed, or a signal arriving in between would be wiped out.
    g_stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = on_sweep_stop_signal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted continue after the handler instead of failing with EINTR;
    // the stop is noticed by looking at the flag, not by an interrupted call.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &old_int);
    sigaction(SIGTERM, &action, &old_term);
  }
  // Puts back the actions that were in force before, so a signal after the guard's end acts as it
  // did before the guard.
  ~stop_signal_guard() {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
  }
  // A copy would restore the old actions at its own end, while the first guard is still meant to
  // hold.
  stop_signal_guard(const stop_signal_guard&) = delete;
  stop_signal_guard& operator=(const stop_signal_guard&) = delete;
};

// SIGPIPE is ignored while the guard lives: a reader of the output that goes
// away (`dla sweep ... | head`) must not end the sweep between two task
// lines, leaving its grows unwatched and their runs without markers. The
// writes fail instead; the sweep finishes its work, and the entry reports the
// output it could not write. Children get the default action back (spawn).
struct broken_pipe_guard {
  struct sigaction old {};
  broken_pipe_guard() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, &old);
  }
  ~broken_pipe_guard() { sigaction(SIGPIPE, &old, nullptr); }
  broken_pipe_guard(const broken_pipe_guard&) = delete;
  broken_pipe_guard& operator=(const broken_pipe_guard&) = delete;
};

// Just these two signals are ever stored in g_stop_signal, so whatever is not SIGINT is SIGTERM.
const char* signal_name(int signal) {
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

// The path of this program, which the tasks run as `<dla> grow`; resolved,
// since /proc/self/exe names whichever program reads it.
dla::expected<std::filesystem::path> own_path() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return dla::unexpected(dla::error(
        "cannot find the dla program itself (/proc/self/exe): " + ec.message(), ec.value()));
  }
  return self;
}

// A grow that ended at SIGINT or SIGTERM: it exited 130 / 143 with its
// checkpoint written, or the signal came while it was starting, before it
// could catch one, and ended it with nothing to lose.
bool stopped_by_signal(const sw::task_result& r) {
  // A child ended by a signal is judged by that signal alone; the exit code counts only when there
  // was none. The codes are 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15).
  if (r.status.signal != 0) return r.status.signal == SIGINT || r.status.signal == SIGTERM;
  return r.status.code == 130 || r.status.code == 143;
}

// The status a stopped task reports: that of grow's own stop.
int stop_status(const sw::task_result& r) {
  // Both ways of stopping give the same number: a child killed by SIGTERM yields 128 + 15 = 143,
  // as does one that exited with 143 itself.
  return r.status.signal != 0 ? 128 + r.status.signal : r.status.code;
}

std::string task_name(std::size_t index, const std::vector<sw::task>& plan) {
  std::string text = "task " + std::to_string(index);
  // An index outside the plan is still named by its number, without reading past the end.
  if (index < plan.size()) text += " (" + sw::run_folder(plan[index]) + ")";
  return text;
}

std::string plural(std::size_t n, const std::string& word) {
  // Gives "0 tasks", "1 task", "3 tasks"; it suits words whose plural just adds an s.
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// "3 of 6 tasks done, 1 failed", redrawn on one line of a terminal.
struct progress_line {
  const context& io;
  // Standard error is tested because the line is drawn there: it still appears when standard
  // output is redirected, and no control characters land in an error log.
  bool shown = ::isatty(STDERR_FILENO) == 1;
  bool drawn = false;
  void draw(const sw::run_report& r) {
    if (!shown) return;
    // Skipped tasks count as done, so a repeated sweep starts from what earlier runs finished.
    io.err << "\rdla sweep: " << (r.succeeded + r.skipped) << " of " << r.planned << " tasks done";
    if (!r.failures.empty()) io.err << ", " << r.failures.size() << " failed";
    // Erasing to the end of the line removes the tail of a longer earlier text, and the flush is
    // needed because no newline is written.
    io.err << "\033[K" << std::flush;
    drawn = true;
  }
  // Must run before other output, which would otherwise be appended to the progress text. Without
  // a drawn line it does nothing, so an extra call is harmless.
  void clear() {
    if (drawn) io.err << "\r\033[K" << std::flush;
    drawn = false;
  }
};

// Lists every run the summary lacks, failures first with their logs, and
// returns the one line of the error.
std::string report_missing(const context& io, const std::filesystem::path& dir,
                           const std::vector<sw::task>& plan,
                           const std::vector<sw::task_result>& failures,
                           const sw::summary_report& summary) {
  for (const sw::task_result& f : failures) {
    io.err << task_name(f.index, plan) << " failed: " << f.reason << "; log: " << f.log.string()
           << '\n';
  }
  std::size_t others = 0;
  for (const sw::missing_run& m : summary.missing) {
    bool listed = false;
    for (const sw::task_result& f : failures) listed = listed || f.index == m.index;
    if (listed) continue;
    io.err << task_name(m.index, plan) << " is missing from the summary: " << m.reason;
    if (m.index < plan.size()) io.err << "; log: " << (dir / sw::log_file(plan[m.index])).string();
    io.err << '\n';
    ++others;
  }
  std::string line;
  if (!failures.empty())
    line = plural(failures.size(), "task") + " of " + std::to_string(plan.size()) + " failed";
  if (others != 0) {
    line += (line.empty() ? "" : ", ") + plural(others, "run") + " unusable";
  }
  const std::size_t used =
      plan.size() > summary.missing.size() ? plan.size() - summary.missing.size() : 0;
  return line + "; " + (dir / "summary.csv").string() + " holds the other " + plural(used, "run") +
         " (" + (dir / "missing.tsv").string() +
         " lists the missing); run the same command again to retry them";
}

// The summary's picture beside its table, and the line that names both.
dla::expected<void> finish_summary(const context& io, const std::filesystem::path& dir,
                                   const sw::summary_report& summary) {
  auto drawn = write_summary_plot(dir, summary.rows);
  if (!drawn) return dla::unexpected(std::move(drawn).error());
  io.out << "summary: " << (dir / "summary.csv").string();
  // A false value means that no run had data: still a success, but the line then names the table
  // alone.
  if (*drawn) io.out << ", " << summary_plot_path(dir).string();
  io.out << '\n';
  return {};
}

// Holds the sweep's folder for this process while it plans, runs and
// summarizes there: a second sweep on the folder is refused meanwhile.
struct folder_claim {
  std::optional<dla::file::folder_lock> lock;
  void attach(sw::sweep_options& options) {
    options.claim_folder = [this](const std::filesystem::path& dir) -> dla::expected<void> {
      auto taken = dla::file::lock_folder(dir);
      if (!taken) return dla::unexpected(std::move(taken).error());
      lock = std::move(taken).value();
      dla::file::remove_stale_temporaries(*lock);
      return {};
    };
    options.release_folder = [this] { lock.reset(); };
  }
};

// One run's cost at stick 1 (lower sticking probabilities take longer): a
// run of `particles` particles takes about `seconds` of one core at
// `particles`, growing as N^`power`, and `bytes` a particle on disk. From
// whole runs measured here (README, "How long runs take"): unit steps on the
// square lattice 13-15 s at 30,000 and 162 s at 100,000; on the cubic one
// 2.7 s and 15.9 s; jumps 6.3 s (square) and about 22 s (cubic) at 10^6,
// 91 s at 10^7 on the square lattice; off the lattice 4.7 s (2D) and 17.3 s (3D) at
// 10^6, 79 s at 10^7 in 2D and 1.15 s at 10^5 in 3D.
struct run_cost {
  double particles, seconds, power, bytes;
};

// Each kind's figures (a new kind: the compiler asks for its case).
run_cost cost_of(const sw::task& t) {
  const bool jumps = t.point.walk == dla::run::walk_rule::jumps;
  switch (t.point.kind) {
    case dla::space::kind::square:
      return jumps ? run_cost{1e6, 6.3, 1.16, 8} : run_cost{3e4, 15, 2, 8};
    case dla::space::kind::cubic:
      return jumps ? run_cost{1e6, 22, 1.15, 10} : run_cost{3e4, 2.7, 1.5, 10};
    case dla::space::kind::continuum_2d:
      return run_cost{1e6, 4.7, 1.23, 38};
    case dla::space::kind::continuum_3d:
      return run_cost{1e6, 17.3, 1.18, 57};
  }
  return run_cost{3e4, 15, 2, 8};
}

// Which of the plan's tasks have their completion marker. A point's runs
// are next to each other in the plan and share a folder: where that folder
// does not exist (a new sweep) no marker is looked for.
std::vector<bool> tasks_done(const std::filesystem::path& dir, const std::vector<sw::task>& plan) {
  std::vector<bool> done(plan.size(), false);
  std::string point;
  bool point_exists = false;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    const std::string run = sw::run_folder(plan[k]);
    std::error_code ec;
    if (std::string_view(run).substr(0, run.rfind('/')) != point) {
      point = run.substr(0, run.rfind('/'));
      point_exists = std::filesystem::is_directory(dir / point, ec);
    }
    done[k] = point_exists && std::filesystem::exists(dir / run / sw::done_marker, ec);
  }
  return done;
}

// What a plan asks of the machine: the runs' cost above for the tasks not
// done, each run's data 7 KB besides its positions, its pictures
// (--pictures) about 200 KB.
std::string plan_line(const std::filesystem::path& dir, const std::vector<sw::task>& plan,
                      bool pictures) {
  double seconds = 0, bytes = 0;
  std::size_t done = 0;
  const std::vector<bool> finished = tasks_done(dir, plan);
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (finished[k]) {
      ++done;
      continue;
    }
    const sw::task& t = plan[k];
    const run_cost c = cost_of(t);
    const double n = static_cast<double>(t.point.particles);
    seconds += c.seconds * std::pow(n / c.particles, c.power);
    bytes += n * c.bytes + 7e3 + (pictures ? 2e5 : 0.0);
  }
  char time[48], disk[48], text[160];
  if (seconds < 120) {
    const double whole = std::ceil(seconds);
    std::snprintf(time, sizeof time, "%.0f core-second%s", whole, whole == 1 ? "" : "s");
  } else if (seconds < 7200) {
    std::snprintf(time, sizeof time, "%.0f core-minutes", seconds / 60);
  } else {
    std::snprintf(time, sizeof time, "%.3g core-hours", seconds / 3600);
  }
  if (bytes < 1e9) {
    std::snprintf(disk, sizeof disk, "%.3g MB", bytes / 1e6);
  } else {
    std::snprintf(disk, sizeof disk, "%.3g GB", bytes / 1e9);
  }
  std::snprintf(text, sizeof text, "about %s at stick 1 and %s on disk%s", time, disk,
                pictures ? " with pictures" : "");
  return "dla sweep: plan of " + plural(plan.size(), "task") + " in " + dir.string() + " (" +
         std::to_string(done) + " already done): " + text + " for the rest\n";
}

// How a task that ran ended, as its line of the sweep's output says it.
std::string task_end_text(const sw::task_result& r) {
  if (r.state == sw::task_state::succeeded) return "done";
  if (stopped_by_signal(r)) return "stopped";
  return "failed: " + r.reason;
}

status run_local_sweep(const context& io, sw::sweep_options options,
                       const std::filesystem::path& dla) {
  folder_claim claim;
  claim.attach(options);
  stop_signal_guard guard;
  broken_pipe_guard pipe_guard;
  progress_line progress{io};
  options.local.stop_requested = [] { return g_stop_signal != 0; };
  // The plan's line before any task starts, then a line per task as it
  // ends, each flushed: a file or pipe the output goes to shows every task
  // then, not all of them at the end.
  std::vector<sw::task> planned;
  const bool pictures = options.pictures;
  options.on_planned = [&](const std::filesystem::path& dir, const std::vector<sw::task>& plan) {
    planned = plan;
    io.out << plan_line(dir, plan, pictures) << std::flush;
  };
  options.local.on_task_end = [&](const sw::task_result& r) {
    progress.clear();
    io.out << task_name(r.index, planned) << ": " << task_end_text(r) << '\n' << std::flush;
  };
  options.local.on_progress = [&](const sw::run_report& r) { progress.draw(r); };
  auto outcome = sw::run_sweep(options, dla);
  progress.clear();
  if (!outcome) return dla::unexpected(std::move(outcome).error());
  const sw::run_report& ran = *outcome->local;
  const sw::summary_report& summary = *outcome->summary;

  io.out << "dla sweep: " << plural(ran.planned, "task") << " in " << outcome->dir.string() << ": "
         << ran.succeeded << " run now, " << ran.skipped << " already done\n";
  if (auto finished = finish_summary(io, outcome->dir, summary); !finished) {
    return dla::unexpected(std::move(finished).error());
  }
  io.out.flush();

  std::vector<sw::task_result> failures, stopped;
  for (const sw::task_result& f : ran.failures)
    (stopped_by_signal(f) ? stopped : failures).push_back(f);
  const int signal = g_stop_signal;
  if (signal != 0 || !stopped.empty()) {
    for (const sw::task_result& f : failures) {
      io.err << task_name(f.index, outcome->plan) << " failed: " << f.reason
             << "; log: " << f.log.string() << '\n';
    }
    for (const sw::task_result& s : stopped) {
      io.err << task_name(s.index, outcome->plan) << " stopped; log: " << s.log.string() << '\n';
    }
    io.err << "dla sweep: stopped" << (signal != 0 ? std::string(" by ") + signal_name(signal) : "")
           << ": " << (ran.succeeded + ran.skipped) << " of " << plural(ran.planned, "task")
           << " done, " << stopped.size() << " stopped, " << ran.not_started
           << " not started; run the same command again to finish them\n";
    return signal != 0 ? 128 + signal : stop_status(stopped.front());
  }
  if (!outcome->ok()) {
    // Named and counted against the plan the summary read, which holds the
    // sweep's own (a plan only grows, its indices stay).
    return dla::unexpected(
        dla::error(report_missing(io, outcome->dir, summary.plan, failures, summary)));
  }
  return 0;
}

// "1:05" for 65 seconds.
std::string minutes_text(double seconds) {
  const auto whole = static_cast<long long>(seconds);
  const long long s = whole % 60;
  return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// While --wait waits, the tasks that finish on the cluster, a line each as
// its completion marker appears, flushed. Markers are looked at after each
// poll of squeue, at most `per_look` of them at a time from where the last
// look stopped, so a large sweep does not ask a shared file system for
// every marker every few seconds; tasks done before the wait are not told.
struct finished_tasks {
  std::filesystem::path dir;
  std::vector<sw::task> plan;
  std::vector<bool> told;
  std::size_t next = 0;
  void start(const std::filesystem::path& folder, const std::vector<sw::task>& planned) {
    dir = folder;
    plan = planned;
    told = tasks_done(dir, plan);
  }
  bool is_done(std::size_t k) const {
    std::error_code ec;
    return std::filesystem::exists(dir / sw::run_folder(plan[k]) / sw::done_marker, ec);
  }
  void look(const context& io, std::size_t per_look) {
    for (std::size_t n = 0; n < std::min(per_look, plan.size()); ++n) {
      const std::size_t k = next;
      next = next + 1 < plan.size() ? next + 1 : 0;
      if (told[k] || !is_done(k)) continue;
      told[k] = true;
      io.out << task_name(k, plan) << ": done\n" << std::flush;
    }
  }
};

status run_slurm_sweep(const context& io, sw::sweep_options options,
                       const std::filesystem::path& dla, std::optional<double> wait_timeout) {
  folder_claim claim;
  claim.attach(options);
  // While --wait waits, SIGINT and SIGTERM end the wait, not the process:
  // the jobs are Slurm's and go on, and the lines that name them are out.
  stop_signal_guard guard;
  broken_pipe_guard pipe_guard;
  const bool pictures = options.pictures;
  const bool waits = options.wait;
  finished_tasks finished;
  options.on_planned = [&](const std::filesystem::path& dir, const std::vector<sw::task>& plan) {
    io.out << plan_line(dir, plan, pictures) << std::flush;
    if (waits) finished.start(dir, plan);
  };
  std::optional<sw::slurm_submission> jobs;
  options.on_submitted = [&](const sw::slurm_submission& submitted, std::size_t tasks) {
    jobs = submitted;
    io.out << "dla sweep: " << plural(tasks, "task") << " in "
           << std::filesystem::absolute(options.out).string() << " submitted to Slurm\n"
           << "array job " << submitted.array_job << " (tasks 0-" << tasks - 1 << ")\n"
           << "summary job " << submitted.summary_job << " (once every task has succeeded)\n";
    io.out.flush();
  };
  // A line on stderr now and then names what the jobs wait for (a node that
  // is down, a partition that is full); --wait-timeout gives up.
  double next_status = 30;
  bool timed_out = false;
  options.cluster.stop_waiting = [&](double waited) {
    finished.look(io, 4096);
    if (g_stop_signal != 0) return true;
    if (wait_timeout && waited >= *wait_timeout) {
      timed_out = true;
      return true;
    }
    if (waited >= next_status && jobs) {
      auto states = sw::job_states({jobs->array_job, jobs->summary_job});
      io.err << "dla sweep: waiting " << minutes_text(waited) << " for summary job "
             << jobs->summary_job << ": "
             << (states ? (states->empty() ? std::string("no job listed") : *states)
                        : states.error().message)
             << '\n'
             << std::flush;
      next_status = waited < 300 ? waited + 60 : waited + 300;
    }
    return false;
  };
  auto outcome = sw::run_sweep(options, dla);
  if (!outcome) return dla::unexpected(std::move(outcome).error());
  if (!outcome->summary_job) return 0;
  finished.look(io, finished.plan.size());  // the last ones, before the report
  const sw::slurm_submission& submitted = *outcome->submission;
  if (outcome->summary_job->stopped) {
    const std::string cancel = "scancel " + submitted.array_job + " " + submitted.summary_job;
    if (timed_out) {
      return dla::unexpected(dla::error("gave up waiting after " + minutes_text(*wait_timeout) +
                                        " (--wait-timeout); the jobs " + "stay queued (array job " +
                                        submitted.array_job + ", summary job " +
                                        submitted.summary_job + "): cancel them with `" + cancel +
                                        "`, or run the same command again later"));
    }
    const int signal = g_stop_signal;
    io.err << "dla sweep: stopped by " << signal_name(signal)
           << " while waiting; the jobs stay queued (array job " << submitted.array_job
           << ", summary job " << submitted.summary_job << "); cancel them with: " << cancel
           << '\n';
    return 128 + signal;
  }
  const sw::slurm_submission& jobs_done = submitted;

  const std::filesystem::path& dir = outcome->dir;
  const sw::summary_job_outcome& ended = *outcome->summary_job;
  if (ended.ran && ended.exit_code == 0 && outcome->unfinished.empty()) {
    // The summary job wrote both files; its picture only when a run had data.
    std::error_code ec;
    io.out << "summary: " << (dir / "summary.csv").string();
    if (std::filesystem::exists(summary_plot_path(dir), ec)) {
      io.out << ", " << summary_plot_path(dir).string();
    }
    io.out << '\n';
    return 0;
  }
  for (const sw::task_result& u : outcome->unfinished) {
    io.err << task_name(u.index, outcome->plan) << " did not finish; logs: " << u.log.string()
           << ", "
           << (dir / "logs" / sw::array_log_name(jobs_done.array_job, std::to_string(u.index)))
                  .string()
           << '\n';
  }
  const std::string summary_log =
      (dir / "logs" / sw::summary_log_name(jobs_done.summary_job)).string();
  if (!outcome->unfinished.empty()) {
    return dla::unexpected(
        dla::error(plural(outcome->unfinished.size(), "task") + " of " +
                   std::to_string(outcome->plan.size()) + " did not finish, so the summary job " +
                   (ended.ran ? "found runs missing (" + summary_log + ")" : "did not run") +
                   "; run the same command again to submit them"));
  }
  if (!ended.ran) {
    // Every task finished, yet the summary job left no exit status: Slurm
    // may have cancelled it, or it was ended before its script did. What
    // squeue last showed of it is all that is known.
    const std::string status_file =
        (dir / "slurm" / ("summary-" + jobs_done.summary_job + ".status")).string();
    return dla::unexpected(
        dla::error("the summary job " + jobs_done.summary_job +
                   (ended.last_state.empty() ? " left the queue" : " ended " + ended.last_state) +
                   " without recording an exit status in " + status_file +
                   "; every task finished: run `dla sweep summarize " + dir.string() + "`"));
  }
  return dla::unexpected(dla::error("the summary job " + jobs_done.summary_job +
                                    " ended with status " + std::to_string(ended.exit_code) +
                                    "; log: " + summary_log));
}

status run_task(const context& io, const std::filesystem::path& dir, const std::string& index,
                bool pictures) {
  auto dla = own_path();
  if (!dla) return dla::unexpected(std::move(dla).error());
  stop_signal_guard guard;
  auto result = sw::run_planned_task(*dla, dir, index, pictures);
  if (!result) return dla::unexpected(std::move(result).error());
  const std::string name = "task " + index;
  switch (result->state) {
    case sw::task_state::skipped:
      io.out << name << ": already done\n";
      return 0;
    case sw::task_state::succeeded:
      io.out << name << ": done\n";
      return 0;
    case sw::task_state::failed:
      break;
  }
  if (stopped_by_signal(*result)) {
    io.err << name << ": stopped; log: " << result->log.string() << '\n';
    return stop_status(*result);
  }
  return dla::unexpected(
      dla::error(name + " failed: " + result->reason + "; log: " + result->log.string()));
}

status run_summarize(const context& io, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
  if (ec) return dla::unexpected(dla::error(dir.string() + ": " + ec.message(), ec.value()));
  std::optional<dla::file::folder_lock> lock;
  if (std::filesystem::is_directory(absolute, ec)) {
    auto taken = dla::file::lock_folder(absolute);
    if (!taken) return dla::unexpected(std::move(taken).error());
    lock = std::move(taken).value();
  }
  auto summary = sw::summarize(absolute);
  if (!summary) return dla::unexpected(std::move(summary).error());
  if (auto finished = finish_summary(io, absolute, *summary); !finished) {
    return dla::unexpected(std::move(finished).error());
  }
  if (summary->missing.empty()) return 0;
  io.out.flush();
  return dla::unexpected(dla::error(report_missing(io, absolute, summary->plan, {}, *summary)));
}

}  // namespace

dla::cmdline::Command Sweep::command() {
  using dla::cmdline::Arg;
  using dla::cmdline::Command;
  using dla::cmdline::ValueType;
  return Command{
      .name = std::string(name),
      .args =
          {
              Arg{.id = "out",
                  .value_name = "DIR",
                  .long_name = "out",
                  .required = true,
                  .about = "the sweep's folder (shared by the nodes with --slurm)"},
              run_parameter_option(dla::run::dim_option, ValueType::OneOf, true),
              Arg{.id = "seeds",
                  .value_name = "A..B",
                  .long_name = "seeds",
                  .required = true,
                  .about = "seeds A to B, both included"},
              Arg{.id = std::string(dla::run::particles_option.name),
                  .value_name = "N[,N...]",
                  .long_name = std::string(dla::run::particles_option.name),
                  .required = true,
                  .about = "aggregate sizes"},
              Arg{.id = std::string(dla::run::stick_option.name),
                  .value_name = "P[,P...]",
                  .long_name = std::string(dla::run::stick_option.name),
                  .required = true,
                  .about = "sticking probabilities"},
              run_parameter_option(dla::run::release_option, ValueType::OneOf, true),
              // Not filled in: off the lattice a --walk given at all is refused.
              run_parameter_option(dla::run::walk_option, ValueType::OneOf, false),
              Arg{.id = "space",
                  .value_name = "SPACE",
                  .type = ValueType::OneOf,
                  .long_name = "space",
                  .possible_values = space_choices(),
                  .about = "lattice, or continuum: runs of dla grow --space continuum "
                           "[default: lattice]"},
              Arg{.id = "jobs",
                  .value_name = "J",
                  .long_name = "jobs",
                  .about = "runs at once on this machine [default: the number of cores]",
                  .check = [](std::string_view text) -> dla::expected<void> {
                    const auto n = sw::parse_u64(text);
                    if (!n || *n == 0 || *n > 100000) {
                      return dla::unexpected(dla::error("a number of runs from 1 to 100000"));
                    }
                    return {};
                  }},
              Arg{.id = "slurm",
                  .long_name = "slurm",
                  .flag = true,
                  .about = "submit a Slurm job array and a summary job instead"},
              Arg{.id = "sbatch_arg",
                  .value_name = "ARG",
                  .long_name = "sbatch-arg",
                  .repeated = true,
                  .allow_hyphen_values = true,
                  .about = "one more sbatch option, e.g. --sbatch-arg --partition=short"},
              Arg{.id = "wait",
                  .long_name = "wait",
                  .flag = true,
                  .about = "with --slurm: wait for the summary job"},
              Arg{.id = "pictures",
                  .long_name = "pictures",
                  .flag = true,
                  .about = "each run's pictures too (aggregate.png, dimension.png, "
                           "aggregate.ply), not only its data"},
              Arg{.id = "dry_run",
                  .long_name = "dry-run",
                  .flag = true,
                  .about = "print the plan (tasks, core-time, disk) and stop"},
              Arg{.id = "wait_timeout",
                  .value_name = "SECONDS",
                  .long_name = "wait-timeout",
                  .about = "with --wait: give up waiting after this long (the jobs go on)",
                  .check = [](std::string_view text) -> dla::expected<void> {
                    const auto n = sw::parse_double(text);
                    if (!n || !(*n > 0) || !std::isfinite(*n)) {
                      return dla::unexpected(dla::error("a number of seconds above 0"));
                    }
                    return {};
                  }},
          },
      .subcommands =
          {
              Command{.name = "task",
                      .args = {Arg{.id = "dir", .value_name = "DIR", .about = "the sweep's folder"},
                               Arg{.id = "index",
                                   .value_name = "INDEX",
                                   .about = "the task's index in DIR/plan.tsv"},
                               Arg{.id = "pictures",
                                   .long_name = "pictures",
                                   .flag = true,
                                   .about = "draw the run's pictures too"}},
                      .about = "Run one planned task (what a job array element runs)"},
              Command{
                  .name = "summarize",
                  .args = {Arg{.id = "dir", .value_name = "DIR", .about = "the sweep's folder"}},
                  .about = "Write DIR/summary.csv and DIR/summary.png from the runs there"},
          },
      .about = "Grow ensembles over seeds and parameters, here or on Slurm, and summarize them",
      .subcommand_optional = true,
  };
}

Sweep Sweep::from(const dla::cmdline::Matches& m) {
  Sweep s;
  if (m.subcommand_name == "task" || m.subcommand_name == "summarize") {
    const dla::cmdline::Matches& sub = m.subcommand.at(0);
    s.what = m.subcommand_name == "task" ? action::task : action::summarize;
    s.dir = sub.get<std::string>("dir");
    if (s.what == action::task) {
      s.index = sub.get<std::string>("index");
      s.pictures = sub.flag("pictures");
    }
    return s;
  }
  s.options.out = m.get<std::string>("out");
  // Every space has a row of each dimension --dim offers.
  const std::string space_name = m.has("space")
                                     ? m.get<std::string>("space")
                                     : std::string(dla::space::row(sw::sweep_options{}.kind).space);
  s.options.kind = dla::space::kind_of(space_name, std::stoi(m.get<std::string>("dim"))).value();
  s.options.release = m.get<std::string>("release");
  if (m.has("walk")) s.options.walk = m.get<std::string>("walk");
  s.options.seeds = m.get<std::string>("seeds");
  s.options.particles = m.get<std::string>("particles");
  s.options.stick = m.get<std::string>("stick");
  if (m.has("jobs"))
    s.options.jobs = static_cast<unsigned>(*sw::parse_u64(m.get<std::string>("jobs")));
  s.options.slurm = m.flag("slurm");
  s.options.sbatch_args = m.get_all<std::string>("sbatch_arg");
  s.options.wait = m.flag("wait");
  s.options.dry_run = m.flag("dry_run");
  s.options.pictures = m.flag("pictures");
  if (m.has("wait_timeout")) s.wait_timeout = *sw::parse_double(m.get<std::string>("wait_timeout"));
  return s;
}

status Sweep::run(const context& io) const {
  switch (what) {
    case action::task:
      return run_task(io, dir, index, pictures);
    case action::summarize:
      return run_summarize(io, dir);
    case action::sweep:
      break;
  }
  // The parameters break a run's rule (or a list's syntax): a command-line
  // error, reported as `dla grow` reports its own.
  if (auto space = sw::space_of(options); !space) return usage_error(io, space.error().message);
  auto dla = own_path();
  if (!dla) return dla::unexpected(std::move(dla).error());
  if (options.dry_run) {
    auto planned = sw::run_sweep(options, *dla);
    if (!planned) return dla::unexpected(std::move(planned).error());
    io.out << plan_line(planned->dir, planned->plan, options.pictures);
    return 0;
  }
  if (wait_timeout && !(options.slurm && options.wait)) {
    return dla::unexpected(dla::error("--wait-timeout needs --slurm --wait"));
  }
  return options.slurm ? run_slurm_sweep(io, options, *dla, wait_timeout)
                       : run_local_sweep(io, options, *dla);
}

}  // namespace dla::app
