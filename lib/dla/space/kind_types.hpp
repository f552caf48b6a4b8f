// The types behind each kind of the table (kind.hpp): the point a particle
// and a walker are, and on a lattice the storage that knows which points are
// taken; off the lattice the system itself, which keeps its own index of the
// particles and has one walk (the lattices' systems, one per release and walk
// rule, are engine/systems.hpp's).
// Code written once for every kind reaches them through visit_kind:
//
//   space::visit_kind(k, [&](auto kind) {
//     using point = space::point_of<decltype(kind)::value>;
//     ...
//   });
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

#include "dla/continuum/continuum_system.hpp"
#include "dla/continuum/vec.hpp"
#include "dla/lattice/nd_lattice.hpp"
#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/square_lattice.hpp"
#include "dla/lattice/square_point.hpp"
#include "dla/space/kind.hpp"

namespace dla::space {

template <kind K>
struct kind_types;

template <>
struct kind_types<kind::square> {
  using point = lattice::square_point;
  using storage = lattice::square_lattice;
};

template <>
struct kind_types<kind::cubic> {
  using point = lattice::nd_point<3>;
  using storage = lattice::nd_lattice<3>;
};

template <>
struct kind_types<kind::continuum_2d> {
  using point = continuum::real_point<2>;
  using system = continuum::continuum_system<2>;
};

template <>
struct kind_types<kind::continuum_3d> {
  using point = continuum::real_point<3>;
  using system = continuum::continuum_system<3>;
};

template <kind K>
using point_of = typename kind_types<K>::point;
template <kind K>
using storage_of = typename kind_types<K>::storage;
template <kind K>
using continuum_system_of = typename kind_types<K>::system;

// std::variant<T<K>...> over the kinds K of the table whose coordinates are
// C, in table order: a holder of one value per kind, for code that keeps a
// kind's value past the dispatch.
template <coordinate_type C, template <kind> typename T>
struct variant_over_kinds {
 private:
  static constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const kind_row& r : kinds) n += r.coordinates == C ? 1 : 0;
    return n;
  }();
  static constexpr std::array<kind, count> chosen = [] {
    std::array<kind, count> out{};
    std::size_t n = 0;
    for (const kind_row& r : kinds) {
      if (r.coordinates == C) out[n++] = r.id;
    }
    return out;
  }();
  template <std::size_t... I>
  static auto make(std::index_sequence<I...>) -> std::variant<T<chosen[I]>...>;

 public:
  using type = decltype(make(std::make_index_sequence<count>{}));
};

}  // namespace dla::space
