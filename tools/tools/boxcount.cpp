/*
 * Counts one pass with a throwaway BoxCounter, so Automatic weighs the table's building cost
 * against a single count.
 */
#include "tools/boxcount.hpp"

#include "tools/box_counter.hpp"

namespace tools::boxcount {

std::optional<FDRow> box_count_2d(std::span<const Grid2D> points, std::uint32_t n) {
  auto counter = BoxCounter::prepare(points, CountMethod::Automatic, 1);
  if (!counter) return std::nullopt;
  return counter->count(n);
}

}  // namespace tools::boxcount
