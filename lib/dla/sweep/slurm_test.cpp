// The Slurm side without a cluster: the sbatch argument vectors, job-id and
// squeue parsing, the batch scripts run by hand as an array element would run
// them, and submit-and-wait against fake sbatch and squeue programs.
#include "dla/sweep/slurm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dla/sweep/process.hpp"
#include "dla/sweep/sweep.hpp"
#include "dla/sweep/test_folder.hpp"

namespace dla::sweep {
namespace {

using testing::put_script;
using testing::scoped_env;
using testing::slurp;
using testing::test_folder;

TEST(SlurmCommands, ArrayAndSummaryArgumentVectors) {
  slurm_options options;
  options.sbatch_args = {"--partition=short", "--time=00:10:00"};
  EXPECT_EQ(array_command("/opt/dla", "/shared/s", 6, options),
            (std::vector<std::string>{
                "sbatch", "--parsable", "--array=0-5", "--requeue", "--job-name=dla-sweep",
                "--output=/shared/s/logs/slurm-%A_%a.out", "--partition=short", "--time=00:10:00",
                "/shared/s/slurm/task.sbatch", "/opt/dla", "/shared/s"}));
  // --pictures goes to each element's `dla sweep task`, after the script's
  // two arguments; the summary has no pictures of runs to draw.
  slurm_options drawn = options;
  drawn.pictures = true;
  const auto with_pictures = array_command("/opt/dla", "/shared/s", 6, drawn);
  EXPECT_EQ(std::vector<std::string>(with_pictures.end() - 4, with_pictures.end()),
            (std::vector<std::string>{"/shared/s/slurm/task.sbatch", "/opt/dla", "/shared/s",
                                      "--pictures"}));
  EXPECT_EQ(summary_command("/opt/dla", "/shared/s", "41", drawn),
            summary_command("/opt/dla", "/shared/s", "41", options));
  EXPECT_EQ(summary_command("/opt/dla", "/shared/s", "41", options),
            (std::vector<std::string>{"sbatch", "--parsable", "--dependency=afterok:41",
                                      "--kill-on-invalid-dep=yes", "--job-name=dla-sweep-summary",
                                      "--output=/shared/s/logs/slurm-summary-%j.out",
                                      "--partition=short", "--time=00:10:00",
                                      "/shared/s/slurm/summary.sbatch", "/opt/dla", "/shared/s"}));
}

// Slurm reads '%' in --output as the start of a pattern (%x: the job's
// name): a folder's own '%' is doubled, the patterns stay.
TEST(SlurmCommands, APercentSignOfTheFolderIsEscapedInTheOutputPaths) {
  const slurm_options options;
  EXPECT_EQ(array_command("/opt/dla", "/shared/pct%x", 2, options)[5],
            "--output=/shared/pct%%x/logs/slurm-%A_%a.out");
  EXPECT_EQ(summary_command("/opt/dla", "/shared/100%", "41", options)[5],
            "--output=/shared/100%%/logs/slurm-summary-%j.out");
  // The scripts' own arguments are paths, not patterns.
  EXPECT_EQ(array_command("/opt/dla", "/shared/pct%x", 2, options).back(), "/shared/pct%x");
}

// What `dla sweep` names when a job fails must be the file Slurm wrote from the
// patterns above: %A the array's job id, %a the element, %j the job id.
TEST(SlurmCommands, LogNamesOfJobIdsAreThePatternsExpanded) {
  EXPECT_EQ(array_log_name("%A", "%a"), "slurm-%A_%a.out");
  EXPECT_EQ(array_log_name("4711", "12"), "slurm-4711_12.out");
  EXPECT_EQ(summary_log_name("%j"), "slurm-summary-%j.out");
  EXPECT_EQ(summary_log_name("4712"), "slurm-summary-4712.out");
}

TEST(SlurmParsing, JobIdsAndJobStates) {
  EXPECT_EQ(*parse_job_id("123\n"), "123");
  EXPECT_EQ(*parse_job_id("77;cluster\n"), "77");
  EXPECT_EQ(*parse_job_id("8"), "8");
  // A number somewhere in the text is not enough: the sentence sbatch prints without --parsable is
  // refused although it holds a 5, and so is "x;y", where the part before the semicolon is no
  // number.
  for (const char* bad : {"", "\n", "Submitted batch job 5\n", "x;y\n"}) {
    EXPECT_FALSE(parse_job_id(bad)) << bad;
  }
  EXPECT_TRUE(job_listed_as_active("PENDING\n"));
  // COMPLETING is still active although it shares its first letters with COMPLETED, so states have
  // to be compared as whole words.
  EXPECT_TRUE(job_listed_as_active("COMPLETING\n"));
  // One active line is enough, even after an ended one.
  EXPECT_TRUE(job_listed_as_active("COMPLETED\nRUNNING\n"));
  EXPECT_FALSE(job_listed_as_active(""));
  EXPECT_FALSE(job_listed_as_active("COMPLETED\n"));
  EXPECT_FALSE(job_listed_as_active("  CANCELLED \nFAILED\n"));
}

TEST(SlurmScripts, PassTheirArgumentsWithoutShellWordSplitting) {
  test_folder home;
  // A fake dla that prints its arguments one per line and exits with $FAKE_STATUS.
  const auto dla = home / "my dla";
  put_script(dla, "for a in \"$@\"; do echo \"[$a]\"; done\nexit \"${FAKE_STATUS:-0}\"\n");
  const auto dir = home / "a sweep; $(touch pwned)";
  std::filesystem::create_directories(dir / "slurm");
  put_script(task_script_path(dir), task_script_text());
  put_script(summary_script_path(dir), summary_script_text());

  {
    scoped_env id("SLURM_ARRAY_TASK_ID", "4");
    auto run = run_captured({task_script_path(dir).string(), dla.string(), dir.string()});
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->status.succeeded());
    EXPECT_EQ(run->out, "[sweep]\n[task]\n[" + dir.string() + "]\n[4]\n");
    // Options after the two arguments go to `dla sweep task`, before its own.
    auto drawn =
        run_captured({task_script_path(dir).string(), dla.string(), dir.string(), "--pictures"});
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->out, "[sweep]\n[task]\n[--pictures]\n[" + dir.string() + "]\n[4]\n");
  }
  {
    scoped_env job("SLURM_JOB_ID", "99");
    scoped_env status("FAKE_STATUS", "3");
    auto run = run_captured({summary_script_path(dir).string(), dla.string(), dir.string()});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status.code, 3);
    EXPECT_EQ(run->out, "[sweep]\n[summarize]\n[" + dir.string() + "]\n");
    EXPECT_EQ(slurp(dir / "slurm/summary-99.status"), "3\n");
  }
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(home / "pwned"));
}

// Fake sbatch and squeue in a folder of their own: sbatch appends its
// arguments to sbatch.txt and prints job ids 41, 42...; for the summary job it
// writes the status file the real summary script would write, with
// $FAKE_SUMMARY_STATUS. squeue reports the job RUNNING twice, then gone.
struct fake_slurm {
  // Must stay declared before bin, whose initializer uses it.
  test_folder home;
  std::filesystem::path bin = home / "bin";
  // Each call of a fake program is a new process, so the next job id and the number of polls are
  // kept in files under home. The home path is pasted between single quotes and so must not
  // contain one.
  fake_slurm() {
    const std::string h = home.path().string();
    // With no "next" file the id is 41, and 42 is stored for the following call. The empty for
    // loop leaves the final argument, DIR, in "last". An unset FAKE_SUMMARY_STATUS writes no
    // status file, which looks like a summary that never ran.
    put_script(bin / "sbatch", "home='" + h + "'\n" + R"(
printf '%s\n' "$*" >> "$home/sbatch.txt"
n=$(cat "$home/next" 2>/dev/null || echo 41)
echo $((n + 1)) > "$home/next"
case "$*" in *summary.sbatch*)
  for last; do :; done
  [ -n "$FAKE_SUMMARY_STATUS" ] && echo "$FAKE_SUMMARY_STATUS" > "$last/slurm/summary-$n.status" ;;
esac
echo "$n;test"
)");
    // Calls with a count of 0 and 1 print RUNNING and the third prints nothing. The closing exit 0
    // keeps the failed comparison of that third call from becoming the exit status.
    put_script(bin / "squeue", "home='" + h + "'\n" + R"(
echo "$*" >> "$home/squeue.txt"
c=$(cat "$home/polls" 2>/dev/null || echo 0)
echo $((c + 1)) > "$home/polls"
[ "$c" -lt 2 ] && echo RUNNING
exit 0
)");
    put_script(bin / "scancel", "echo \"$*\" >> '" + h + "/scancel.txt'\n");
  }
};

// Three seeds, one particle count and two stick values make six tasks, hence --array=0-5 in the
// expected command lines. Polls one millisecond apart keep the waiting tests short.
sweep_options slurm_sweep(const std::filesystem::path& out) {
  sweep_options options;
  options.out = out;
  options.seeds = "1..3";
  options.particles = "10";
  options.stick = "0.5,1";
  options.slurm = true;
  options.sbatch_args = {"--partition=debug"};
  options.cluster.first_poll = std::chrono::milliseconds(1);
  options.cluster.poll_interval = std::chrono::milliseconds(1);
  return options;
}

TEST(SlurmSweep, SubmitsArrayAndDependentSummaryThenWaits) {
  fake_slurm slurm;
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  scoped_env status("FAKE_SUMMARY_STATUS", "0");
  const auto dir = slurm.home / "sweep";
  sweep_options options = slurm_sweep(dir);
  options.wait = true;
  auto outcome = run_sweep(options, "/opt/dla");
  ASSERT_TRUE(outcome) << outcome.error().message;
  ASSERT_TRUE(outcome->submission);
  EXPECT_EQ(outcome->submission->array_job, "41");
  EXPECT_EQ(outcome->submission->summary_job, "42");
  EXPECT_EQ(slurp(slurm.home / "sbatch.txt"),
            "--parsable --array=0-5 --requeue --job-name=dla-sweep --output=" + dir.string() +
                "/logs/slurm-%A_%a.out --partition=debug " + dir.string() +
                "/slurm/task.sbatch /opt/dla " + dir.string() + "\n" +
                "--parsable --dependency=afterok:41 --kill-on-invalid-dep=yes "
                "--job-name=dla-sweep-summary --output=" +
                dir.string() + "/logs/slurm-summary-%j.out --partition=debug " + dir.string() +
                "/slurm/summary.sbatch /opt/dla " + dir.string() + "\n");
  EXPECT_EQ(slurp(slurm.home / "squeue.txt"),
            "-h --jobs=42 --states=all -o %T\n-h --jobs=42 --states=all -o %T\n"
            "-h --jobs=42 --states=all -o %T\n");
  ASSERT_TRUE(outcome->summary_job);
  EXPECT_TRUE(outcome->summary_job->ran);
  EXPECT_EQ(outcome->summary_job->exit_code, 0);
  // The fake cluster ran no task, so every task is listed as unfinished.
  EXPECT_EQ(outcome->unfinished.size(), 6u);
  EXPECT_EQ(outcome->unfinished[5].log, dir / "logs/5.log");
  EXPECT_FALSE(outcome->ok());
}

// A summary job that recorded no status did not finish its script; what
// squeue last showed of it is kept: its final state, or nothing when the job
// was gone (squeue listing nothing, or no longer knowing its id).
TEST(SlurmSweep, ASummaryJobThatNeverRanIsReportedWithItsLastState) {
  const struct {
    const char* squeue;  // after the two RUNNING polls
    const char* last_state;
  } cases[] = {
      {"exit 0", ""},
      {"echo CANCELLED; exit 0", "CANCELLED"},
      {"echo 'NODE_FAIL  '; exit 0", "NODE_FAIL"},
      {"echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.squeue);
    fake_slurm slurm;
    put_script(slurm.bin / "squeue", "home='" + slurm.home.path().string() + "'\n" + R"(
c=$(cat "$home/polls" 2>/dev/null || echo 0)
echo $((c + 1)) > "$home/polls"
[ "$c" -lt 2 ] && { echo RUNNING; exit 0; }
)" + c.squeue + "\n");
    scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
    sweep_options options = slurm_sweep(slurm.home / "sweep");
    options.wait = true;
    auto outcome = run_sweep(options, "/opt/dla");
    ASSERT_TRUE(outcome) << outcome.error().message;
    ASSERT_TRUE(outcome->summary_job);
    EXPECT_FALSE(outcome->summary_job->ran);
    EXPECT_EQ(outcome->summary_job->last_state, c.last_state);
    EXPECT_EQ(slurp(slurm.home / "polls"), "3\n");
    EXPECT_FALSE(outcome->ok());
  }
}

TEST(SlurmSweep, WithoutWaitReturnsOnceSubmitted) {
  fake_slurm slurm;
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  auto outcome = run_sweep(slurm_sweep(slurm.home / "sweep"), "/opt/dla");
  ASSERT_TRUE(outcome) << outcome.error().message;
  // Without waiting, ok() can speak only for the submission; the absent squeue.txt shows that no
  // poll was made.
  EXPECT_TRUE(outcome->ok());
  EXPECT_FALSE(outcome->summary_job);
  EXPECT_FALSE(std::filesystem::exists(slurm.home / "squeue.txt"));
}

TEST(SlurmSweep, AFailedSummarySubmissionCancelsTheArray) {
  fake_slurm slurm;
  // Replaces the fake sbatch: the array is accepted as job 41, while the summary call fails with a
  // message on stderr.
  put_script(slurm.bin / "sbatch",
             "case \"$*\" in *summary.sbatch*) echo 'sbatch: error: Batch job submission failed' "
             ">&2; exit 1 ;; esac\necho 41\n");
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  auto outcome = run_sweep(slurm_sweep(slurm.home / "sweep"), "/opt/dla");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message,
            "sbatch ended with exit status 1: sbatch: error: Batch job submission failed (array "
            "job 41 cancelled)");
  EXPECT_EQ(slurp(slurm.home / "scancel.txt"), "41\n");
}

TEST(SlurmSweep, NoControllerIsSaidInWords) {
  fake_slurm slurm;
  put_script(slurm.bin / "sbatch",
             "echo 'sbatch: error: resolve_ctls_from_dns_srv: res_nsearch error: Unknown host' "
             ">&2\necho 'sbatch: error: fetch_config: DNS SRV lookup failed' >&2\nexit 1\n");
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  auto outcome = run_sweep(slurm_sweep(slurm.home / "sweep"), "/opt/dla");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message,
            "--slurm: no Slurm controller reachable (sbatch: sbatch: error: "
            "resolve_ctls_from_dns_srv: res_nsearch error: Unknown host); name one in slurm.conf "
            "or SLURM_CONF, or start a private one with scripts/slurm-local");
}

// The wait asks its caller after every poll, and stops when told to; the
// jobs are left to Slurm.
TEST(SlurmSweep, TheWaitStopsWhenTheCallerSaysSo) {
  fake_slurm slurm;
  put_script(slurm.bin / "squeue", "echo PENDING\n");
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  sweep_options options = slurm_sweep(slurm.home / "sweep");
  options.wait = true;
  std::vector<std::string> submitted;
  options.on_submitted = [&](const slurm_submission& s, std::size_t tasks) {
    submitted = {s.array_job, s.summary_job, std::to_string(tasks)};
  };
  int asked = 0;
  options.cluster.stop_waiting = [&](double seconds) {
    EXPECT_GE(seconds, 0);
    return ++asked == 3;
  };
  auto outcome = run_sweep(options, "/opt/dla");
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(submitted, (std::vector<std::string>{"41", "42", "6"}));
  ASSERT_TRUE(outcome->summary_job);
  EXPECT_TRUE(outcome->summary_job->stopped);
  EXPECT_FALSE(outcome->ok());
  EXPECT_FALSE(std::filesystem::exists(slurm.home / "scancel.txt"));
}

TEST(SlurmSweep, JobStatesAreCountedWithTheirReasons) {
  fake_slurm slurm;
  put_script(slurm.bin / "squeue",
             "echo \"$*\" > '" + slurm.home.path().string() +
                 "/squeue.txt'\nprintf 'PENDING ReqNodeNotAvail\\nRUNNING None\\nPENDING "
                 "ReqNodeNotAvail\\nPENDING Dependency\\n'\n");
  scoped_env path("PATH", slurm.bin.string() + ":/usr/bin:/bin");
  auto states = job_states({"41", "42"});
  ASSERT_TRUE(states) << states.error().message;
  EXPECT_EQ(*states, "2 PENDING (ReqNodeNotAvail), 1 RUNNING, 1 PENDING (Dependency)");
  EXPECT_EQ(slurp(slurm.home / "squeue.txt"), "-h --jobs=41,42 --states=all -r -o %T %r\n");
}

TEST(SlurmSweep, RefusedWithoutSbatchBeforeAnythingIsWritten) {
  test_folder empty;
  // Debian's /bin is /usr/bin, so a PATH without sbatch leaves both out.
  scoped_env path("PATH", empty.path().string());
  sweep_options options = slurm_sweep(empty / "sweep");
  auto outcome = run_sweep(options, "/opt/dla");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "--slurm: sbatch is not on the PATH");
  // The check for sbatch has to come before the output folder is created.
  EXPECT_FALSE(std::filesystem::exists(empty / "sweep"));

  // PATH still has no sbatch, so getting this message shows that the conflict of options is
  // checked first.
  options.jobs = 4;
  EXPECT_EQ(run_sweep(options, "/opt/dla").error().message,
            "--jobs and --slurm exclude each other");
}

}  // namespace
}  // namespace dla::sweep
