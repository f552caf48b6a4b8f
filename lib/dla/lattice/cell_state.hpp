// The state of one storage cell, one byte on the lattices the program uses:
// bit i (0 <= i < direction count) is set when the neighbour in direction i is
// occupied, and the bit just above them when the cell itself is. Keeping the
// neighbours' flags in the cell lets a walker step read one byte where the
// contact test would otherwise read every neighbour.
#pragma once

#include <cstdint>
#include <type_traits>

namespace dla::lattice {

template <unsigned DirectionCount>
struct cell_state {
  static_assert(DirectionCount >= 1 && DirectionCount < 64);
  using bits = std::conditional_t<
      (DirectionCount < 8), std::uint8_t,
      std::conditional_t<(DirectionCount < 16), std::uint16_t,
                         std::conditional_t<(DirectionCount < 32), std::uint32_t, std::uint64_t>>>;

  static constexpr bits occupied = bits(bits{1} << DirectionCount);
  static constexpr bits neighbours = bits(occupied - 1);

  // The flag a cell keeps for its neighbour in direction i.
  static constexpr bits neighbour(unsigned i) { return bits(bits{1} << i); }
  // Direction i seen from the other side: +axis and -axis swap.
  static constexpr unsigned opposite(unsigned i) { return i ^ 1u; }
};

}  // namespace dla::lattice
