/*
 * Runs a program as a child with its input, output, environment and time under the test's control,
 * and provides the temporary directories and file access that go with it. run_program builds the
 * argument and environment arrays before forking, feeds standard input, then drains both output
 * pipes together until they close or time runs out. wait_for_end then reaps the child and records
 * how it ended.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::filesystem::path bin_dir() {
  return DLA_BIN_DIR;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dla-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The calls below report through ec instead of throwing, since an exception leaving a destructor
  // would end the test program.
  std::error_code ec;
  // Tests may leave read-only files or folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder gets its permissions before increment descends into it, so one the test made
    // unreadable can be entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

namespace {

void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// The pointers refer to the strings in words: the caller must keep words alive and unchanged for
// as long as the array is used. The closing null is what exec requires.
std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

RunOptions in(const TempDir& dir, std::optional<std::string> argv0) {
  RunOptions options;
  options.cwd = dir.path();
  options.argv0 = std::move(argv0);
  return options;
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const RunOptions& options) {
  std::string path = exe;
  if (exe.find('/') == std::string::npos) path = (bin_dir() / exe).string();

  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }

  std::vector<std::string> argv_strings;
  // Only the name the program sees in argv[0] changes; the file executed is still path.
  argv_strings.push_back(options.argv0.value_or(path));
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(argv_strings);

  // The child's environment is built before the fork: the child only execs.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Inherited variables named in options.env are left out and added below with their new value,
    // so that the child does not get the same name twice.
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : options.env) replaced = replaced || key == name;
    if (!replaced) env_strings.push_back(entry);
  }
  for (const auto& [key, value] : options.env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The child must not keep the write end of its own input pipe, or it would never see the end
    // of standard input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // The parent ignores SIGPIPE while it feeds standard input; the child must
    // start with the default action, as it would from a shell.
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // With its copies of the write ends closed, the parent sees end of file once the child's side is
  // gone; otherwise the loop below would run until the deadline.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  // Feed standard input in one go (tests pass small inputs), then close it.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  while (written < options.stdin_data.size()) {
    ssize_t n =
        write(in_pipe[1], options.stdin_data.data() + written, options.stdin_data.size() - written);
    // A child that exits or closes its input without reading it all makes write fail; that is not
    // an error of the run.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(in_pipe[1]);

  set_nonblocking(out_pipe[0]);
  set_nonblocking(err_pipe[0]);
  RunResult result;
  // The time limit starts here, after standard input has been fed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    // Waits at most 100 ms so that the deadline is checked even when the child is silent. Polling
    // both pipes keeps the child from blocking on a full one while the other is read.
    int ready = poll(fds, 2, 100);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      bool& open = i == 0 ? out_open : err_open;
      // A finished pipe stays in fds but is skipped. After an interrupted poll, revents still
      // holds its initial 0.
      if (!open || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        open = false;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Only kills; wait_for_end still reaps the child, and the output read so far is kept.
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);

  wait_for_end(pid, result);
  return result;
}

// Fills in status for a normal exit or signal for a death by signal, leaving the other as the
// caller had it.
void wait_for_end(pid_t pid, RunResult& result) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
  }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty one gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace testsupport
