// Running one task: marker check, the grow command, the marker write.
#include "dla/sweep/task_run.hpp"

#include <system_error>

#include "dla/file/file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/run/result_files.hpp"
#include "dla/sweep/files.hpp"
#include "dla/sweep/number_text.hpp"

namespace dla::sweep {

// Runs one sweep task as a child `dla grow` process and turns its end into a task_result. run_task
// calls start_task, wait_child and finish_task in that order; a caller that keeps several tasks
// going can use start_task and finish_task itself and wait in between. What carries over from one
// attempt to the next lies on disk: the marker in the run folder decides whether the task is
// skipped, and a checkpoint there decides whether grow resumes or starts afresh.
std::vector<std::string> grow_command(const std::filesystem::path& dla,
                                      const std::filesystem::path& dir, const task& t,
                                      bool pictures) {
  const std::filesystem::path run = dir / run_folder(t);
  std::error_code ec;
  if (std::filesystem::exists(run / dla::run::checkpoint_name, ec)) {
    // Resuming passes only the folder and the picture choice; none of the task's own parameters
    // are repeated on this command line.
    std::vector<std::string> command = {dla.string(), "grow", "--resume", run.string()};
    if (!pictures) command.emplace_back("--no-pictures");
    return command;
  }
  // The run folder is the task's own: what an earlier attempt left there
  // (results of a run that failed before its end) is replaced.
  std::vector<std::string> command = {dla.string(),
                                      "grow",
                                      dla::run::dim_option.flag(),
                                      std::to_string(space::row(t.point.kind).dim),
                                      dla::run::seed_option.flag(),
                                      render_u64(t.seed),
                                      dla::run::particles_option.flag(),
                                      render_u64(t.point.particles),
                                      dla::run::stick_option.flag(),
                                      render_double(t.point.stick),
                                      dla::run::release_option.flag(),
                                      std::string(dla::run::release_name(t.point.release)),
                                      "--out",
                                      run.string(),
                                      "--force"};
  // A run of unit steps is the default, and its command line stays as it was.
  if (t.point.walk == walk_rule::jumps) {
    // The list ends in --out, its path and --force, so end() - 3 is the place just before --out.
    // The 15 elements above put the walk pair at index 12; a space pair added after it goes in at
    // index 14.
    command.insert(command.end() - 3,
                   {dla::run::walk_option.flag(), std::string(dla::run::walk_name(t.point.walk))});
  }
  if (names_space(t.point.kind)) {
    command.insert(command.end() - 3, {"--space", std::string(space::row(t.point.kind).space)});
  }
  // This has to follow both insertions: with one more element at the tail, end() - 3 would fall
  // between --out and its path.
  if (!pictures) command.emplace_back("--no-pictures");
  return command;
}

expected<task_start> start_task(const std::filesystem::path& dla, const std::filesystem::path& dir,
                                const task& t, bool pictures) {
  const std::filesystem::path run = dir / run_folder(t);
  // A failed existence test counts as "no marker", so the task is run instead of an exception
  // being thrown.
  std::error_code ec;
  // Done, unless the results the marker vouches for are no longer the ones
  // the run recorded: then the task runs again.
  if (std::filesystem::exists(run / done_marker, ec) &&
      dla::file::check_recorded(run / dla::run::file_name(dla::run::result_file::dimension))
          .has_value()) {
    // No child exists here and the pid stays 0, so callers must look at `skipped` before waiting.
    return task_start{true, {t, 0}};
  }
  // The log folder must exist before spawn_logged is given a log path inside it.
  if (auto made = make_folders(dir / "logs"); !made) return unexpected(std::move(made).error());
  if (auto made = make_folders(run.parent_path()); !made) {
    return unexpected(std::move(made).error());
  }
  auto pid = spawn_logged(grow_command(dla, dir, t, pictures), dir / log_file(t));
  if (!pid) return unexpected(std::move(pid).error());
  return task_start{false, {t, *pid}};
}

task_result finish_task(const std::filesystem::path& dir, const task& t,
                        const exit_status& status) {
  task_result result{t.index, task_state::succeeded, status, dir / log_file(t), {}};
  if (!status.succeeded()) {
    result.state = task_state::failed;
    result.reason = "dla grow ended with " + describe(status);
    return result;
  }
  const std::string marker = "task " + std::to_string(t.index) + " " + run_folder(t) + "\n";
  // A marker that cannot be written turns a successful grow into a failed task, because the next
  // attempt would find no marker and run grow again.
  if (auto written = file::write_whole_file(dir / run_folder(t) / done_marker, marker); !written) {
    result.state = task_state::failed;
    result.reason = written.error().message;
  }
  return result;
}

task_result run_task(const std::filesystem::path& dla, const std::filesystem::path& dir,
                     const task& t, bool pictures) {
  auto start = start_task(dla, dir, t, pictures);
  if (!start) {
    // A start that fails becomes an ordinary failed result, so the caller has one return type to
    // handle.
    return task_result{t.index, task_state::failed, {}, dir / log_file(t), start.error().message};
  }
  if (start->skipped) return task_result{t.index, task_state::skipped, {}, dir / log_file(t), {}};
  auto status = wait_child(start->started.pid);
  if (!status) {
    return task_result{t.index, task_state::failed, {}, dir / log_file(t), status.error().message};
  }
  return finish_task(dir, t, *status);
}

}  // namespace dla::sweep
