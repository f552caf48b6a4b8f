// Running a sweep on Slurm: one job array whose element i runs
// `<dla> sweep task DIR i`, and a summary job, held until every element has
// succeeded (--dependency=afterok), that runs `<dla> sweep summarize DIR`.
//
// sbatch is given two fixed batch scripts written into DIR/slurm/ that take
// the dla path and DIR as their arguments, so no user text is ever part of a
// shell command. The summary script records its exit status in
// DIR/slurm/summary-<jobid>.status, which is how --wait learns the outcome
// without slurmdbd (sacct needs one).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"

namespace dla::sweep {

struct slurm_options {
  // Passed to both sbatch calls after the sweep's own options, so that they
  // can override its job names and output files (partition, account, time...).
  std::vector<std::string> sbatch_args;
  // The runs' pictures beside their data: each element runs
  // `dla sweep task --pictures`.
  bool pictures = false;
  // How often --wait asks squeue whether the summary job is still there: at
  // first after first_poll, then after twice as long each time up to
  // poll_interval, so a short sweep is seen to end soon and a long one costs
  // the controller one query per poll_interval.
  std::chrono::milliseconds first_poll{250};
  std::chrono::milliseconds poll_interval{2000};
  // Asked after every poll of --wait with the seconds waited so far: true
  // stops the wait (a stop signal, a time limit), which then returns
  // `summary_job_outcome::stopped`. Unset: wait to the end.
  std::function<bool(double seconds)> stop_waiting;
};

// A path as sbatch's --output reads it: '%' starts one of Slurm's patterns
// (%j, %x, ...), so a '%' of the path itself is written "%%".
std::string slurm_output_text(const std::filesystem::path& path);

// The states of `jobs` (array elements counted one each) as one line, such
// as "3 PENDING (ReqNodeNotAvail), 1 RUNNING"; empty when squeue lists none.
// Errors: squeue could not be run.
expected<std::string> job_states(const std::vector<std::string>& jobs);

// The names Slurm gives the jobs' logs in DIR/logs: "slurm-<job>_<task>.out"
// for an array element, "slurm-summary-<job>.out" for the summary job. Called
// with Slurm's patterns ("%A", "%a", "%j") they are what sbatch is told to
// write; called with job ids they are the files it wrote.
std::string array_log_name(std::string_view job, std::string_view task);
std::string summary_log_name(std::string_view job);

// DIR/slurm/task.sbatch and DIR/slurm/summary.sbatch.
std::filesystem::path task_script_path(const std::filesystem::path& dir);
std::filesystem::path summary_script_path(const std::filesystem::path& dir);
// The fixed texts of the two batch scripts ($1: dla, $2: DIR; the task
// script passes any further arguments to `dla sweep task` as its options).
std::string task_script_text();
std::string summary_script_text();

// The sbatch argument vectors (argv[0] "sbatch"); `dir` and `dla` should be
// absolute, as the jobs run elsewhere.
std::vector<std::string> array_command(const std::filesystem::path& dla,
                                       const std::filesystem::path& dir, std::size_t tasks,
                                       const slurm_options& options);
std::vector<std::string> summary_command(const std::filesystem::path& dla,
                                         const std::filesystem::path& dir,
                                         std::string_view array_job, const slurm_options& options);

// The job id from `sbatch --parsable` output ("123\n" or "123;cluster\n");
// an error when it holds none.
expected<std::string> parse_job_id(std::string_view sbatch_output);

// Whether `squeue -h -o %T` output lists a state of a job that has not ended.
bool job_listed_as_active(std::string_view squeue_states);

// Refuses when there is no executable sbatch on the PATH value given.
expected<void> require_sbatch(const std::string& path);

struct slurm_submission {
  std::string array_job;
  std::string summary_job;
};

// Writes the batch scripts and submits the array of `tasks` elements, then the
// summary job. When the summary cannot be submitted, the array is cancelled
// (scancel) before the error is returned.
expected<slurm_submission> submit_sweep(const std::filesystem::path& dla,
                                        const std::filesystem::path& dir, std::size_t tasks,
                                        const slurm_options& options);

// How the summary job ended.
struct summary_job_outcome {
  bool ran = false;  // the summary script recorded a status
  int exit_code = 0;
  bool stopped = false;  // stop_waiting ended the wait; the jobs go on
  // The state squeue last listed the job in once it had ended ("COMPLETED",
  // "CANCELLED"...); empty when it was gone before one was seen.
  std::string last_state;
};

// Polls squeue until the job is gone or ended, then reads the status the
// summary script recorded. A summary job that never ran (an array element
// failed and Slurm dropped it, or it was cancelled) gives ran == false.
expected<summary_job_outcome> wait_for_summary(const std::filesystem::path& dir,
                                               std::string_view summary_job,
                                               const slurm_options& options);

}  // namespace dla::sweep
