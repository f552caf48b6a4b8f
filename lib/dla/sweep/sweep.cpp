// The order of a sweep: check everything, plan, run, summarize.
#include "dla/sweep/sweep.hpp"

#include <cstdlib>
#include <system_error>

#include "dla/sweep/files.hpp"
#include "dla/sweep/number_text.hpp"
#include "dla/sweep/plan_file.hpp"

namespace dla::sweep {
namespace {

// The result converts to expected<T> for any T, so every function here can return it directly.
unexpected<error> fail(std::string message) {
  return unexpected(error(std::move(message)));
}

}  // namespace

// Which members are filled tells how the sweep ran. A dry run fills none of the three tested here,
// so the result is false after it.
bool sweep_outcome::ok() const {
  if (local) return local->ok() && summary && summary->missing.empty();
  // Tested before `submission`, because a sweep that waited has both set and the job's end says
  // more than its submission.
  if (summary_job) return summary_job->ran && summary_job->exit_code == 0 && unfinished.empty();
  return submission.has_value();
}

// Goes by the markers on disk, not by what a scheduler reports about the tasks.
std::vector<task_result> unfinished_tasks(const std::filesystem::path& dir,
                                          const std::vector<task>& plan) {
  std::vector<task_result> unfinished;
  for (const task& t : plan) {
    std::error_code ec;
    // With an error code, exists returns false instead of throwing, so a marker that cannot be
    // checked counts as absent.
    if (std::filesystem::exists(dir / run_folder(t) / done_marker, ec)) continue;
    unfinished.push_back(
        task_result{t.index, task_state::failed, {}, dir / log_file(t), "no completion marker"});
  }
  return unfinished;
}

expected<sweep_space> space_of(const sweep_options& options) {
  return parse_space(options.kind, options.release, options.seeds, options.particles, options.stick,
                     options.walk ? std::optional<std::string_view>(*options.walk) : std::nullopt);
}

expected<sweep_outcome> run_sweep(const sweep_options& options, const std::filesystem::path& dla) {
  if (options.out.empty()) return fail("--out: a sweep folder is needed");
  auto space = space_of(options);
  if (!space) return unexpected(std::move(space).error());
  // A `jobs` of 0 means that no number was chosen, so it does not clash with Slurm.
  if (options.slurm && options.jobs != 0) return fail("--jobs and --slurm exclude each other");
  if (!options.slurm && !options.sbatch_args.empty()) {
    return fail("--sbatch-arg needs --slurm");
  }
  if (options.slurm) {
    // getenv returns null when PATH is unset, and a string must not be built from null; the empty
    // text takes its place.
    const char* path = std::getenv("PATH");
    if (auto found = require_sbatch(path ? path : ""); !found) {
      return unexpected(std::move(found).error());
    }
  }
  std::error_code ec;
  // Made absolute once, so the paths built from it do not depend on the working directory later.
  const std::filesystem::path dir = std::filesystem::absolute(options.out, ec);
  if (ec) return fail("--out: " + options.out.string() + ": " + ec.message());

  sweep_outcome outcome;
  outcome.dir = dir;
  // Leaves before make_folders and the hooks, and extends the plan in memory only.
  if (options.dry_run) {
    // The plan as it would be, from the folder's own plan when there is one.
    std::vector<task> existing;
    if (std::filesystem::exists(plan_path(dir), ec)) {
      auto read = read_plan(dir);
      if (!read) return unexpected(std::move(read).error());
      existing = std::move(read).value();
    }
    auto tasks = extend_plan(existing, *space);
    // extend_plan is not given the folder, so the path is added to its message here.
    if (!tasks) return unexpected(error(dir.string() + ": " + tasks.error().message));
    outcome.plan = std::move(tasks).value();
    return outcome;
  }
  if (auto made = make_folders(dir); !made) return unexpected(std::move(made).error());
  // The claim needs an existing folder and must come before make_plan writes into it. Hooks are
  // optional, and calling an empty std::function would throw.
  if (options.claim_folder) {
    if (auto claimed = options.claim_folder(dir); !claimed) {
      return unexpected(std::move(claimed).error());
    }
  }
  auto plan = make_plan(dir, *space);
  if (!plan) return unexpected(std::move(plan).error());
  outcome.plan = std::move(plan).value();
  if (options.on_planned) options.on_planned(dir, outcome.plan);

  if (!options.slurm) {
    // `jobs` and `pictures` from the sweep's own options replace whatever the caller set in
    // options.local.
    local_options local = options.local;
    local.jobs = options.jobs;
    local.pictures = options.pictures;
    auto report = run_local(dla, dir, outcome.plan, local);
    if (!report) return unexpected(std::move(report).error());
    outcome.local = std::move(report).value();
    // Tasks that failed are part of the report and do not stop the summary; only an error from
    // run_local itself does.
    auto summary = summarize(dir);
    if (!summary) return unexpected(std::move(summary).error());
    outcome.summary = std::move(summary).value();
    return outcome;
  }

  slurm_options cluster = options.cluster;
  cluster.sbatch_args = options.sbatch_args;
  cluster.pictures = options.pictures;
  auto submission = submit_sweep(dla, dir, outcome.plan.size(), cluster);
  if (!submission) return unexpected(std::move(submission).error());
  outcome.submission = *submission;
  // Released before the wait, because the summary job writes into the folder next. When submission
  // fails, this is not reached and the claim stays with the caller.
  if (options.release_folder) options.release_folder();
  if (options.on_submitted) options.on_submitted(*submission, outcome.plan.size());
  if (options.wait) {
    auto ended = wait_for_summary(dir, submission->summary_job, cluster);
    if (!ended) return unexpected(std::move(ended).error());
    outcome.summary_job = *ended;
    // Collected after the summary job has ended; earlier, tasks still running would be counted as
    // unfinished.
    outcome.unfinished = unfinished_tasks(dir, outcome.plan);
  }
  return outcome;
}

expected<task_result> run_planned_task(const std::filesystem::path& dla,
                                       const std::filesystem::path& dir, std::string_view index,
                                       bool pictures) {
  auto plan = read_plan(dir);
  if (!plan) return unexpected(std::move(plan).error());
  const auto k = parse_u64(index);
  // The index is used as a position in the plan: with six tasks, 0 to 5 are accepted, and 6 or
  // text that is not a number is refused.
  if (!k || *k >= plan->size()) {
    return fail("task '" + std::string(index) + "' is not in the plan of " + dir.string() +
                " (0 to " + std::to_string(plan->size() - 1) + ")");
  }
  return run_task(dla, dir, (*plan)[static_cast<std::size_t>(*k)], pictures);
}

}  // namespace dla::sweep
