// What a `dla` subcommand's run is given and what it gives back. The run
// writes its results to `out` and its notes to `err`; it returns the exit
// status (0, or a status of its own such as the signal statuses of an
// interrupted run) or the error the entry prints as "error: <message>" with
// status 1.
#pragma once

#include <ostream>

#include "dla/error/expected.hpp"

namespace dla::app {

struct context {
  std::ostream& out;
  std::ostream& err;
};

// The exit status of a run that finished, or why it failed.
using status = dla::expected<int>;

}  // namespace dla::app
