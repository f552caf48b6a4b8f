// TableCounter: ranking the distinct coordinates, the occupied cells and the
// bitmap, and the two ways of counting one pass; the choice between them is
// an estimate of their costs.
#include "dla/analysis/box_count_table_counter.hpp"

#include <algorithm>
#include <utility>

namespace dla::analysis {

namespace {

// Costs the automatic choice weighs, roughly in nanoseconds as measured on a
// million-point aggregate: one distinct cell walked, one box tested against a
// column's bits, one bitmap word ORed, one bitmap word built.
constexpr double kCellCost = 1.0;
constexpr double kBoxCost = 1.5;
constexpr double kWordCost = 0.25;
constexpr double kBuildWordCost = 2.0;

// Sorted distinct offsets of one coordinate from its minimum, and the rank of
// each point's offset among them.
struct Ranked {
  std::vector<double> offsets;
  std::vector<std::uint32_t> rank;  // per point
};

template <typename Coordinate>
Ranked rank_coordinates(std::span<const lattice::square_point> points, Coordinate coordinate,
                        std::int64_t minimum, std::int64_t extent) {
  const std::size_t n_points = points.size();
  Ranked r;
  r.rank.resize(n_points);
  const auto offset = [&](const lattice::square_point& p) {
    return static_cast<std::uint64_t>(std::int64_t{coordinate(p)} - minimum);
  };
  // Aggregates fill their bounding box densely: one slot per lattice offset.
  // Sparse inputs over huge extents sort instead.
  if (static_cast<std::uint64_t>(extent) < 4 * static_cast<std::uint64_t>(n_points) + 4096) {
    std::vector<std::uint32_t> slot(static_cast<std::size_t>(extent) + 1, 0);
    for (const lattice::square_point& p : points) slot[offset(p)] = 1;
    std::uint32_t next = 0;
    for (std::size_t o = 0; o < slot.size(); ++o) {
      if (slot[o] != 0) {
        slot[o] = next++;
        r.offsets.push_back(static_cast<double>(o));
      }
    }
    for (std::size_t i = 0; i < n_points; ++i) r.rank[i] = slot[offset(points[i])];
  } else {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(n_points);
    for (std::size_t i = 0; i < n_points; ++i) {
      keyed[i] = {offset(points[i]), static_cast<std::uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t k = 0; k < n_points; ++k) {
      if (k == 0 || keyed[k].first != keyed[k - 1].first) {
        r.offsets.push_back(static_cast<double>(keyed[k].first));
      }
      r.rank[keyed[k].second] = static_cast<std::uint32_t>(r.offsets.size() - 1);
    }
  }
  return r;
}

// Splits sorted offsets into the runs that share one box index for side w:
// starts[k] is the first offset of run k, starts[runs] the number of offsets;
// run_of, when given, receives each offset's run. Because the index is
// monotone in the offset, equal indices always stand next to each other.
// Every index compared is the exact division.
//
// Short runs (about `expected_runs` of them) are found one offset after the
// other, without branches on the indices; long runs are searched for: a few
// steps one by one, then galloping and bisection.
std::size_t split_runs(const std::vector<double>& offsets, double w, double expected_runs,
                       std::vector<std::uint32_t>& starts, std::uint32_t* run_of) {
  const std::size_t size = offsets.size();
  const auto index_at = [&](std::size_t i) { return saturate_box_index(offsets[i] / w); };

  if (expected_runs * 8.0 >= static_cast<double>(size)) {
    std::size_t runs = 1;
    std::int32_t previous = index_at(0);
    starts[0] = 0;
    if (run_of != nullptr) run_of[0] = 0;
    for (std::size_t i = 1; i < size; ++i) {
      const std::int32_t index = index_at(i);
      starts[runs] = static_cast<std::uint32_t>(i);  // kept only if a run starts here
      runs += index != previous;
      previous = index;
      if (run_of != nullptr) run_of[i] = static_cast<std::uint32_t>(runs - 1);
    }
    starts[runs] = static_cast<std::uint32_t>(size);
    return runs;
  }

  std::size_t runs = 0;
  std::size_t begin = 0;
  std::int32_t index = index_at(0);
  while (begin < size) {
    // Find end, the first offset past begin with another index (or size).
    std::size_t end = size;
    std::int32_t next_index = 0;
    std::size_t same = begin;  // the last offset known to have `index`
    bool found = false;
    for (std::size_t step = 1; !found; step = same - begin < 4 ? 1 : step * 2) {
      const std::size_t probe = same + step;
      if (probe >= size) break;
      const std::int32_t probed = index_at(probe);
      if (probed != index) {
        end = probe;
        next_index = probed;
        found = true;
      } else {
        same = probe;
      }
    }
    while (end - same > 1) {
      const std::size_t mid = same + (end - same) / 2;
      const std::int32_t probed = index_at(mid);
      if (probed != index) {
        end = mid;
        next_index = probed;
      } else {
        same = mid;
      }
    }
    starts[runs] = static_cast<std::uint32_t>(begin);
    if (run_of != nullptr) {
      std::fill(run_of + begin, run_of + end, static_cast<std::uint32_t>(runs));
    }
    ++runs;
    begin = end;
    index = next_index;
  }
  starts[runs] = static_cast<std::uint32_t>(size);
  return runs;
}

// Upper estimate of the columns (or rows) of side w over an extent: boxes of
// the extent, at most one per distinct offset.
double estimated_runs(std::int64_t extent, double w, std::size_t distinct) {
  const double boxes = w > 0.0 ? std::floor(static_cast<double>(extent) / w) + 1.0 : 2.0;
  return std::min(boxes, static_cast<double>(distinct));
}

double per_cell_cost(std::size_t n_cells, std::size_t n_rows) {
  return kCellCost * static_cast<double>(n_cells) + kWordCost * static_cast<double>(n_rows);
}

double bit_rows_cost(double n_columns, double n_rows, std::size_t distinct_x,
                     std::size_t words_per_row) {
  const double dx = static_cast<double>(distinct_x);
  // Columns of eight or more x ranks OR an eighth of their rows (plus one).
  const double rows_ored = dx / n_columns >= 8.0 ? dx / 8.0 + n_columns : dx;
  return kBoxCost * n_columns * n_rows + kWordCost * rows_ored * static_cast<double>(words_per_row);
}

}  // namespace

std::optional<TableCounter> TableCounter::prepare(std::span<const lattice::square_point> points,
                                                  CountMethod method, std::uint32_t passes) {
  if (points.size() < 2) return std::nullopt;

  std::int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  for (const lattice::square_point& p : points) {
    min_x = std::min<std::int64_t>(min_x, p.x);
    max_x = std::max<std::int64_t>(max_x, p.x);
    min_y = std::min<std::int64_t>(min_y, p.y);
    max_y = std::max<std::int64_t>(max_y, p.y);
  }

  TableCounter c;
  c.method_ = method;
  // Differences in 64 bits are exact for every pair of 32-bit coordinates.
  c.extent_x_ = max_x - min_x;
  c.extent_y_ = max_y - min_y;
  const std::int64_t extent_y = c.extent_y_;

  Ranked xs = rank_coordinates(
      points, [](const lattice::square_point& p) { return p.x; }, min_x, c.extent_x_);
  Ranked ys = rank_coordinates(
      points, [](const lattice::square_point& p) { return p.y; }, min_y, extent_y);
  c.x_offsets_ = std::move(xs.offsets);
  c.y_offsets_ = std::move(ys.offsets);
  const std::size_t dx = c.x_offsets_.size();
  const std::size_t dy = c.y_offsets_.size();
  const std::size_t n_points = points.size();

  // Order the points by y rank, then stably by x rank (two counting sorts),
  // and drop repeated cells: duplicates never change a count of boxes.
  std::vector<std::uint32_t> by_y(n_points);
  {
    std::vector<std::uint32_t> next(dy + 1, 0);
    for (std::uint32_t r : ys.rank) ++next[r + 1];
    for (std::size_t j = 0; j < dy; ++j) next[j + 1] += next[j];
    for (std::size_t i = 0; i < n_points; ++i) {
      by_y[next[ys.rank[i]]++] = static_cast<std::uint32_t>(i);
    }
  }
  c.cell_start_.assign(dx + 1, 0);
  c.cell_y_.resize(n_points);
  {
    for (std::uint32_t r : xs.rank) ++c.cell_start_[r + 1];
    for (std::size_t i = 0; i < dx; ++i) c.cell_start_[i + 1] += c.cell_start_[i];
    std::vector<std::uint32_t> next(c.cell_start_.begin(), c.cell_start_.end() - 1);
    for (std::uint32_t i : by_y) c.cell_y_[next[xs.rank[i]]++] = ys.rank[i];
  }
  {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dx; ++i) {
      const std::size_t begin = c.cell_start_[i];
      const std::size_t end = c.cell_start_[i + 1];
      c.cell_start_[i] = static_cast<std::uint32_t>(kept);
      for (std::size_t k = begin; k < end; ++k) {
        if (k == begin || c.cell_y_[k] != c.cell_y_[k - 1]) c.cell_y_[kept++] = c.cell_y_[k];
      }
    }
    c.cell_start_[dx] = static_cast<std::uint32_t>(kept);
    c.cell_y_.resize(kept);
    c.cell_y_.shrink_to_fit();
  }

  c.words_per_row_ = (dy + 63) / 64;
  const std::uint64_t words = std::uint64_t{dx} * c.words_per_row_;
  bool build = method == CountMethod::BitRows;
  if (method == CountMethod::Automatic && words <= kMaxBitmapWords) {
    // Estimate each pass's columns and rows from the extents; take the cheaper
    // method per pass, as count does with the exact numbers.
    const double per_cell = per_cell_cost(c.cell_y_.size(), dy);
    double with_bitmap = kBuildWordCost * 2.0 * static_cast<double>(words);
    for (std::uint32_t n = 1; n <= passes; ++n) {
      const double w = box_side(c.extent_x_, n);
      const double columns = estimated_runs(c.extent_x_, w, dx);
      const double rows = estimated_runs(extent_y, w, dy);
      with_bitmap += std::min(bit_rows_cost(columns, rows, dx, c.words_per_row_), per_cell);
    }
    build = with_bitmap < per_cell * static_cast<double>(passes);
  }
  if (build) c.build_bitmap();

  c.column_starts_.resize(dx + 1);
  c.row_starts_.resize(dy + 1);
  c.row_of_y_.resize(dy);
  c.row_seen_.resize(dy);
  return c;
}

void TableCounter::build_bitmap() {
  const std::size_t dx = x_offsets_.size();
  const std::size_t words = words_per_row_;
  bit_rows_.assign(dx * words, 0);
  for (std::size_t i = 0; i < dx; ++i) {
    std::uint64_t* row = bit_rows_.data() + i * words;
    for (std::size_t k = cell_start_[i]; k < cell_start_[i + 1]; ++k) {
      row[cell_y_[k] / 64] |= std::uint64_t{1} << (cell_y_[k] % 64);
    }
  }
  if (dx >= 8) {
    // Rows i … i + 7 by doubling: pairs, then fours, then eights. Row i reads
    // row i + shift before that row is updated in the same round.
    bit_rows8_ = bit_rows_;
    for (std::size_t shift : {1, 2, 4}) {
      for (std::size_t i = 0; i + shift < dx; ++i) {
        std::uint64_t* row = bit_rows8_.data() + i * words;
        const std::uint64_t* next = row + shift * words;
        for (std::size_t k = 0; k < words; ++k) row[k] |= next[k];
      }
    }
  }
  merged_.assign(words + 1, 0);
}

box_count_row TableCounter::count(std::uint32_t n) {
  const double w = box_side(extent_x_, n);
  const std::size_t n_columns = split_runs(
      x_offsets_, w, estimated_runs(extent_x_, w, x_offsets_.size()), column_starts_, nullptr);
  const std::size_t n_rows =
      split_runs(y_offsets_, w, estimated_runs(extent_y_, w, y_offsets_.size()), row_starts_,
                 row_of_y_.data());

  // Every column and every row a single rank (sides below one cell, say):
  // each distinct cell is a box of its own.
  if (n_columns == x_offsets_.size() && n_rows == y_offsets_.size()) {
    last_method_ = CountMethod::PerCell;
    return box_count_row{.w = w, .n_occupied = cell_y_.size()};
  }

  bool use_bits = has_bitmap();
  if (use_bits && method_ == CountMethod::Automatic) {
    use_bits =
        bit_rows_cost(static_cast<double>(n_columns), static_cast<double>(n_rows),
                      x_offsets_.size(), words_per_row_) <= per_cell_cost(cell_y_.size(), n_rows);
  }
  last_method_ = use_bits ? CountMethod::BitRows : CountMethod::PerCell;
  const std::uint64_t occupied =
      use_bits ? count_bit_rows(n_columns, n_rows) : count_per_cell(n_columns, n_rows);
  return box_count_row{.w = w, .n_occupied = occupied};
}

std::uint64_t TableCounter::count_per_cell(std::size_t n_columns, std::size_t n_rows) {
  // A row is counted in a column the first time one of the column's cells
  // falls into it; row_seen_ remembers the last column that counted it.
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::fill(row_seen_.begin(), row_seen_.begin() + static_cast<std::ptrdiff_t>(n_rows), kNone);
  std::uint64_t occupied = 0;
  for (std::size_t a = 0; a < n_columns; ++a) {
    const auto column = static_cast<std::uint32_t>(a);
    const std::uint32_t begin = cell_start_[column_starts_[a]];
    const std::uint32_t end = cell_start_[column_starts_[a + 1]];
    for (std::uint32_t k = begin; k < end; ++k) {
      const std::uint32_t row = row_of_y_[cell_y_[k]];
      occupied += row_seen_[row] != column;
      row_seen_[row] = column;
    }
  }
  return occupied;
}

std::uint64_t TableCounter::count_bit_rows(std::size_t n_columns, std::size_t n_rows) {
  const std::size_t words = words_per_row_;
  row_bits_.resize(n_rows);
  bool within_two_words = true;
  for (std::size_t b = 0; b < n_rows; ++b) {
    const std::uint32_t first = row_starts_[b];
    const std::uint32_t last = row_starts_[b + 1] - 1;
    RowBits& r = row_bits_[b];
    r.first_word = first / 64;
    r.last_word = last / 64;
    r.head = ~std::uint64_t{0} << (first % 64);
    r.tail = ~std::uint64_t{0} >> (63 - last % 64);
    if (r.first_word == r.last_word) {
      r.head &= r.tail;
      r.tail = 0;
    }
    within_two_words = within_two_words && r.last_word <= r.first_word + 1;
  }

  std::uint64_t* merged = merged_.data();
  // OR of the rows begin … end − 1 of `table`, whose row i covers `step` rows.
  const auto merge = [&](const std::uint64_t* table, std::uint32_t step, std::uint32_t begin,
                         std::uint32_t end) {
    const std::uint64_t* row = table + std::size_t{begin} * words;
    std::copy(row, row + words, merged);
    std::uint32_t i = begin + step;
    for (; i + step <= end; i += step) {
      row = table + std::size_t{i} * words;
      for (std::size_t k = 0; k < words; ++k) merged[k] |= row[k];
    }
    if (i < end) {  // the last rows, overlapping the ones already ORed
      row = table + std::size_t{end - step} * words;
      for (std::size_t k = 0; k < words; ++k) merged[k] |= row[k];
    }
  };

  std::uint64_t occupied = 0;
  for (std::size_t a = 0; a < n_columns; ++a) {
    const std::uint32_t begin = column_starts_[a];
    const std::uint32_t end = column_starts_[a + 1];
    if (end - begin >= 8 && !bit_rows8_.empty()) {
      merge(bit_rows8_.data(), 8, begin, end);
    } else {
      merge(bit_rows_.data(), 1, begin, end);
    }
    if (within_two_words) {
      for (std::size_t b = 0; b < n_rows; ++b) {
        const RowBits& r = row_bits_[b];
        occupied += ((merged[r.first_word] & r.head) | (merged[r.first_word + 1] & r.tail)) != 0;
      }
    } else {
      for (std::size_t b = 0; b < n_rows; ++b) {
        const RowBits& r = row_bits_[b];
        std::uint64_t hit = merged[r.first_word] & r.head;
        for (std::uint32_t k = r.first_word + 1; k < r.last_word; ++k) hit |= merged[k];
        if (r.last_word > r.first_word) hit |= merged[r.last_word] & r.tail;
        occupied += hit != 0;
      }
    }
  }
  return occupied;
}

}  // namespace dla::analysis
