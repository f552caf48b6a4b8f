// box_count_2d and box_count_table: one prepared TableCounter serves every pass.
#include "dla/analysis/box_count_table.hpp"

#include "dla/analysis/box_count_table_counter.hpp"

namespace dla::analysis {

std::optional<box_count_row> box_count_2d(std::span<const lattice::square_point> points,
                                          std::uint32_t n) {
  auto counter = TableCounter::prepare(points, CountMethod::Automatic, 1);
  if (!counter) return std::nullopt;
  return counter->count(n);
}

expected<std::vector<box_count_row>> box_count_table(
    std::span<const lattice::square_point> points) {
  // Prepared once; each pass gives what box_count_2d gives for its n.
  auto counter = TableCounter::prepare(points, CountMethod::Automatic, kPasses);
  if (!counter) return unexpected(error("Cannot determine bounding box"));
  std::vector<box_count_row> rows;
  for (std::uint32_t n = 1; n <= kPasses; ++n) {
    const box_count_row row = counter->count(n);
    if (row.n_occupied < points.size()) rows.push_back(row);
  }
  return rows;
}

}  // namespace dla::analysis
