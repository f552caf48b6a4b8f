// The release rules of the engine: where a new walker starts, given the add
// radius and the run's random source. `lattice_release` is each lattice
// point's own rule (the circle on the square lattice, the octant of the sphere
// on the D-dimensional one), the rule of `model`; `sphere_release` is the
// all-round rule of the D-dimensional lattice that `dla grow` uses on the
// cubic lattice. A rule defines every later step of a run through the draws
// it consumes, so each is stated here to the draw.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "dla/lattice/float_to_int.hpp"
#include "dla/lattice/nd_point.hpp"

namespace dla::engine {

// The point type's own release: P::release_point(radius, rng).
struct lattice_release {
  template <typename P, typename R>
  P point(float radius, R& rng) const {
    return P::release_point(radius, rng);
  }
};

// A release point uniform on the whole sphere of `radius` (on the cubic
// lattice; written for any D). Single precision throughout, in this order:
// 1. D draws u_k = rng.uniform_float(-1, 1), one per coordinate in order,
//    each uniform on [-1, 1) (the 2^23 values -1 + k * 2^-22);
// 2. s = u_0² + u_1² + ... summed in coordinate order;
// 3. when s > 1 (outside the unit ball) or s == 0 (no direction) the D draws
//    are discarded and step 1 is repeated; otherwise
// 4. L = sqrt(s) and r_k = (u_k * radius) / L truncated toward zero
//    (saturating_to_i32), exactly as the octant rule places its point.
// A direction uniform in the ball is uniform on the sphere; an attempt is
// accepted with probability π/6 in 3D, so a release takes 3 × 6/π ≈ 5.7 draws
// on average. Truncation toward zero treats every octant alike.
struct sphere_release {
  // The accepted draws of step 3 and their sum of squares.
  template <std::size_t D>
  struct direction {
    std::array<float, D> u;
    float squared_length;
  };

  template <std::size_t D, typename R>
  static direction<D> draw_direction(R& rng) {
    for (;;) {
      direction<D> d;
      for (float& draw : d.u) draw = rng.uniform_float(-1.0f, 1.0f);
      float sum = d.u[0] * d.u[0];
      for (std::size_t k = 1; k < D; ++k) sum += d.u[k] * d.u[k];
      d.squared_length = sum;
      if (sum <= 1.0f && sum != 0.0f) return d;
    }
  }

  template <typename P, typename R>
  P point(float radius, R& rng) const {
    constexpr std::size_t D = std::tuple_size_v<decltype(P::r)>;
    const direction<D> d = draw_direction<D>(rng);
    const float length = std::sqrt(d.squared_length);
    P p;
    for (std::size_t k = 0; k < D; ++k) {
      p.r[k] = lattice::saturating_to_i32((d.u[k] * radius) / length);
    }
    return p;
  }
};

}  // namespace dla::engine
