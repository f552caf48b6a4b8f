// The test guard over scripts/slurm-local: start into a temporary folder,
// read the client environment from what the script prints, stop on the way out.
#include "slurm_cluster.hpp"

#include <sstream>

namespace testsupport {

namespace {

// The script's status when this machine cannot run a cluster at all.
constexpr int kUnavailable = 3;

// Margin on top of the script's own bounded waits before it is killed.
constexpr int kScriptMargin = 30;

// The value of `export NAME=VALUE` among the script's output lines; empty
// when there is no such line.
std::string exported(const std::string& out, const std::string& name) {
  std::istringstream lines(out);
  const std::string prefix = "export " + name + "=";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

}  // namespace

std::filesystem::path slurm_local_script() {
  return std::filesystem::path(DLA_SOURCE_DIR) / "scripts" / "slurm-local";
}

SlurmCluster::SlurmCluster(int timeout_seconds, int nodes) {
  std::filesystem::create_directory(work_dir());
  RunOptions options;
  options.env = {{"SLURM_LOCAL_TIMEOUT", std::to_string(timeout_seconds)}};
  options.timeout_seconds = timeout_seconds + kScriptMargin;

  std::vector<std::string> args = {slurm_local_script().string(), "start"};
  if (nodes > 0) args.insert(args.end(), {"--nodes", std::to_string(nodes)});
  args.push_back(cluster_dir().string());
  const RunResult started = run_program("/bin/bash", args, options);

  if (!started.timed_out && started.status == kUnavailable) {
    state = State::unavailable;
    reason = started.err;
    return;
  }
  // Whatever else happened, daemons may be running: stop them on the way out.
  running = true;
  if (started.timed_out) {
    state = State::failed;
    reason = "scripts/slurm-local start did not finish within " +
             std::to_string(options.timeout_seconds) + " s\n" + started.err;
    return;
  }
  if (started.status != 0) {
    state = State::failed;
    reason = "scripts/slurm-local start exited with status " + std::to_string(started.status) +
             "\n" + started.err;
    return;
  }
  const std::string conf = exported(started.out, "SLURM_CONF");
  std::string path = exported(started.out, "PATH");
  const std::string tail = ":$PATH";
  if (path.size() > tail.size() &&
      path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
    path.resize(path.size() - tail.size());
  }
  if (conf != (cluster_dir() / "slurm.conf").string() || path.empty()) {
    state = State::failed;
    reason = "scripts/slurm-local start printed no usable environment:\n" + started.out;
    return;
  }
  client_dir = path;
  state = State::up;
}

SlurmCluster::~SlurmCluster() {
  stop();
}

RunResult SlurmCluster::stop() {
  if (!running) {
    RunResult nothing_to_do;
    nothing_to_do.status = 0;
    return nothing_to_do;
  }
  running = false;
  RunOptions options;
  // Cancelling jobs and three daemons each bounded by 10 s in the script.
  options.env = {{"SLURM_LOCAL_TIMEOUT", "10"}};
  options.timeout_seconds = 60;
  return run_program("/bin/bash", {slurm_local_script().string(), "stop", cluster_dir().string()},
                     options);
}

RunResult SlurmCluster::kill_node(const std::string& name) const {
  RunOptions options;
  options.timeout_seconds = 30;
  return run_program("/bin/bash",
                     {slurm_local_script().string(), "kill-node", cluster_dir().string(), name},
                     options);
}

std::vector<std::pair<std::string, std::string>> SlurmCluster::env() const {
  return {{"SLURM_CONF", (cluster_dir() / "slurm.conf").string()}};
}

RunResult SlurmCluster::run(const std::string& command, const std::vector<std::string>& args,
                            int timeout_seconds, const std::filesystem::path& cwd) const {
  RunOptions options;
  options.cwd = cwd.empty() ? work_dir() : cwd;
  options.env = env();
  options.timeout_seconds = timeout_seconds;
  return run_program((client_dir / command).string(), args, options);
}

}  // namespace testsupport
