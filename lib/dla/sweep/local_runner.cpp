// Up to J grow children at once, reaped by pid.
#include "dla/sweep/local_runner.hpp"

#include <algorithm>
#include <csignal>
#include <optional>
#include <thread>

namespace dla::sweep {
namespace {

// grow's end after SIGINT or SIGTERM: its own exit with 130 / 143, or the
// signal itself when it came before grow could catch it.
bool is_stop(const exit_status& status) {
  // A signal decides first; the exit code is looked at only when there was none. The codes follow
  // the shell's 128 + signal: 128 + 2 = 130 for SIGINT, 128 + 15 = 143 for SIGTERM.
  if (status.signal != 0) return status.signal == SIGINT || status.signal == SIGTERM;
  return status.code == 130 || status.code == 143;
}

}  // namespace

unsigned effective_jobs(const local_options& options) {
  if (options.jobs != 0) return options.jobs;
  // hardware_concurrency() may return 0 when the count is unknown, and with 0 jobs run_local would
  // start nothing.
  return std::max(1u, std::thread::hardware_concurrency());
}

expected<run_report> run_local(const std::filesystem::path& dla, const std::filesystem::path& dir,
                               const std::vector<task>& tasks, const local_options& options) {
  const unsigned jobs = effective_jobs(options);
  run_report report;
  report.planned = tasks.size();
  std::vector<started_task> running;
  std::size_t next = 0;
  bool stopping = false;
  std::optional<error> runner_error;

  auto progress = [&] {
    if (options.on_progress) options.on_progress(report);
  };
  auto ended = [&](const task_result& result) {
    if (options.on_task_end) options.on_task_end(result);
  };
  auto stop_asked = [&] { return options.stop_requested && options.stop_requested(); };

  while (true) {
    while (!stopping && !runner_error && next < tasks.size() && running.size() < jobs) {
      if (stop_asked()) {
        stopping = true;
        break;
      }
      // next moves on for every task taken, including those skipped or unable to start, so that
      // the tasks past it are exactly the ones never tried.
      const task& t = tasks[next++];
      auto start = start_task(dla, dir, t, options.pictures);
      if (!start) {
        // A task that cannot start takes no slot: it is recorded and the loop tries the next one.
        report.failures.push_back(
            task_result{t.index, task_state::failed, {}, dir / log_file(t), start.error().message});
        ended(report.failures.back());
        progress();
      } else if (start->skipped) {
        ++report.skipped;
        progress();
      } else {
        running.push_back(start->started);
      }
    }
    // With nothing running, the loop above ended because the tasks ran out, a stop came or the
    // runner failed, so no more work can appear.
    if (running.empty()) break;

    bool any_ended = false;
    for (std::size_t k = 0; k < running.size();) {
      auto status = poll_child(running[k].pid);
      if (!status) {
        // The child is lost to this runner; report it and the runner's error.
        if (!runner_error) runner_error = status.error();
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      if (!*status) {
        // k advances only past a child still running; erasing an entry moves the next one into its
        // place.
        ++k;
        continue;
      }
      any_ended = true;
      task_result result = finish_task(dir, running[k].t, **status);
      if (is_stop(**status)) stopping = true;
      // Told before the counts change and before the result may be moved into failures.
      ended(result);
      if (result.state == task_state::succeeded) {
        ++report.succeeded;
      } else {
        report.failures.push_back(std::move(result));
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
      progress();
    }
    // Sleep only after a round in which no child ended, so a freed slot is refilled at once.
    if (!any_ended) std::this_thread::sleep_for(options.poll_interval);
  }
  if (runner_error) return unexpected(std::move(*runner_error));
  // With 4 tasks, one job and a stop during the second, next is 2 and 2 tasks are left as not
  // started.
  report.not_started = tasks.size() - next;
  // Failures were added in the order tasks ended, which with several jobs need not be index order.
  std::sort(report.failures.begin(), report.failures.end(),
            [](const task_result& a, const task_result& b) { return a.index < b.index; });
  return report;
}

}  // namespace dla::sweep
