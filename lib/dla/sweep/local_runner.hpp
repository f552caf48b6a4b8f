// The local runner: a plan's tasks as child processes on this machine, at most
// J at a time, in plan order. A failed task is recorded and the others go on.
// When a task is stopped by SIGINT or SIGTERM (grow exits 130 or 143, having
// written its checkpoint, or dies of the signal while starting), or the caller
// asks for a stop, no further tasks are
// started: the machine or the user is stopping the sweep, and a re-run
// resumes it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/sweep/plan.hpp"
#include "dla/sweep/task_run.hpp"

namespace dla::sweep {

struct run_report;

struct local_options {
  // Tasks running at once; 0 means the number of cores.
  unsigned jobs = 0;
  // How often running children are checked for their end. The runner reaps
  // only its own children (waitpid on each pid), never any child of the
  // process, so it polls rather than blocking in waitpid(-1).
  std::chrono::milliseconds poll_interval{10};
  // Asked before each start: true stops starting tasks (a signal the caller
  // caught); the running ones are waited for. Never asked when empty.
  std::function<bool()> stop_requested;
  // Told the report so far after every task that ends or is skipped.
  std::function<void(const run_report&)> on_progress;
  // Told each task that was started (or could not be) as it ends, before
  // on_progress; skipped tasks are not told.
  std::function<void(const task_result&)> on_task_end;
  // The runs' pictures beside their data (see grow_command).
  bool pictures = false;
};

// The outcome of running a set of tasks.
struct run_report {
  std::size_t planned = 0;            // tasks in the plan
  std::size_t skipped = 0;            // marker already present
  std::size_t succeeded = 0;          // grown now, marker written
  std::size_t not_started = 0;        // left out after a stop (see above)
  std::vector<task_result> failures;  // in task index order
  bool ok() const { return failures.empty() && not_started == 0; }
};

// J from the options: `jobs`, or the number of cores when 0 (at least 1).
unsigned effective_jobs(const local_options& options);

// Runs every task of `tasks` with `dla` as the grow program; returns when all
// started children have ended. An error only when the runner itself cannot go
// on (a wait fails); the children started are waited for first.
expected<run_report> run_local(const std::filesystem::path& dla, const std::filesystem::path& dir,
                               const std::vector<task>& tasks, const local_options& options);

}  // namespace dla::sweep
