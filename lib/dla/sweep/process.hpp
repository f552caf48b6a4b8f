// Child processes for the sweep: started with posix_spawn(p) from an argument
// vector (never through a shell), their output sent to a log file or captured,
// and their end read as an exit code or a signal.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dla/error/expected.hpp"

namespace dla::sweep {

// How a child ended: exited with `code`, or was killed by `signal`.
struct exit_status {
  int code = 0;    // exit status when signal == 0
  int signal = 0;  // the signal that ended the child, 0 when it exited
  bool succeeded() const { return signal == 0 && code == 0; }
  friend bool operator==(const exit_status&, const exit_status&) = default;
};

// "exit status 3", "signal 9 (Killed)".
std::string describe(const exit_status& status);

// Starts argv[0] (a path; not looked up on PATH) with standard input from
// /dev/null and standard output and error appended to `log` (created when
// missing). Returns the child's pid.
expected<pid_t> spawn_logged(const std::vector<std::string>& argv,
                             const std::filesystem::path& log);

// The status of a child that has ended, reaped; nullopt while it runs.
expected<std::optional<exit_status>> poll_child(pid_t pid);
// Waits for the child to end and reaps it.
expected<exit_status> wait_child(pid_t pid);

// What a captured command printed and how it ended.
struct captured_run {
  std::string out;
  std::string err;
  exit_status status;
};

// Runs argv[0], looked up on PATH (posix_spawnp), with standard input from
// /dev/null, and captures its standard output and error whole.
expected<captured_run> run_captured(const std::vector<std::string>& argv);

// The first executable file named `name` in the folders of the PATH value
// `path` (empty entries mean the current folder); nullopt when there is none.
std::optional<std::filesystem::path> find_on_path(const std::string& name, const std::string& path);

}  // namespace dla::sweep
