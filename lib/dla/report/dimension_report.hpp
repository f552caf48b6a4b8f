// The dimension report of one aggregate: every requested estimate, or why a
// method was skipped, as `dla dimension` prints it and as `dla grow` stores
// it in dimension.json.
//
// JSON (one object on one line, members in this order; the names are a
// stable interface):
//   {"input": PATH, "dim": 2|3, "particles": N (null for a box-count table),
//    "estimates": [{"method": NAME, "dimension": D, "stderr": SE,
//                   "ci95": [LO, HI], "range": [LO, HI], "points": K,
//                   "r2": R2, "window_uncertainty": W,
//                   "centres": C (null unless the method uses centres),
//                   "sampling_error": S (null unless the centres are random),
//                   "warnings": [{"code": CODE, "text": TEXT}, ...]}, ...],
//    (an estimate of the method "dq" has "q": Q after its "method", one
//    estimate per order)
//    "skipped": [{"method": NAME, "reason": TEXT}, ...],
//    "shape": {"seed_offset_over_rg": X, "shares": [...],
//              "outer_anisotropy": A} (null for a box-count table),
//    "lacunarity": {"region": L, "rows": [{"side": R, "lambda": Λ,
//                   "mean_mass": M, "boxes": B}, ...]}
//                   (only when lacunarity was asked for and measured)}
// Estimates and skipped methods keep the order the methods were asked in.
// Numbers have the shortest digits that read back to the same double
// (dla::text::render_f64); a number that is not finite is written null.
// Text is escaped as JSON requires; bytes that are not UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dla/analysis/lacunarity.hpp"
#include "dla/analysis/real_points.hpp"
#include "dla/analysis/shape.hpp"
#include "dla/analysis/types.hpp"

namespace dla::report {

struct skipped_method {
  analysis::method which = analysis::method::gyration;
  std::string reason{};  // the estimator's error message
};

struct dimension_report {
  std::string input{};                     // the path as given
  space::kind kind = space::kind::square;  // what the particles lie in
  std::optional<std::size_t> particles{};  // none for a box-count table
  std::optional<double> radius{};          // largest distance from the seed, when known
  std::vector<analysis::estimate> estimates{};
  std::vector<skipped_method> skipped{};
  std::optional<analysis::shape_report> shape{};  // none for a box-count table
  // The gliding box's Λ(r), when lacunarity was asked for and measured.
  std::optional<analysis::lacunarity_table> lacunarity{};
};

// The methods measured when none are asked for, in their reporting order:
// gyration, mass-radius and box-counting (correlation, sandbox, dq and
// lacunarity on request).
std::vector<analysis::method> all_methods();

// Runs each method of `methods` (all_methods() when empty) on the aggregate with
// the optional fitting range; a method whose estimator fails is listed as
// skipped with its reason. The aggregate should have passed
// analysis::check_measurable.
dimension_report measure(std::string input, const analysis::aggregate& particles,
                         std::span<const analysis::method> methods,
                         std::optional<analysis::scale_range> range = {});

// The same for particles off the lattice (real coordinates, in join order):
// the methods that take real coordinates, gyration, correlation, sandbox and
// dq (the first three when none are asked for), mass-radius (from the first
// row, the seed) and box counting (boxes of side s particle diameters);
// lacunarity, which counts lattice cells, is listed as skipped.
dimension_report measure(std::string input, const analysis::real_points& particles,
                         std::span<const analysis::method> methods,
                         std::optional<analysis::scale_range> range = {});

// The same for a stored box-count table: only box counting applies; the other
// methods asked for are skipped with the reason.
dimension_report measure(std::string input, std::span<const analysis::box_count_row> table,
                         std::span<const analysis::method> methods,
                         std::optional<analysis::scale_range> range = {});

// The JSON object above, ending with a line feed.
std::string render_json(const dimension_report& report);

// The human summary, one line for the aggregate, one per method with its
// warnings beneath it, the shape and a closing note on what the intervals
// mean:
//   out/a.csv: 5000 particles, square lattice, radius 96.5
//     gyration      D = 1.716 ± 0.012 fit ± 0.010 window  (95 % CI 1.684–1.748; n 10–5000,
//                   27 points, R² 0.9987)
//                   warning short-fit: <sentence>
//     box-counting  skipped: <reason>
//     dq (q = 2)    D = ...  (one line per order, as the other methods)
//     lacunarity    gliding box over the square of side 729
//                   r 1  Λ 129.7  (mean mass 0.0077, 528529 boxes)
std::string render_summary(const dimension_report& report);

}  // namespace dla::report
