// For end-to-end tests of `dla grow` runs stopped and resumed: a child `dla`
// with its output in files, which a test signals, a run.json compared
// without its clock-dependent members, and the whole check that a run
// stopped and resumed ends with the files of one never stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A child `dla` with its standard output and error in files.
struct Child {
  pid_t pid = -1;
  std::filesystem::path out;
  std::filesystem::path err;
};

// Starts `dla args...` with its output in logs/out and logs/err; pid -1 when
// it could not be started.
Child spawn_dla(const std::vector<std::string>& args, const std::filesystem::path& logs);

// Waits until the child has printed its start line (its signal handlers are
// in place by then), then `delay` more, then sends SIGTERM. Returns the exit
// status: 143 when it stopped, 0 when it finished first, -1 when a signal
// ended it, -2 when it never started (nothing is signalled then) or could not
// be waited for.
int terminate_after(const Child& child, std::chrono::milliseconds delay);

// run.json without its clock-dependent members.
std::string timeless_run_json(const std::filesystem::path& path);

// Stops `dla grow params...` by SIGTERM at moments drawn from a fixed seed
// (at least twice), resumes it each time with a checkpoint every `every`
// seconds, and compares `files` and run.json with those of a run never
// stopped.
void expect_stops_and_resumes_to_the_same_files(const std::vector<std::string>& params,
                                                const std::vector<std::string>& files,
                                                const std::string& every);

}  // namespace testsupport
