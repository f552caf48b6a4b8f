// What a `dla` subcommand's run is given and what it gives back. The run
// writes its results to `out` and its notes to `err`; it returns the exit
// status (0, or a status of its own such as the signal statuses of an
// interrupted run) or the error the entry prints as "error: <message>" with
// status 1.
#pragma once

#include <ostream>
#include <string>

#include "dla/error/expected.hpp"

namespace dla::app {

struct context {
  std::ostream& out;
  std::ostream& err;
};

// The exit status of a run that finished, or why it failed.
using status = dla::expected<int>;

// A command-line error found after parsing (a value that breaks a rule of
// the run's parameters, options that exclude each other): reported as the
// parser reports one, with status 2.
inline status usage_error(const context& io, const std::string& message) {
  io.err << "error: " << message << "\n\nFor more information, try '--help'.\n";
  return 2;
}

}  // namespace dla::app
