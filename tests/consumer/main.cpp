// Box-counts a filled 64 × 64 square with the installed analysis library and
// prints the first row and the number of rows of its table.
#include <cstdio>
#include <vector>

#include "dla/analysis/box_count_table.hpp"

int main() {
  std::vector<dla::lattice::square_point> square;
  for (int x = 0; x < 64; ++x) {
    for (int y = 0; y < 64; ++y) square.push_back({x, y});
  }
  const auto table = dla::analysis::box_count_table(square);
  if (!table) {
    std::fprintf(stderr, "error: %s\n", table.error().message.c_str());
    return 1;
  }
  std::printf("rows %zu, first w %g n %llu\n", table->size(), table->front().w,
              static_cast<unsigned long long>(table->front().n_occupied));
  return 0;
}
