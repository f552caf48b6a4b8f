// The sweep as the `dla sweep` subcommands use it: a plain options record in,
// an outcome or the one error that stopped it out. A program parses its
// command line into sweep_options, calls these, prints the outcome and picks
// the exit status; nothing here prints or exits.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/sweep/local_runner.hpp"
#include "dla/sweep/plan.hpp"
#include "dla/sweep/slurm.hpp"
#include "dla/sweep/summary.hpp"
#include "dla/sweep/task_run.hpp"

namespace dla::sweep {

// `dla sweep --out DIR [--dim 2|3] --seeds A..B --particles N[,N...]
//  --stick P[,P...] [--release sphere|octant] [--walk steps|jumps] [--space lattice|continuum]
//  [--jobs J | --slurm
//  [--sbatch-arg ARG]...] [--wait]`, the option texts as given.
struct sweep_options {
  std::filesystem::path out;
  space::kind kind = space::kind::square;  // --space and --dim
  std::string release = "sphere";
  std::optional<std::string> walk;  // --walk, when given
  std::string seeds;
  std::string particles;
  std::string stick;
  unsigned jobs = 0;  // 0: the number of cores
  bool slurm = false;
  std::vector<std::string> sbatch_args;
  bool wait = false;  // with slurm: wait for the summary job
  // Each run's pictures beside its data (--pictures); without, data only.
  bool pictures = false;
  // Plan only: the tasks the folder's plan would hold, nothing written or run.
  bool dry_run = false;
  // Called once the folder exists and before anything is written into it:
  // the caller takes the folder for this sweep (an error stops the sweep);
  // `release_folder` when the sweep no longer writes there itself (a Slurm
  // sweep once its jobs are submitted, whose summary job writes next).
  std::function<expected<void>(const std::filesystem::path& dir)> claim_folder;
  std::function<void()> release_folder;
  // Called once the plan is written, before any task is started or
  // submitted, with the folder and the plan.
  std::function<void(const std::filesystem::path& dir, const std::vector<task>& plan)> on_planned;
  // With slurm: called once both jobs are submitted, before any wait, so the
  // caller can show their ids while they still matter.
  std::function<void(const slurm_submission&, std::size_t tasks)> on_submitted;
  // Pauses between checks on children (local) and on squeue (Slurm).
  local_options local;
  slurm_options cluster;
};

struct sweep_outcome {
  std::filesystem::path dir;  // absolute
  std::vector<task> plan;
  // Local runs: what ran, and the summary written after them.
  std::optional<run_report> local;
  std::optional<summary_report> summary;
  // Slurm runs: the job ids, and with wait, how the summary job ended and the
  // tasks left without a completion marker (with their logs).
  std::optional<slurm_submission> submission;
  std::optional<summary_job_outcome> summary_job;
  std::vector<task_result> unfinished;
  // True when every task finished and the summary holds every run (for a
  // Slurm run without wait: when the jobs were submitted).
  bool ok() const;
};

// The sweep the option texts describe, or the first of them that breaks a
// rule: a command-line error.
expected<sweep_space> space_of(const sweep_options& options);

// Checks the options (an error before anything is started or written: bad
// option text, --slurm without sbatch on PATH, --jobs with --slurm, a folder
// holding another sweep's plan), makes the plan, and runs it with `dla` as the
// program: locally, then summarize; or submitted to Slurm, waiting when asked.
expected<sweep_outcome> run_sweep(const sweep_options& options, const std::filesystem::path& dla);

// `dla sweep task [--pictures] DIR INDEX`: the task of that index in DIR's plan.
expected<task_result> run_planned_task(const std::filesystem::path& dla,
                                       const std::filesystem::path& dir, std::string_view index,
                                       bool pictures = false);

// The plan's tasks that have no completion marker, each with its log.
std::vector<task_result> unfinished_tasks(const std::filesystem::path& dir,
                                          const std::vector<task>& plan);

}  // namespace dla::sweep
