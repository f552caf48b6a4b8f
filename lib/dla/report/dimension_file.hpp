// What an ensemble summary reads back from a run's dimension.json (the object `dla grow`
// writes): the lattice dimension and one dimension estimate per method. Other
// members (stderr, ci95, range, points, r2, input, particles) are the run's
// own fit details and are not needed for the ensemble.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/space/kind.hpp"

namespace dla::report {

struct method_estimate {
  std::string method;  // "gyration", "mass-radius", "box-counting", ..., "dq-q2" for D_2
  double dimension = 0;
};

struct run_dimensions {
  space::kind kind = space::kind::square;  // the lattice of the file's "dim"
  std::vector<method_estimate> estimates;  // in the file's order; methods unique
};

// Parses the text of a dimension.json. Refuses text that is not JSON, a
// missing "dim" or one that names no lattice, an "estimates" member that is not an array of
// objects with a "method" string (letters, digits, '-', '_', '.') and a finite
// "dimension" number, and a method given twice.
expected<run_dimensions> parse_dimension_json(std::string_view text);

}  // namespace dla::report
