#include "grow_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "run_program.hpp"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

Child spawn_dla(const std::vector<std::string>& args, const fs::path& logs) {
  Child child{-1, logs / "out", logs / "err"};
  const std::string exe = (bin_dir() / "dla").string();
  std::vector<std::string> words = {exe};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int terminate_after(const Child& child, std::chrono::milliseconds delay) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_file(child.out).value_or("").find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(delay);
  kill(child.pid, SIGTERM);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string timeless_run_json(const fs::path& path) {
  const std::string text = read_file(path).value_or("");
  return std::regex_replace(
      text, std::regex("\"(elapsed_seconds|updates_per_second)\": [0-9.e+-]+"), "\"$1\": T");
}

}  // namespace testsupport
