// WindowCells: the occupancy mechanism that square_lattice and nd_lattice
// share. A window of the lattice is a dense array of one cell state per
// position (see cell_state); the lattice itself is unbounded: a position outside
// the window never addresses the array, and the few particles that join out
// there are kept in a hash set beside it. The storages differ only in the
// shape of their window, which `Window` gives: `in_window(p)` and, for
// positions inside, `index_of(p)`, and in the array that holds the window's
// cells: `Array<bits>`, zero-filled at the start, whose const operator[] reads
// and non-const operator[] writes (ZeroedCells, one flat mapping, or
// PagedCells, memory only for the pages written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "dla/lattice/cell_state.hpp"
#include "dla/lattice/zeroed_cells.hpp"

namespace dla::lattice {

template <typename P, typename Window, typename Hash, template <typename> class Array = ZeroedCells>
class WindowCells {
 public:
  using State = cell_state<P::direction_count>;
  using bits = typename State::bits;

  WindowCells(Window window, std::uint64_t cell_count) : window_(window), cells_(cell_count) {}

  const Window& window() const { return window_; }
  // The window's cells, for reads by index.
  const Array<bits>& cells() const { return cells_; }

  bool is_occupied(const P& p) const {
    if (window_.in_window(p)) return (cells_[window_.index_of(p)] & State::occupied) != 0;
    return outside_.contains(p);
  }

  // Marks p occupied, and p's neighbours inside the window as having an
  // occupied neighbour; a cell is never cleared again.
  void occupy(const P& p) {
    if (window_.in_window(p)) {
      bits& cell = cells_[window_.index_of(p)];
      if ((cell & State::occupied) != 0) return;
      cell |= State::occupied;
    } else if (!outside_.insert(p).second) {
      return;
    }
    for (std::uint32_t i = 0; i < P::direction_count; ++i) {
      const P n = p.neighbour(i);
      if (window_.in_window(n)) {
        cells_[window_.index_of(n)] |= State::neighbour(State::opposite(i));
      }
    }
  }

  // The cell's own flag and its neighbours' flags, for any position.
  bits cell_bits(const P& p) const {
    if (window_.in_window(p)) [[likely]]
      return cells_[window_.index_of(p)];
    return cell_bits_outside(p);
  }

  // The cell of a position inside the window, for reads relative to it.
  const bits* cell_at(const P& p) const { return &cells_[window_.index_of(p)]; }

  // Particles that joined outside the window.
  std::size_t outside_count() const { return outside_.size(); }

 private:
  // Cells outside the window have no state of their own: it is gathered from
  // the occupancy of the position and its neighbours.
  [[gnu::noinline]] bits cell_bits_outside(const P& p) const {
    bits state = outside_.contains(p) ? State::occupied : bits{0};
    for (std::uint32_t i = 0; i < P::direction_count; ++i) {
      if (is_occupied(p.neighbour(i))) state |= State::neighbour(i);
    }
    return state;
  }

  Window window_;
  Array<bits> cells_;
  std::unordered_set<P, Hash> outside_;
};

}  // namespace dla::lattice
