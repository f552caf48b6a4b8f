// The private Slurm cluster of scripts/slurm-local, end to end: a job array
// with a summary job that depends on it runs to the end, the client commands a
// batch driver relies on behave as it must expect (sbatch --parsable and
// --wait, squeue, scontrol, and sacct, which has no accounting database
// here), and the script's start and stop keep their promises: one cluster per
// folder, every daemon and job gone after stop, a clear refusal where it
// cannot run. Tests needing a cluster skip themselves where none can run.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.hpp"
#include "slurm_cluster.hpp"

namespace {

using testsupport::read_file;
using testsupport::RunResult;
using testsupport::SlurmCluster;

// Submits a batch job with `sbatch --parsable` and returns its id; empty (and
// the test failed) when sbatch refused it.
std::string submit(const SlurmCluster& cluster, std::vector<std::string> args) {
  args.insert(args.begin(), "--parsable");
  const RunResult r = cluster.run("sbatch", args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string id = r.out;
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return r.status == 0 ? id : std::string();
}

// Polls squeue until none of `ids` is pending, running or completing any
// more; false when that takes longer than `seconds`.
bool wait_until_finished(const SlurmCluster& cluster, const std::string& ids, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const RunResult r = cluster.run("squeue", {"-h", "-j", ids, "-o", "%i"}, 10);
    if (r.status == 0 && r.out.empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Final state of each job of `ids` (array elements as ID_INDEX), from the
// finished jobs the controller still keeps.
std::map<std::string, std::string> states(const SlurmCluster& cluster, const std::string& ids) {
  const RunResult r = cluster.run("squeue", {"-h", "-t", "all", "-j", ids, "-o", "%i %T"}, 10);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> result;
  std::istringstream lines(r.out);
  for (std::string id, state; lines >> id >> state;) result[id] = state;
  return result;
}

TEST(SlurmLocal, ArrayOfSixAndItsDependentSummaryRunToTheEnd) {
  SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);
  const auto dir = cluster.work_dir();

  const std::string array =
      submit(cluster, {"--array=0-5", "-o", "/dev/null", "--wrap",
                       "echo element $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_JOB_ID"
                       " > task-$SLURM_ARRAY_TASK_ID"});
  ASSERT_FALSE(array.empty());
  // cat fails, and no summary appears, unless all six files are there.
  const std::string summary = submit(
      cluster,
      {"--dependency=afterok:" + array, "--kill-on-invalid-dep=yes", "-o", "/dev/null", "--wrap",
       "cat task-0 task-1 task-2 task-3 task-4 task-5 > summary.tmp && mv summary.tmp "
       "summary"});
  ASSERT_FALSE(summary.empty());

  ASSERT_TRUE(wait_until_finished(cluster, array + "," + summary, 30));
  std::string expected_summary;
  for (int i = 0; i < 6; ++i) {
    const std::string line = "element " + std::to_string(i) + " of " + array + "\n";
    EXPECT_EQ(read_file(dir / ("task-" + std::to_string(i))), line) << "element " << i;
    expected_summary += line;
  }
  EXPECT_EQ(read_file(dir / "summary"), expected_summary);

  std::map<std::string, std::string> expected_states{{summary, "COMPLETED"}};
  for (int i = 0; i < 6; ++i) expected_states[array + "_" + std::to_string(i)] = "COMPLETED";
  EXPECT_EQ(states(cluster, array + "," + summary), expected_states);
}

// What a batch driver can learn about its jobs. sbatch --parsable prints the
// id alone on one line; sbatch --wait returns the job's exit status, except
// for a job cancelled because its dependency failed, which it reports as 0, so
// the driver must look at the job's state (or at the files it should have
// written). Without slurmdbd there is no accounting: sacct refuses, and a
// finished job is known only to the controller (squeue -t all, scontrol), for
// MinJobAge seconds after it ends.
TEST(SlurmLocal, WhatSbatchSqueueScontrolAndSacctTellAboutJobs) {
  SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);

  const RunResult parsable =
      cluster.run("sbatch", {"--parsable", "-o", "/dev/null", "--wrap", "true"});
  ASSERT_EQ(parsable.status, 0) << parsable.err;
  EXPECT_TRUE(std::regex_match(parsable.out, std::regex("[0-9]+\n"))) << parsable.out;

  // Ended before the waits start, so that every waited job ends within
  // sbatch's first poll, two seconds after it submits; the next comes eight
  // seconds later.
  const std::string failing = submit(cluster, {"-o", "/dev/null", "--wrap", "exit 1"});
  ASSERT_FALSE(failing.empty());
  ASSERT_TRUE(wait_until_finished(cluster, failing, 30));

  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"job exits 0", {"--wrap", "true"}, 0},
      {"job exits 3", {"--wrap", "exit 3"}, 3},
      {"array: the highest element status",
       {"--array=0-3", "--wrap", "exit $SLURM_ARRAY_TASK_ID"},
       3},
      {"cancelled for a failed dependency",
       {"--dependency=afterok:" + failing, "--kill-on-invalid-dep=yes", "--wrap", "touch ran"},
       0},
  };
  // sbatch --wait polls every two seconds: the cases wait side by side.
  std::vector<std::future<RunResult>> waits;
  for (const Case& c : cases) {
    std::vector<std::string> args{"--parsable", "--wait", "-o", "/dev/null"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    waits.push_back(std::async(std::launch::async,
                               [&cluster, args] { return cluster.run("sbatch", args, 30); }));
  }
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RunResult r = waits[i].get();
    EXPECT_FALSE(r.timed_out) << cases[i].name;
    EXPECT_EQ(r.status, cases[i].status) << cases[i].name << "\n" << r.err;
    ids.push_back(r.out.substr(0, r.out.find('\n')));
  }
  EXPECT_EQ(states(cluster, ids.back()),
            (std::map<std::string, std::string>{{ids.back(), "CANCELLED"}}));
  EXPECT_FALSE(std::filesystem::exists(cluster.work_dir() / "ran"));

  const RunResult show = cluster.run("scontrol", {"show", "job", failing});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("JobState=FAILED"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("ExitCode=1:0"), std::string::npos) << show.out;

  const RunResult pending_or_running = cluster.run("squeue", {"-h", "-j", failing});
  EXPECT_EQ(pending_or_running.status, 0) << pending_or_running.err;
  EXPECT_EQ(pending_or_running.out, "");
  EXPECT_EQ(states(cluster, failing), (std::map<std::string, std::string>{{failing, "FAILED"}}));

  const RunResult sacct = cluster.run("sacct", {"-j", failing});
  EXPECT_NE(sacct.status, 0);
  EXPECT_NE((sacct.out + sacct.err).find("accounting storage is disabled"), std::string::npos)
      << sacct.out << sacct.err;

  const RunResult unknown = cluster.run("squeue", {"-h", "-j", "999999"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("Invalid job id"), std::string::npos) << unknown.err;
}

TEST(SlurmLocal, StopCancelsRunningJobsEndsEachDaemonAndRemovesTheCluster) {
  SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);
  const auto job_pid_file = cluster.work_dir() / "job.pid";
  const std::string id = submit(cluster, {"-o", "/dev/null", "--wrap",
                                          "echo $$ > job.pid.tmp; mv job.pid.tmp "
                                          "job.pid; exec sleep 300"});
  ASSERT_FALSE(id.empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(job_pid_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(job_pid_file)) << "the job did not start";

  std::map<std::string, pid_t> pids;
  for (const char* name : {"munged", "slurmctld", "slurmd", "job"}) {
    const auto file = std::string(name) == "job"
                          ? job_pid_file
                          : cluster.cluster_dir() / "run" / (std::string(name) + ".pid");
    const auto text = read_file(file);
    ASSERT_TRUE(text.has_value()) << file;
    pids[name] = static_cast<pid_t>(std::stol(*text));
    ASSERT_EQ(kill(pids[name], 0), 0) << name << " is not running";
  }

  const RunResult stopped = cluster.stop();
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_FALSE(stopped.timed_out);
  // The job's shell ends as slurmstepd's signal arrives, a moment after scancel returns.
  for (const auto& [name, pid] : pids) {
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
      gone = kill(pid, 0) != 0 && errno == ESRCH;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << name << " (pid " << pid << ") still runs after stop";
  }
  EXPECT_FALSE(std::filesystem::exists(cluster.cluster_dir()));
  EXPECT_EQ(cluster.stop().status, 0) << "a second stop does nothing";
}

TEST(SlurmLocal, SecondStartInTheSameFolderIsRefusedAndTheFirstKeepsRunning) {
  SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);
  testsupport::RunOptions options;
  options.timeout_seconds = 60;
  const RunResult again = testsupport::run_program(
      "/bin/bash",
      {testsupport::slurm_local_script().string(), "start", cluster.cluster_dir().string()},
      options);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("already holds a cluster"), std::string::npos) << again.err;

  const RunResult node = cluster.run("sinfo", {"-h", "-o", "%T"});
  EXPECT_EQ(node.status, 0) << node.err;
  EXPECT_EQ(node.out, "idle\n");
}

// Where the script cannot or must not run it says so on one line with its own
// status and makes nothing: 3 for a machine that cannot run a cluster (here:
// a user other than root), 2 for a command line it does not know.
TEST(SlurmLocal, ScriptRefusesWhatItCannotDoWithoutMakingAnything) {
  testsupport::TempDir temp;
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  const std::string script = testsupport::slurm_local_script().string();
  const std::string dir = (temp / "cluster").string();

  std::vector<std::string> as_other_user;
  if (geteuid() == 0) {
    as_other_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  struct Case {
    std::string name;
    std::vector<std::string> command;
    int status;
    std::string message;
  };
  std::vector<std::string> not_root = as_other_user;
  for (const std::string& word : {std::string("/bin/bash"), script, std::string("start"), dir}) {
    not_root.push_back(word);
  }
  const std::vector<Case> cases = {
      {"not root", not_root, 3, "slurm-local: cannot run here: Slurm's daemons need root"},
      {"no command", {"/bin/bash", script}, 2, "usage: slurm-local start [--nodes N] [DIR]"},
      {"unknown command",
       {"/bin/bash", script, "restart", dir},
       2,
       "usage: slurm-local start [--nodes N] [DIR]"},
      {"stop without a folder",
       {"/bin/bash", script, "stop"},
       2,
       "usage: slurm-local start [--nodes N] [DIR]"},
      {"stop of a missing folder", {"/bin/bash", script, "stop", dir}, 1, "is not a folder"},
      {"one node asked for with --nodes",
       {"/bin/bash", script, "start", "--nodes", "1", dir},
       2,
       "usage: slurm-local start [--nodes N] [DIR]"},
      {"kill-node without a node",
       {"/bin/bash", script, "kill-node", dir},
       2,
       "usage: slurm-local start [--nodes N] [DIR]"},
      {"kill-node of a missing folder",
       {"/bin/bash", script, "kill-node", dir, "n2"},
       1,
       "is not a folder"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args(c.command.begin() + 1, c.command.end());
    testsupport::RunOptions options;
    options.timeout_seconds = 30;
    const RunResult r = testsupport::run_program(c.command.front(), args, options);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir)) << c.name;
  }
}

}  // namespace
