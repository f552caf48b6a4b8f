// posix_spawn-based child processes. The parent's environment is passed on
// unchanged; every descriptor the sweep opens is close-on-exec, so a child
// holds only its three standard streams.
#include "dla/sweep/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dla/file/os_error.hpp"

// Starts child processes and turns their end into an exit code or a signal number. Each start
// fills a spawn_setup with actions for the three standard streams and hands it to posix_spawn or
// posix_spawnp. spawn_logged returns a pid at once, and its caller must pass that to poll_child or
// wait_child for the child to be reaped; run_captured starts, reads and reaps in one call.
// find_on_path starts nothing and only tests files.
extern char** environ;

namespace dla::sweep {
namespace {

// The code is a parameter because posix_spawn returns its error instead of setting errno, and
// because a later call may overwrite errno.
unexpected<error> os_fail(const std::string& what, int code) {
  return unexpected(error(what + ": " + file::OsError{code}.text(), code));
}

// The pointers borrow from argv, which must stay alive and unchanged until the spawn call returns.
// The final nullptr ends the vector for exec.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The waitpid calls here do not ask for stopped children, so a status without a signal is an exit:
// exit 3 gives {3, 0}, a kill by signal 9 gives {-1, 9}.
exit_status decode(int raw) {
  if (WIFSIGNALED(raw)) return exit_status{-1, WTERMSIG(raw)};
  return exit_status{WEXITSTATUS(raw), 0};
}

// Spawn attributes shared by every child: the default action for SIGPIPE,
// SIGINT and SIGTERM and an empty signal mask, whatever the parent set, so a
// child stops on a signal as it would when started from a shell.
struct spawn_setup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  spawn_setup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    // Without these flags posix_spawn ignores the signal set and the mask stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~spawn_setup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  // A copy would destroy the same two objects a second time.
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;
};

}  // namespace

std::string describe(const exit_status& status) {
  if (status.signal != 0) {
    const char* name = ::strsignal(status.signal);
    return "signal " + std::to_string(status.signal) + (name ? " (" + std::string(name) + ")" : "");
  }
  return "exit status " + std::to_string(status.code);
}

expected<pid_t> spawn_logged(const std::vector<std::string>& argv,
                             const std::filesystem::path& log) {
  spawn_setup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // Has to come after the open of descriptor 1; both streams then share one open file and their
  // output interleaves in the log.
  posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
  auto pointers = c_argv(argv);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attributes,
                               pointers.data(), environ);
  if (rc != 0) return os_fail("cannot start " + argv[0], rc);
  return pid;
}

// Once a status has been returned the pid is reaped and must not be polled again.
expected<std::optional<exit_status>> poll_child(pid_t pid) {
  int raw = 0;
  while (true) {
    const pid_t got = ::waitpid(pid, &raw, WNOHANG);
    if (got == pid) return std::optional<exit_status>(decode(raw));
    if (got == 0) return std::optional<exit_status>();
    if (errno != EINTR) return os_fail("cannot wait for process " + std::to_string(pid), errno);
  }
}

expected<exit_status> wait_child(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) != pid) {
    if (errno != EINTR) return os_fail("cannot wait for process " + std::to_string(pid), errno);
  }
  return decode(raw);
}

expected<captured_run> run_captured(const std::vector<std::string>& argv) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return os_fail("cannot make a pipe", errno);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    // Saved first, since the close calls may change errno.
    const int code = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return os_fail("cannot make a pipe", code);
  }
  pid_t pid = 0;
  int rc = 0;
  {
    spawn_setup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the new descriptor without close-on-exec, so 1 and 2 survive the exec while the
    // pipe's original ends close.
    posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err_pipe[1], 2);
    auto pointers = c_argv(argv);
    rc = ::posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, pointers.data(),
                        environ);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return os_fail("cannot start " + argv[0], rc);
  }
  captured_run run;
  // Both pipes are polled together: reading one to its end first could hang while the child blocks
  // on the other, full one.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // Any event leads to a read, not just POLLIN: a hang-up without data must reach the n == 0
      // case to be counted as closed.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        fds[k].fd = -1;  // poll ignores negative descriptors
        --open_count;
      }
    }
  }
  // Finds something to close only when poll failed and broke the loop early.
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  // Reaped after the pipes are drained; a child blocked on a full pipe would never end.
  auto status = wait_child(pid);
  if (!status) return unexpected(std::move(status).error());
  run.status = *status;
  return run;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name,
                                                  const std::string& path) {
  std::size_t start = 0;
  // Walks the entries in order: "/a::/b" tries /a, the current folder, then /b.
  while (true) {
    const std::size_t colon = path.find(':', start);
    const std::string folder =
        path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::filesystem::path candidate =
        (folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder)) / name;
    std::error_code ec;
    // A folder can pass the X_OK test too, hence the check for a regular file. With ec, a missing
    // entry is skipped instead of throwing.
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

}  // namespace dla::sweep
