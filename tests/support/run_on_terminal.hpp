// Runs one of the built programs with a pseudo-terminal as its standard output
// and error, for tests of what a program draws only on a terminal (progress
// lines).
#pragma once

#include <string>
#include <vector>

#include "run_program.hpp"

namespace testsupport {

// Runs `exe` (a name looked up in bin_dir()) with `args` on a new
// pseudo-terminal and waits for it. `out` holds everything it wrote there
// (standard output and error together); `err` stays empty.
RunResult run_on_terminal(const std::string& exe, const std::vector<std::string>& args);

}  // namespace testsupport
