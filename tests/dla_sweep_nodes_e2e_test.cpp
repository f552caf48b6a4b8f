// `dla sweep --slurm` on a private cluster of three nodes (n1, n2, n3), each
// slurmd in network and UTS namespaces of its own, all sharing this machine's
// file system as a cluster shares its run folder: spread over the nodes the
// sweep gives the local sweep's summary to the byte, and when a node is lost
// mid-sweep it either finishes on the others or names the tasks that did not
// finish, never writing a summary without them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.hpp"
#include "slurm_cluster.hpp"
#include "text_lines.hpp"

namespace {

using testsupport::lines_of;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::SlurmCluster;
using testsupport::TempDir;

// Six tasks: with two CPUs a node, two on each node at once. The runs are
// long enough (a second or so) for a node to be lost while they run.
std::vector<std::string> sweep_args(const std::filesystem::path& dir,
                                    std::vector<std::string> more) {
  std::vector<std::string> args = {"sweep",       "--out", dir.string(), "--seeds", "1..3",
                                   "--particles", "4000",  "--stick",    "0.5,1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The array job id from the sweep's "array job ID (tasks 0-5)" line.
std::string array_job_of(const std::string& out) {
  for (const std::string& line : lines_of(out)) {
    if (line.rfind("array job ", 0) == 0) return line.substr(10, line.find(' ', 10) - 10);
  }
  return {};
}

// Array index → node of each element of `job` squeue still lists (finished
// ones stay listed for a while), as "%K %N" prints them.
std::map<std::string, std::string> element_nodes(const SlurmCluster& cluster,
                                                 const std::string& job,
                                                 const std::string& states = "all") {
  std::map<std::string, std::string> nodes;
  const RunResult listed = cluster.run("squeue", {"-h", "-t", states, "-j", job, "-o", "%K %N"});
  for (const std::string& line : lines_of(listed.out)) {
    std::istringstream fields(line);
    std::string index, node;
    if (fields >> index >> node) nodes[index] = node;
  }
  return nodes;
}

class DlaSweepNodes : public ::testing::Test {
 protected:
  // The local sweep every cluster run must reproduce.
  static void SetUpTestSuite() {
    reference_dir_ = new TempDir;
    const RunResult ran =
        run_program("dla", sweep_args(reference_dir_->path() / "sweep", {"--jobs", "6"}));
    reference_ = new std::string(
        ran.status == 0 ? read_file(reference_dir_->path() / "sweep" / "summary.csv").value_or("")
                        : "");
  }
  static void TearDownTestSuite() {
    delete reference_;
    delete reference_dir_;
  }

  void SetUp() override {
    ASSERT_FALSE(reference_->empty()) << "the local sweep failed";
    options.env = cluster.env();
    options.env.emplace_back("PATH", cluster.client_dir.string() + ":" + std::getenv("PATH"));
    options.timeout_seconds = 90;
  }

  // Runs the sweep through Slurm in the background while n2 is lost as soon
  // as it runs one of the sweep's elements (it is marked down at once, as the
  // controller would after its node timeout); the sweep's own result.
  // With `cut_requeue_hold`, an element Slurm has requeued and holds until
  // its begin time (some 12 s here, from slurm-local's credential lifetime)
  // is given a begin time of now: the requeue is Slurm's own, only its wait
  // is cut short.
  RunResult sweep_losing_n2(const std::filesystem::path& dir, std::vector<std::string> more,
                            std::set<std::string>& lost, bool cut_requeue_hold = false) {
    auto sweep = std::async(std::launch::async, [&] {
      return run_program("dla", sweep_args(dir, std::move(more)), options);
    });
    std::string job;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && lost.empty()) {
      if (job.empty()) {
        const RunResult queued = cluster.run("squeue", {"-h", "-n", "dla-sweep", "-o", "%F"});
        job = lines_of(queued.out).empty() ? "" : lines_of(queued.out).front();
      }
      if (!job.empty()) {
        for (const auto& [index, node] : element_nodes(cluster, job, "running")) {
          if (node == "n2") lost.insert(index);
        }
      }
      if (lost.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!lost.empty()) {
      const RunResult killed = cluster.kill_node("n2");
      EXPECT_EQ(killed.status, 0) << killed.err;
      const RunResult down =
          cluster.run("scontrol", {"update", "NodeName=n2", "State=DOWN", "Reason=lost in a test"});
      EXPECT_EQ(down.status, 0) << down.err;
    }
    while (cut_requeue_hold && !lost.empty() &&
           sweep.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const RunResult held =
          cluster.run("squeue", {"-h", "-t", "pending", "-j", job, "-o", "%i %r"});
      for (const std::string& line : lines_of(held.out)) {
        std::istringstream fields(line);
        std::string id, reason;
        if (!(fields >> id >> reason) || reason != "BeginTime") continue;
        const RunResult now = cluster.run("scontrol", {"update", "JobId=" + id, "StartTime=now"});
        EXPECT_EQ(now.status, 0) << now.err;
      }
    }
    return sweep.get();
  }

  static TempDir* reference_dir_;
  static std::string* reference_;
  SlurmCluster cluster{30, 3};
  RunOptions options;
};

TempDir* DlaSweepNodes::reference_dir_ = nullptr;
std::string* DlaSweepNodes::reference_ = nullptr;

TEST_F(DlaSweepNodes, SpreadOverThreeNodesGivesTheLocalSummary) {
  DLA_REQUIRE_SLURM(cluster);
  const auto dir = cluster.work_dir() / "sweep";
  const RunResult ran = run_program("dla", sweep_args(dir, {"--slurm", "--wait"}), options);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(read_file(dir / "summary.csv"), *reference_);

  std::set<std::string> used;
  for (const auto& [index, node] : element_nodes(cluster, array_job_of(ran.out))) {
    used.insert(node);
  }
  EXPECT_EQ(used, (std::set<std::string>{"n1", "n2", "n3"}));
}

TEST_F(DlaSweepNodes, ANodeLostMidSweepRequeuesItsTasksOnTheOthers) {
  DLA_REQUIRE_SLURM(cluster);
  const auto dir = cluster.work_dir() / "sweep";
  std::set<std::string> lost;
  const RunResult ran = sweep_losing_n2(dir, {"--slurm", "--wait"}, lost, true);
  ASSERT_FALSE(lost.empty()) << "no element ran on n2";
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(read_file(dir / "summary.csv"), *reference_);

  // The lost elements ran again, on the nodes left.
  const auto nodes = element_nodes(cluster, array_job_of(ran.out));
  for (const std::string& index : lost) {
    ASSERT_TRUE(nodes.count(index)) << "element " << index;
    EXPECT_NE(nodes.at(index), "n2") << "element " << index;
  }
}

TEST_F(DlaSweepNodes, ANodeLostWithoutRequeueNamesTheMissingTasksAndTheRerunFinishes) {
  DLA_REQUIRE_SLURM(cluster);
  const auto dir = cluster.work_dir() / "sweep";
  std::set<std::string> lost;
  const RunResult ran =
      sweep_losing_n2(dir, {"--slurm", "--wait", "--sbatch-arg=--no-requeue"}, lost);
  ASSERT_FALSE(lost.empty()) << "no element ran on n2";
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "summary.csv"));

  // Exactly the lost tasks are named, each with its logs, then how to finish.
  const auto err = lines_of(ran.err);
  ASSERT_EQ(err.size(), lost.size() + 1) << ran.err;
  std::set<std::string> named;
  for (std::size_t i = 0; i + 1 < err.size(); ++i) {
    EXPECT_NE(err[i].find(") did not finish; logs: "), std::string::npos) << err[i];
    named.insert(err[i].substr(5, err[i].find(' ', 5) - 5));
  }
  // A lost element whose run had already finished (its completion marker
  // written) is not missing; every other lost one is named.
  for (const std::string& index : lost) {
    if (named.count(index)) continue;
    const RunResult line = cluster.run("squeue", {"-h", "-t", "all", "-j", array_job_of(ran.out)});
    ADD_FAILURE() << "lost task " << index << " not named\n" << ran.err << line.out;
  }
  for (const std::string& index : named) EXPECT_TRUE(lost.count(index)) << "task " << index;
  EXPECT_EQ(err.back(), "error: " + std::to_string(lost.size()) + " task" +
                            (lost.size() == 1 ? "" : "s") +
                            " of 6 did not finish, so the summary job did not run; run the same "
                            "command again to submit them");

  // As it says: the same command, with n2 still down, finishes the sweep.
  const RunResult rerun = run_program(
      "dla", sweep_args(dir, {"--slurm", "--wait", "--sbatch-arg=--no-requeue"}), options);
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(read_file(dir / "summary.csv"), *reference_);
}

}  // namespace
