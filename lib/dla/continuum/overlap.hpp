// The check of a start aggregate: no two particle centres closer than one
// diameter (less 1e-9 for the rounding of coordinates written as text).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "dla/continuum/nearest_index.hpp"
#include "dla/continuum/vec.hpp"

namespace dla::continuum {

inline constexpr double overlap_tolerance = 1e-9;

// The first pair (i < j, by j then i) of particles that overlap, if any.
template <int D>
std::optional<std::pair<std::uint32_t, std::uint32_t>> find_overlap(
    std::span<const real_point<D>> points) {
  nearest_index<D> index;
  if (points.empty()) return std::nullopt;
  index.build(points.first(1));
  constexpr double limit = (1.0 - overlap_tolerance) * (1.0 - overlap_tolerance);
  for (std::uint32_t j = 1; j < points.size(); ++j) {
    std::optional<std::uint32_t> first;
    index.for_each_near(points[j], [&](std::uint32_t i, const real_point<D>& c) {
      if (distance2<D>(c, points[j]) < limit && (!first || i < *first)) first = i;
    });
    if (first) return std::pair{*first, j};
    index.insert(points, j);
  }
  return std::nullopt;
}

}  // namespace dla::continuum
