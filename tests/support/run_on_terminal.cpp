// The pseudo-terminal runner: forkpty, exec, read until the child closes the
// terminal, then reap it.
#include "run_on_terminal.hpp"

#include <pty.h>
#include <unistd.h>

namespace testsupport {

RunResult run_on_terminal(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<std::string> words = {(bin_dir() / exe).string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(words);
  RunResult result;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<std::size_t>(n));  // EIO once the child is gone
  }
  close(terminal);
  wait_for_end(pid, result);
  return result;
}

}  // namespace testsupport
