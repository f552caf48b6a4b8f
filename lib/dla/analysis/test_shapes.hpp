// Exact fractals and plain shapes for the estimator tests, whose dimensions
// are known in closed form: Sierpinski carpet log 8 / log 3, Vicsek fractal
// log 5 / log 3, Menger sponge log 20 / log 3, and filled squares, cubes and
// straight lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "dla/analysis/types.hpp"

namespace dla::analysis::testing {

inline std::int32_t power_of_three(int level) {
  std::int32_t n = 1;
  for (int i = 0; i < level; ++i) n *= 3;
  return n;
}

// The cells of [0, 3^level)^dim whose base-3 digits pass `keep` at every
// position (the digits of one position, one per axis).
inline std::vector<point> self_similar(int dim, int level,
                                       const std::function<bool(int, int, int)>& keep) {
  const std::int32_t side = power_of_three(level);
  std::vector<point> out;
  for (std::int32_t z = 0; z < (dim == 3 ? side : 1); ++z) {
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) {
        bool in = true;
        for (std::int32_t a = x, b = y, c = z; in && (a > 0 || b > 0 || c > 0);
             a /= 3, b /= 3, c /= 3) {
          in = keep(a % 3, b % 3, c % 3);
        }
        if (in) out.push_back({x, y, z});
      }
    }
  }
  return out;
}

inline aggregate carpet(int level) {
  return {2, self_similar(2, level, [](int a, int b, int) { return !(a == 1 && b == 1); })};
}

// The cross-shaped Vicsek fractal: the centre square and its four neighbours.
inline aggregate vicsek(int level) {
  return {2, self_similar(2, level, [](int a, int b, int) { return a == 1 || b == 1; })};
}

inline aggregate menger(int level) {
  return {3, self_similar(3, level,
                          [](int a, int b, int c) { return (a == 1) + (b == 1) + (c == 1) < 2; })};
}

inline aggregate filled(int dim, std::int32_t side) {
  aggregate a{dim, {}};
  for (std::int32_t z = 0; z < (dim == 3 ? side : 1); ++z) {
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) a.points.push_back({x, y, z});
    }
  }
  return a;
}

inline aggregate line(int dim, std::int32_t length) {
  aggregate a{dim, {}};
  for (std::int32_t x = 0; x < length; ++x) a.points.push_back({x, 0, 0});
  return a;
}

// The same particles with `seed` first (it must be one of them).
inline aggregate seeded_at(aggregate a, point seed) {
  const auto it = std::find(a.points.begin(), a.points.end(), seed);
  std::rotate(a.points.begin(), it, it + 1);
  return a;
}

// The particles reordered as if grown outwards from `seed`: by Chebyshev
// distance from it (square rings, cubic shells), ties in the given order.
inline aggregate grown_in_rings(aggregate a, point seed) {
  const auto ring = [&](const point& p) {
    return std::max({std::abs(p.x - seed.x), std::abs(p.y - seed.y), std::abs(p.z - seed.z)});
  };
  std::stable_sort(a.points.begin(), a.points.end(),
                   [&](const point& l, const point& r) { return ring(l) < ring(r); });
  return a;
}

}  // namespace dla::analysis::testing
