// A private Slurm cluster for end-to-end tests, of one node or of several
// nodes each in network and UTS namespaces of its own: scripts/slurm-local
// brings it up in a fresh temporary folder, the guard hands out the
// environment the client commands (sbatch, squeue, scontrol...) need to reach
// it, and stops it when it goes away. Every call is bounded in time, so a
// cluster that does not come up or stop ends the test instead of hanging it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_program.hpp"

namespace testsupport {

// scripts/slurm-local in the source tree.
std::filesystem::path slurm_local_script();

struct SlurmCluster {
  enum class State {
    up,           // the node is idle and takes jobs
    unavailable,  // this machine cannot run it (not root, Slurm or munge missing)
    failed,       // it should have come up and did not
  };

  // Brings the cluster up in a new temporary folder; `timeout_seconds`
  // bounds the wait for the nodes to turn idle. With `nodes` (2 to 9) the
  // nodes are n1..nN, each in namespaces of its own; with 0 one node named
  // after this host. Where namespaces cannot be made the state is unavailable.
  explicit SlurmCluster(int timeout_seconds = 30, int nodes = 0);
  // Stops the cluster if it is still up.
  ~SlurmCluster();
  SlurmCluster(const SlurmCluster&) = delete;
  SlurmCluster& operator=(const SlurmCluster&) = delete;

  // Stops every daemon and removes the cluster's state; the script's result.
  // A second call does nothing and reports success.
  RunResult stop();

  // Ends every process of node `name` (a cluster of several nodes only), as
  // a machine that lost power: the controller is not told.
  RunResult kill_node(const std::string& name) const;

  // The environment a client command needs to reach this cluster (SLURM_CONF).
  std::vector<std::pair<std::string, std::string>> env() const;

  // Runs a Slurm client command (`sbatch`, `squeue`...) against this cluster,
  // in `cwd` (the cluster's work folder when empty).
  RunResult run(const std::string& command, const std::vector<std::string>& args,
                int timeout_seconds = 30, const std::filesystem::path& cwd = {}) const;

  // A folder for the jobs' files, inside the temporary folder and removed with it.
  std::filesystem::path work_dir() const { return temp.path() / "work"; }
  // The cluster's own folder: slurm.conf, munge, state, spool, logs, pid files.
  std::filesystem::path cluster_dir() const { return temp.path() / "cluster"; }

  State state = State::failed;
  // Why the cluster is not up: the script's standard error (with the end of
  // the daemons' logs when it failed).
  std::string reason;
  // Folder holding sbatch and the other client commands.
  std::filesystem::path client_dir;

 private:
  TempDir temp;
  bool running = false;
};

}  // namespace testsupport

// Skips the calling test when the machine cannot run a private cluster and
// fails it when the cluster should have come up and did not.
#define DLA_REQUIRE_SLURM(cluster)                                                          \
  do {                                                                                      \
    if ((cluster).state == ::testsupport::SlurmCluster::State::unavailable) {               \
      GTEST_SKIP() << "no private Slurm cluster here: " << (cluster).reason;                \
    }                                                                                       \
    ASSERT_EQ((cluster).state, ::testsupport::SlurmCluster::State::up) << (cluster).reason; \
  } while (false)
