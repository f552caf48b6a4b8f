/*
 * Starts a `dla` child with its output in files, stops it with SIGTERM once it has printed a line,
 * and checks that stopped and resumed growth ends in the same files as an uninterrupted run. The
 * central check first makes the uninterrupted reference, then alternates spawn_dla and
 * terminate_after on a second directory until the child finishes or the sessions run out. The log
 * files link the two helpers: terminate_after reads the file that spawn_dla directed the child's
 * output to.
 */
#include "grow_run.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <thread>

#include "run_program.hpp"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

Child spawn_dla(const std::vector<std::string>& args, const fs::path& logs) {
  Child child{-1, logs / "out", logs / "err"};
  const std::string exe = (bin_dir() / "dla").string();
  // argv points into these strings, so they have to stay alive and unchanged until posix_spawn
  // returns.
  std::vector<std::string> words = {exe};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argv_of(words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC drops what an earlier session logged here, so the newline terminate_after looks for is
  // this child's own.
  posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    // A failed posix_spawn leaves pid unspecified; -1 is the value terminate_after refuses to
    // signal.
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int terminate_after(const Child& child, std::chrono::milliseconds delay) {
  // A child that never started has no pid: kill(-1) would signal every
  // process this user may signal.
  if (child.pid <= 0) return -2;
  // Caps the wait for a child that prints nothing; after 20 seconds the signal is sent regardless.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (read_file(child.out).value_or("").find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(delay);
  // A child that has already finished stays a zombie until the waitpid below, so its pid cannot
  // have been reused and its own exit status is still returned.
  kill(child.pid, SIGTERM);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string timeless_run_json(const fs::path& path) {
  const std::string text = read_file(path).value_or("");
  // The key is kept and its number replaced: "elapsed_seconds": 1.5e-3 becomes "elapsed_seconds":
  // T.
  return std::regex_replace(
      text, std::regex("\"(elapsed_seconds|updates_per_second)\": [0-9.e+-]+"), "\"$1\": T");
}

void expect_stops_and_resumes_to_the_same_files(const std::vector<std::string>& params,
                                                const std::vector<std::string>& files,
                                                const std::string& every) {
  std::mt19937 moments(2024);  // fixed: the same moments on every run of the test
  const TempDir dir;
  std::vector<std::string> whole_args = {"grow", "--out", (dir / "whole").string()};
  whole_args.insert(whole_args.end(), params.begin(), params.end());
  ASSERT_EQ(run_program("dla", whole_args).status, 0);

  std::vector<std::string> args = {"grow", "--out", (dir / "stopped").string(),
                                   "--checkpoint-every", every};
  args.insert(args.end(), params.begin(), params.end());
  int stops = 0;
  for (int session = 0; session < 8; ++session) {
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<>(0, 40)(moments));
    const int status = terminate_after(spawn_dla(args, dir.path()), delay);
    // The child finished before the signal took effect, so there is nothing left to resume.
    if (status == 0) break;
    // 143 is 128 + 15, the shell's convention for an end by SIGTERM, here returned as an ordinary
    // exit status.
    ASSERT_EQ(status, 143) << read_file(dir / "err").value_or("");
    ++stops;
    EXPECT_NE(read_file(dir / "err")
                  .value_or("")
                  .find("checkpoint written, resume with: dla grow --resume " +
                        (dir / "stopped").string() + "\n"),
              std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "stopped" / "checkpoint"));
    // From the second session on the command names only the directory and the interval; params are
    // not passed again.
    args = {"grow", "--resume", (dir / "stopped").string(), "--checkpoint-every", every};
  }
  // Still there when the loop used up its sessions without the run finishing; args is then the
  // resume command.
  if (fs::exists(dir / "stopped" / "checkpoint")) {  // the rest, unstopped
    const RunResult rest = run_program("dla", args);
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_NE(rest.out.find("dla grow: resuming "), std::string::npos);
  }
  // Two stops mean that a resumed run was itself stopped and resumed.
  EXPECT_GE(stops, 2);
  for (const std::string& name : files) {
    EXPECT_EQ(read_file(dir / "stopped" / name), read_file(dir / "whole" / name)) << name;
  }
  EXPECT_EQ(timeless_run_json(dir / "stopped" / "run.json"),
            timeless_run_json(dir / "whole" / "run.json"));
  EXPECT_FALSE(fs::exists(dir / "stopped" / "checkpoint"));
}

}  // namespace testsupport
