// One task of a sweep: skipped when its completion marker exists, otherwise
// `dla grow` into its run folder (resumed from the checkpoint when one is
// there), its output appended to the task's log, and the marker written last,
// only when grow exited 0. What `dla sweep task DIR INDEX` runs, and what the
// local runner starts J at a time.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/sweep/plan.hpp"
#include "dla/sweep/process.hpp"

namespace dla::sweep {

// RUNDIR/done: written whole after a successful grow, so its presence means
// every file grow writes is complete.
inline constexpr const char* done_marker = "done";

// The `dla grow` command for the task: a fresh run, or `--resume RUNDIR` when
// RUNDIR/checkpoint exists. Paths are `dir` joined with the task's folder.
// Without `pictures` the run writes its data only (`--no-pictures`): the
// summary reads positions and dimension reports, and a picture of every run
// of a large sweep would take most of its disk and much of its time.
std::vector<std::string> grow_command(const std::filesystem::path& dla,
                                      const std::filesystem::path& dir, const task& t,
                                      bool pictures = false);

// How a task ended.
enum class task_state { skipped, succeeded, failed };

struct task_result {
  std::size_t index = 0;
  task_state state = task_state::skipped;
  exit_status status;         // grow's end, when it ran
  std::filesystem::path log;  // DIR/logs/<index>.log
  std::string reason;         // why a task failed ("exit status 1", "cannot start ...")
};

// A grow that has been started; finish_task completes it.
struct started_task {
  task t;
  pid_t pid = 0;
};

// Either a task that needs no run (marker present) or a started grow.
struct task_start {
  bool skipped = false;
  started_task started;
};

// Checks the marker, creates DIR/logs and the run folder's parent, and starts
// grow. An error here (no log folder, grow cannot be started) is the task's
// failure, not the sweep's.
expected<task_start> start_task(const std::filesystem::path& dla, const std::filesystem::path& dir,
                                const task& t, bool pictures = false);
// Writes the marker when grow succeeded; returns the task's result.
task_result finish_task(const std::filesystem::path& dir, const task& t, const exit_status& status);

// The whole task, blocking: start, wait, finish.
task_result run_task(const std::filesystem::path& dla, const std::filesystem::path& dir,
                     const task& t, bool pictures = false);

}  // namespace dla::sweep
