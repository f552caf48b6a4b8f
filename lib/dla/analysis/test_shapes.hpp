// Exact fractals and plain shapes for the estimator tests, whose dimensions
// are known in closed form: Sierpinski carpet log 8 / log 3, Vicsek fractal
// log 5 / log 3, Menger sponge log 20 / log 3, Sierpinski triangle
// log 3 / log 2, middle-thirds Cantor dust log 4 / log 3 (2D) and
// log 8 / log 3 (3D), and filled squares, cubes, disks, balls and straight
// lines.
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
        // Every one of the `level` digit positions, leading zeros included:
        // a shape whose middle rule drops the digit 0 (the Vicsek cross)
        // would otherwise also hold the smaller copies at the origin.
        bool in = true;
        std::int32_t a = x, b = y, c = z;
        for (int k = 0; in && k < level; ++k, a /= 3, b /= 3, c /= 3) {
          in = keep(a % 3, b % 3, c % 3);
        }
        if (in) out.push_back({x, y, z});
      }
    }
  }
  return out;
}

inline aggregate carpet(int level) {
  return {dla::space::kind::square,
          self_similar(2, level, [](int a, int b, int) { return !(a == 1 && b == 1); })};
}

// The cross-shaped Vicsek fractal: the centre square and its four neighbours.
inline aggregate vicsek(int level) {
  return {dla::space::kind::square,
          self_similar(2, level, [](int a, int b, int) { return a == 1 || b == 1; })};
}

inline aggregate menger(int level) {
  return {dla::space::kind::cubic, self_similar(3, level, [](int a, int b, int c) {
            return (a == 1) + (b == 1) + (c == 1) < 2;
          })};
}

// Pascal's triangle modulo 2 on [0, 2^level)^2: the cells with x AND y = 0.
inline aggregate sierpinski_triangle(int level) {
  aggregate a{dla::space::kind::square, {}};
  const std::int32_t side = std::int32_t{1} << level;
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      if ((x & y) == 0) a.points.push_back({x, y, 0});
    }
  }
  return a;
}

// Middle-thirds Cantor dust: no digit 1 along any axis. Enumerated from its
// digits (the cells 0 and 2 of every third), not scanned, so that a 3D dust
// of 8^6 cells costs no more than its cells.
inline aggregate cantor_dust(int dim, int level) {
  std::vector<std::int32_t> line_cells{0};
  for (int k = 0; k < level; ++k) {
    const std::int32_t step = 2 * power_of_three(k);
    const std::size_t n = line_cells.size();
    for (std::size_t i = 0; i < n; ++i) line_cells.push_back(line_cells[i] + step);
  }
  aggregate a{*dla::space::lattice_of_dim(dim), {}};
  const std::vector<std::int32_t> zs = dim == 3 ? line_cells : std::vector<std::int32_t>{0};
  for (std::int32_t z : zs) {
    for (std::int32_t y : line_cells) {
      for (std::int32_t x : line_cells) a.points.push_back({x, y, z});
    }
  }
  return a;
}

// The cells within `radius` of the origin: a disk, or a ball in 3D.
inline aggregate round_solid(int dim, std::int32_t radius) {
  aggregate a{*dla::space::lattice_of_dim(dim), {}};
  const std::int32_t zr = dim == 3 ? radius : 0;
  for (std::int32_t z = -zr; z <= zr; ++z) {
    for (std::int32_t y = -radius; y <= radius; ++y) {
      for (std::int32_t x = -radius; x <= radius; ++x) {
        if (std::int64_t{x} * x + std::int64_t{y} * y + std::int64_t{z} * z <=
            std::int64_t{radius} * radius) {
          a.points.push_back({x, y, z});
        }
      }
    }
  }
  return a;
}

// The particles in a fixed pseudo-random order (a linear congruential
// shuffle): a file that has lost its growth order.
inline aggregate shuffled(aggregate a) {
  std::uint64_t state = 12345;
  for (std::size_t i = a.points.size(); i > 1; --i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::swap(a.points[i - 1], a.points[(state >> 33) % i]);
  }
  return a;
}

inline aggregate filled(int dim, std::int32_t side) {
  aggregate a{*dla::space::lattice_of_dim(dim), {}};
  for (std::int32_t z = 0; z < (dim == 3 ? side : 1); ++z) {
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) a.points.push_back({x, y, z});
    }
  }
  return a;
}

inline aggregate line(int dim, std::int32_t length) {
  aggregate a{*dla::space::lattice_of_dim(dim), {}};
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
