// Runs one of the built programs as a child process for end-to-end tests:
// arguments in; standard output, standard error and exit status out, each run
// in a fresh temporary folder that is removed afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Folder of the built executables (build/bin).
std::filesystem::path bin_dir();

// A fresh, empty folder under the system's temporary directory, removed with
// everything in it when the value goes away.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct RunOptions {
  // The folder the child runs in; relative paths among the arguments resolve there.
  std::filesystem::path cwd;
  // argv[0] as the child sees it; the executable's path when empty.
  std::optional<std::string> argv0;
  // Bytes fed to the child's standard input (closed at once when empty).
  std::string stdin_data;
  // Seconds after which the child is killed and the run reported as timed out.
  int timeout_seconds = 120;
  // Variables set (or replaced) in the child's environment, which is the
  // test's own otherwise.
  std::vector<std::pair<std::string, std::string>> env;
};

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended the child, 0 if it exited
  bool timed_out = false;
};

// The argument vector of `words` for exec and posix_spawn: a pointer to each
// word, then a null pointer. It points into `words`, which must outlive it.
std::vector<char*> argv_of(std::vector<std::string>& words);

// Options that run the child in `dir`, as `argv0` when given, all else as
// by default.
RunOptions in(const TempDir& dir, std::optional<std::string> argv0 = std::nullopt);

// Runs `exe` (a path, or a name looked up in bin_dir()) with `args`.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// Waits for the child `pid` and records in `result` how it ended: its exit
// status, or the signal that ended it.
void wait_for_end(pid_t pid, RunResult& result);

// Whole content of a file; nullopt when it does not exist or cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Writes `content` to `path`, replacing it.
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
