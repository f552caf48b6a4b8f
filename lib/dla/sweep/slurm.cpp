// sbatch and squeue as child processes with argument vectors.
#include "dla/sweep/slurm.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>

#include "dla/file/file.hpp"
#include "dla/sweep/files.hpp"
#include "dla/sweep/number_text.hpp"
#include "dla/sweep/process.hpp"

namespace dla::sweep {
namespace {

// Submits a sweep to Slurm and follows it by running Slurm's command-line programs through
// run_captured and reading what they print. submit_sweep writes both scripts, submits the array,
// then the summary job, whose dependency needs the array's id. wait_for_summary polls squeue until
// the summary job is no longer active, then reads the status file its script left in the sweep
// folder. That file's name is spelled out both in summary_script_text and in wait_for_summary, so
// the two must change together.
unexpected<error> fail(std::string message) {
  return unexpected(error(std::move(message)));
}

// The first line of a command's error output, for a one-line message.
std::string first_line(const std::string& text) {
  // Without a newline, end is npos and substr returns the whole text.
  const std::size_t end = text.find('\n');
  return text.substr(0, end);
}

// Whether sbatch's complaint says that no controller answered (no
// slurm.conf, no DNS record of one, a controller that is down).
bool no_controller(const std::string& err) {
  // The whole error output is searched, not just its first line, because sbatch may print several
  // lines and the telling one can come later.
  for (std::string_view sign :
       {"resolve_ctls_from_dns_srv", "Unable to contact slurm controller",
        "Could not establish a configuration source", "Could not open configuration",
        "Unable to establish controller machine", "fetch_config: DNS SRV lookup failed"}) {
    if (err.find(sign) != std::string::npos) return true;
  }
  return false;
}

// Runs one submission and returns its job id. Standard output is read only after a successful
// exit; otherwise the message is built from the exit status and the first line of standard error.
expected<std::string> sbatch(const std::vector<std::string>& argv) {
  auto run = run_captured(argv);
  if (!run) return unexpected(std::move(run).error());
  if (!run->status.succeeded()) {
    const std::string detail = first_line(run->err);
    if (no_controller(run->err)) {
      return fail("--slurm: no Slurm controller reachable (sbatch: " + detail +
                  "); name one in slurm.conf or SLURM_CONF, or start a private one with "
                  "scripts/slurm-local");
    }
    return fail("sbatch ended with " + describe(run->status) +
                (detail.empty() ? std::string() : ": " + detail));
  }
  return parse_job_id(run->out);
}

}  // namespace

bool job_listed_as_active(std::string_view squeue_states) {
  // A job's states once it has ended; any other state (PENDING, RUNNING,
  // COMPLETING, REQUEUED, a state added later...) counts as not yet ended.
  static constexpr std::string_view ended[] = {
      "BOOT_FAIL",     "CANCELLED", "COMPLETED", "DEADLINE",     "FAILED", "NODE_FAIL",
      "OUT_OF_MEMORY", "PREEMPTED", "REVOKED",   "SPECIAL_EXIT", "TIMEOUT"};
  // Takes one line at a time; a last line without a newline ends at the size of the text, and
  // start then moves past it and ends the loop.
  std::size_t start = 0;
  while (start < squeue_states.size()) {
    std::size_t end = squeue_states.find('\n', start);
    if (end == std::string_view::npos) end = squeue_states.size();
    std::string_view state = squeue_states.substr(start, end - start);
    while (!state.empty() && state.back() == ' ') state.remove_suffix(1);
    while (!state.empty() && state.front() == ' ') state.remove_prefix(1);
    // One state outside the table is enough for true: "COMPLETED\nRUNNING\n" gives true at its
    // second line. Blank lines are skipped, so an empty listing counts as not active.
    if (!state.empty() && std::find(std::begin(ended), std::end(ended), state) == std::end(ended)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

std::string array_log_name(std::string_view job, std::string_view task) {
  std::string name = "slurm-";
  name += job;
  name += '_';
  name += task;
  name += ".out";
  return name;
}

std::string summary_log_name(std::string_view job) {
  std::string name = "slurm-summary-";
  name += job;
  name += ".out";
  return name;
}

// Used both to write the script and to name it in array_command, so the two cannot drift apart.
std::filesystem::path task_script_path(const std::filesystem::path& dir) {
  return dir / "slurm" / "task.sbatch";
}

std::filesystem::path summary_script_path(const std::filesystem::path& dir) {
  return dir / "slurm" / "summary.sbatch";
}

// "shift 2" leaves just the extra options in "$@", which go before the folder: dla, DIR and
// --pictures in element 4 become `dla sweep task --pictures DIR 4`. The quotes keep paths with
// spaces or shell characters whole. With exec the program replaces the shell, so its exit status
// is the element's own, which the summary's afterok dependency looks at.
std::string task_script_text() {
  return "#!/bin/sh\n"
         "# One element of a sweep's job array: $1 is the dla program, $2 the sweep folder;\n"
         "# any further arguments are options of `dla sweep task` (--pictures).\n"
         "dla=$1\n"
         "dir=$2\n"
         "shift 2\n"
         "exec \"$dla\" sweep task \"$@\" \"$dir\" \"$SLURM_ARRAY_TASK_ID\"\n";
}

// The status must be saved right after the dla command, before printf replaces $?. The rename
// within one folder makes the .status file appear complete or not at all, so a reader never sees
// half of it. There is no exec here because the shell still has work to do once dla has ended.
std::string summary_script_text() {
  return "#!/bin/sh\n"
         "# A sweep's summary job: $1 is the dla program, $2 the sweep folder. The exit\n"
         "# status goes to a file of its own, written whole, for `dla sweep --wait`.\n"
         "\"$1\" sweep summarize \"$2\"\n"
         "status=$?\n"
         "printf '%s\\n' \"$status\" > \"$2/slurm/summary-$SLURM_JOB_ID.status.tmp\"\n"
         "mv \"$2/slurm/summary-$SLURM_JOB_ID.status.tmp\" "
         "\"$2/slurm/summary-$SLURM_JOB_ID.status\"\n"
         "exit \"$status\"\n";
}

// Elements are numbered from 0, so 6 tasks give --array=0-5; tasks must be at least 1, as tasks -
// 1 is unsigned. Just the folder is escaped in --output: the log name's %A and %a have to reach
// Slurm as patterns.
std::vector<std::string> array_command(const std::filesystem::path& dla,
                                       const std::filesystem::path& dir, std::size_t tasks,
                                       const slurm_options& options) {
  // --requeue: an element whose node fails is started again on another node
  // (a task resumes or redoes its run), even where the cluster's JobRequeue
  // default says otherwise; --sbatch-arg --no-requeue, given later, wins.
  std::vector<std::string> argv = {
      "sbatch",
      "--parsable",
      "--array=0-" + std::to_string(tasks - 1),
      "--requeue",
      "--job-name=dla-sweep",
      "--output=" + slurm_output_text(dir / "logs") + "/" + array_log_name("%A", "%a")};
  // Extra options must stand before the script path, since sbatch hands everything after it to the
  // script as arguments.
  argv.insert(argv.end(), options.sbatch_args.begin(), options.sbatch_args.end());
  argv.push_back(task_script_path(dir).string());
  argv.push_back(dla.string());
  argv.push_back(dir.string());
  // Comes after dla and dir because the script takes those two by position and forwards the rest.
  if (options.pictures) argv.emplace_back("--pictures");
  return argv;
}

std::vector<std::string> summary_command(const std::filesystem::path& dla,
                                         const std::filesystem::path& dir,
                                         std::string_view array_job, const slurm_options& options) {
  // --kill-on-invalid-dep: when an element fails, afterok can never be met,
  // and the summary job is removed instead of staying pending for ever.
  std::vector<std::string> argv = {
      "sbatch",
      "--parsable",
      "--dependency=afterok:" + std::string(array_job),
      "--kill-on-invalid-dep=yes",
      "--job-name=dla-sweep-summary",
      "--output=" + slurm_output_text(dir / "logs") + "/" + summary_log_name("%j")};
  argv.insert(argv.end(), options.sbatch_args.begin(), options.sbatch_args.end());
  argv.push_back(summary_script_path(dir).string());
  argv.push_back(dla.string());
  argv.push_back(dir.string());
  return argv;
}

// Meant for the folder part alone; a log name with patterns is appended after this call, or its
// '%' would be doubled as well.
std::string slurm_output_text(const std::filesystem::path& path) {
  std::string out;
  for (char c : path.string()) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Asks squeue once for all the jobs, joined as "41,42". With -r each array element gets a line of
// its own, so counting lines counts elements.
expected<std::string> job_states(const std::vector<std::string>& jobs) {
  std::string list;
  for (const std::string& j : jobs) list += (list.empty() ? "" : ",") + j;
  auto run = run_captured({"squeue", "-h", "--jobs=" + list, "--states=all", "-r", "-o", "%T %r"});
  if (!run) return unexpected(std::move(run).error());
  // State and reason, counted in the order first seen.
  std::vector<std::pair<std::string, std::size_t>> counts;
  std::size_t start = 0;
  const std::string& out = run->out;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    // The state holds no space, so the first one separates it from the reason, which may hold
    // more.
    const std::size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    if (space != std::string::npos) {
      const std::string reason = line.substr(space + 1);
      // The reason becomes part of the key, so equal states with different reasons are counted
      // apart: "PENDING Dependency" gives "PENDING (Dependency)", while "RUNNING None" stays
      // "RUNNING".
      if (!reason.empty() && reason != "None") key += " (" + reason + ")";
    }
    auto it =
        std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == key; });
    if (it == counts.end()) {
      counts.emplace_back(key, 1);
    } else {
      ++it->second;
    }
  }
  std::string text;
  // Two lines of one key and one of another give text such as "2 PENDING (ReqNodeNotAvail), 1
  // RUNNING".
  for (const auto& [key, n] : counts) {
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + key;
  }
  return text;
}

expected<std::string> parse_job_id(std::string_view sbatch_output) {
  // --parsable prints "jobid" or "jobid;cluster" on its own line; warnings,
  // if any, go to standard error.
  std::size_t start = 0;
  // Returns the first line that is a number as a whole, so other lines around it do no harm.
  while (start < sbatch_output.size()) {
    std::size_t end = sbatch_output.find('\n', start);
    if (end == std::string_view::npos) end = sbatch_output.size();
    std::string_view line = sbatch_output.substr(start, end - start);
    // "77;cluster" becomes "77"; without a ';' find returns npos and the line stays whole. A
    // sentence such as "Submitted batch job 5" then fails parse_u64 and is passed over.
    line = line.substr(0, line.find(';'));
    if (parse_u64(line)) return std::string(line);
    start = end + 1;
  }
  return fail("sbatch printed no job id: '" + first_line(std::string(sbatch_output)) + "'");
}

// path is the value of PATH, not a file. Nothing is run or written, so a sweep can be refused
// before it leaves any trace.
expected<void> require_sbatch(const std::string& path) {
  if (!find_on_path("sbatch", path)) return fail("--slurm: sbatch is not on the PATH");
  return {};
}

expected<slurm_submission> submit_sweep(const std::filesystem::path& dla,
                                        const std::filesystem::path& dir, std::size_t tasks,
                                        const slurm_options& options) {
  // Both folders must exist before sbatch is called: the scripts are written into the first, and
  // Slurm does not create a missing folder for the logs named in --output.
  if (auto made = make_folders(dir / "slurm"); !made) return unexpected(std::move(made).error());
  if (auto made = make_folders(dir / "logs"); !made) return unexpected(std::move(made).error());
  for (const auto& [path, text] : {std::pair{task_script_path(dir), task_script_text()},
                                   std::pair{summary_script_path(dir), summary_script_text()}}) {
    if (auto written = file::write_whole_file(path, text); !written) {
      return unexpected(std::move(written).error());
    }
    // chmod is not subject to the umask, so the mode ends up as 0755 whatever the file was created
    // with.
    if (::chmod(path.c_str(), 0755) != 0) {
      return unexpected(error("cannot make " + path.string() + " executable", errno));
    }
  }
  // The array goes first because the summary's --dependency has to name its id. If this fails, no
  // job exists yet and there is nothing to cancel.
  auto array_job = sbatch(array_command(dla, dir, tasks, options));
  if (!array_job) return unexpected(std::move(array_job).error());
  auto summary_job = sbatch(summary_command(dla, dir, *array_job, options));
  if (!summary_job) {
    // Without its summary the array would leave a sweep nobody waits for.
    auto cancelled = run_captured({"scancel", *array_job});
    (void)cancelled;
    return unexpected(
        error(summary_job.error().message + " (array job " + *array_job + " cancelled)"));
  }
  return slurm_submission{*array_job, *summary_job};
}

// Blocks the calling thread, sleeping between queries. An error means that squeue or the status
// file could not be read properly; a summary job that ended without recording a status is a normal
// result with ran == false.
expected<summary_job_outcome> wait_for_summary(const std::filesystem::path& dir,
                                               std::string_view summary_job,
                                               const slurm_options& options) {
  const std::string job(summary_job);
  // The smaller value is taken so that a first_poll above poll_interval is capped. With the
  // defaults the pauses are 250, 500, 1000 and 2000 ms, then 2000 ms each time.
  std::chrono::milliseconds pause = std::min(options.first_poll, options.poll_interval);
  const auto started = std::chrono::steady_clock::now();
  std::string last_state;
  while (true) {
    // Asked at the top of each round, before squeue runs, so a true answer on the first round
    // returns without any query. The steady clock keeps the seconds right when the system time is
    // changed.
    if (options.stop_waiting) {
      const double waited =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (options.stop_waiting(waited)) return summary_job_outcome{false, 0, true, {}};
    }
    // "--jobs=ID" with '=': the option's argument is optional, so "-j ID"
    // would not be read as its value.
    auto run = run_captured({"squeue", "-h", "--jobs=" + job, "--states=all", "-o", "%T"});
    if (!run) return unexpected(std::move(run).error());
    if (!run->status.succeeded()) {
      // Once the controller has forgotten the job, squeue refuses its id.
      if (run->err.find("Invalid job id") != std::string::npos) break;
      const std::string detail = first_line(run->err);
      return fail("squeue ended with " + describe(run->status) +
                  (detail.empty() ? std::string() : ": " + detail));
    }
    // Thanks to --states=all a job that has just ended can still be listed, and its final state is
    // kept for the caller. When squeue lists nothing, last_state stays empty.
    if (!job_listed_as_active(run->out)) {
      last_state = first_line(run->out);
      while (!last_state.empty() && last_state.back() == ' ') last_state.pop_back();
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, options.poll_interval);
  }
  // Read only after the loop, when the job has ended or is gone, so a missing file means that the
  // script never got as far as recording a status.
  auto text = read_file_if_present(dir / "slurm" / ("summary-" + job + ".status"));
  if (!text) return unexpected(std::move(text).error());
  if (!*text) return summary_job_outcome{false, 0, false, last_state};
  std::string_view digits = **text;
  // Drops the newline that the script's printf adds: "3\n" is parsed as 3.
  if (!digits.empty() && digits.back() == '\n') digits.remove_suffix(1);
  const auto code = parse_u64(digits);
  // An exit status fits in 0 to 255, so a larger number or text that is not a number is reported
  // as an error instead of being narrowed to int.
  if (!code || *code > 255) {
    return fail("the summary job's status file holds '" + std::string(digits) + "'");
  }
  return summary_job_outcome{true, static_cast<int>(*code), false, last_state};
}

}  // namespace dla::sweep
