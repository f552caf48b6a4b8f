#include "tools/box_counter.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tools::boxcount {

namespace {

// Relative costs, in rough units of one cache-friendly memory access, that the
// automatic choice weighs: building one summed-area entry, one box query, one
// occupied cell walked.
constexpr double kBuildCost = 1.0;
constexpr double kQueryCost = 1.0;
constexpr double kCellCost = 2.0;

// Sorted distinct offsets of one coordinate from its minimum, and the rank of
// each point's offset among them.
struct Ranked {
  std::vector<double> offsets;
  std::vector<std::uint32_t> rank;  // per point
};

template <typename Coordinate>
Ranked rank_coordinates(std::span<const Grid2D> points, Coordinate coordinate, std::int64_t minimum,
                        std::int64_t extent) {
  const std::size_t n_points = points.size();
  Ranked r;
  r.rank.resize(n_points);
  const auto offset = [&](const Grid2D& p) {
    return static_cast<std::uint64_t>(std::int64_t{coordinate(p)} - minimum);
  };
  // Aggregates fill their bounding box densely: one slot per lattice offset.
  // Sparse inputs over huge extents sort instead.
  if (static_cast<std::uint64_t>(extent) < 4 * static_cast<std::uint64_t>(n_points) + 4096) {
    std::vector<std::uint32_t> slot(static_cast<std::size_t>(extent) + 1, 0);
    for (const Grid2D& p : points) slot[offset(p)] = 1;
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
// run_of (when given) receives each offset's run. Because the index is
// monotone in the offset, equal indices always stand next to each other.
std::size_t split_runs(const std::vector<double>& offsets, double w,
                       std::vector<std::uint32_t>& starts, std::uint32_t* run_of) {
  std::size_t runs = 0;
  std::int32_t previous = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::int32_t index = saturate_box_index(offsets[i] / w);
    if (i == 0 || index != previous) {
      starts[runs++] = static_cast<std::uint32_t>(i);
      previous = index;
    }
    if (run_of != nullptr) run_of[i] = static_cast<std::uint32_t>(runs - 1);
  }
  starts[runs] = static_cast<std::uint32_t>(offsets.size());
  return runs;
}

// Upper estimate of the boxes of pass n, before its runs are known.
double estimated_boxes(std::int64_t extent_x, std::int64_t extent_y, std::size_t distinct_x,
                       std::size_t distinct_y, std::uint32_t n) {
  const double w = box_side(extent_x, n);
  double columns = 1.0;
  double rows = 2.0;
  if (w > 0.0) {
    columns = std::floor(static_cast<double>(extent_x) / w) + 1.0;
    rows = std::floor(static_cast<double>(extent_y) / w) + 1.0;
  }
  return std::min(columns, static_cast<double>(distinct_x)) *
         std::min(rows, static_cast<double>(distinct_y));
}

}  // namespace

std::optional<BoxCounter> BoxCounter::prepare(std::span<const Grid2D> points, CountMethod method,
                                              std::uint32_t passes) {
  if (points.size() < 2) return std::nullopt;

  std::int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  for (const Grid2D& p : points) {
    min_x = std::min<std::int64_t>(min_x, p.x);
    max_x = std::max<std::int64_t>(max_x, p.x);
    min_y = std::min<std::int64_t>(min_y, p.y);
    max_y = std::max<std::int64_t>(max_y, p.y);
  }

  BoxCounter c;
  c.method_ = method;
  // Differences in 64 bits are exact for every pair of 32-bit coordinates.
  c.extent_x_ = max_x - min_x;
  const std::int64_t extent_y = max_y - min_y;

  Ranked xs = rank_coordinates(
      points, [](const Grid2D& p) { return p.x; }, min_x, c.extent_x_);
  Ranked ys = rank_coordinates(
      points, [](const Grid2D& p) { return p.y; }, min_y, extent_y);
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
    for (std::size_t i = 0; i < n_points; ++i)
      by_y[next[ys.rank[i]]++] = static_cast<std::uint32_t>(i);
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
  const std::size_t n_cells = c.cell_y_.size();

  const std::uint64_t entries = (std::uint64_t{dx} + 1) * (std::uint64_t{dy} + 1);
  bool build = method == CountMethod::SummedArea;
  if (method == CountMethod::Automatic && entries <= kMaxSummedAreaEntries) {
    const double per_cell_pass = kCellCost * static_cast<double>(n_cells);
    double with_table = kBuildCost * static_cast<double>(entries);
    for (std::uint32_t n = 1; n <= passes; ++n) {
      const double boxes = estimated_boxes(c.extent_x_, extent_y, dx, dy, n);
      with_table += std::min(kQueryCost * boxes, per_cell_pass);
    }
    build = with_table < per_cell_pass * static_cast<double>(passes);
  }
  if (build) {
    const std::size_t stride = dy + 1;
    c.summed_area_.assign(static_cast<std::size_t>(entries), 0);
    for (std::size_t i = 0; i < dx; ++i) {
      const std::uint32_t* above = c.summed_area_.data() + i * stride;
      std::uint32_t* row = c.summed_area_.data() + (i + 1) * stride;
      for (std::size_t k = c.cell_start_[i]; k < c.cell_start_[i + 1]; ++k)
        row[c.cell_y_[k] + 1] = 1;
      std::uint32_t run = 0;
      for (std::size_t j = 1; j < stride; ++j) {
        run += row[j];
        row[j] = above[j] + run;
      }
    }
  }

  c.column_starts_.resize(dx + 1);
  c.row_starts_.resize(dy + 1);
  c.row_of_y_.resize(dy);
  c.row_seen_.resize(dy);
  return c;
}

FDRow BoxCounter::count(std::uint32_t n) {
  const double w = box_side(extent_x_, n);
  const std::size_t n_columns = split_runs(x_offsets_, w, column_starts_, nullptr);
  const std::size_t n_rows = split_runs(y_offsets_, w, row_starts_, row_of_y_.data());

  bool use_table = has_summed_area();
  if (use_table && method_ == CountMethod::Automatic) {
    const double boxes = static_cast<double>(n_columns) * static_cast<double>(n_rows);
    use_table = kQueryCost * boxes <= kCellCost * static_cast<double>(cell_y_.size());
  }
  last_method_ = use_table ? CountMethod::SummedArea : CountMethod::PerCell;
  const std::uint64_t occupied =
      use_table ? count_summed_area(n_columns, n_rows) : count_per_cell(n_columns, n_rows);
  return FDRow{.w = w, .n_occupied = occupied};
}

std::uint64_t BoxCounter::count_per_cell(std::size_t n_columns, std::size_t n_rows) {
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

std::uint64_t BoxCounter::count_summed_area(std::size_t n_columns, std::size_t n_rows) const {
  // For a column spanning x ranks [lo, hi), d(j) = S(hi, j) − S(lo, j) counts
  // its cells below y rank j; a box holds a cell when d grows across its rows.
  const std::size_t stride = y_offsets_.size() + 1;
  std::uint64_t occupied = 0;
  for (std::size_t a = 0; a < n_columns; ++a) {
    const std::uint32_t* lo = summed_area_.data() + column_starts_[a] * stride;
    const std::uint32_t* hi = summed_area_.data() + column_starts_[a + 1] * stride;
    std::uint32_t previous = 0;
    for (std::size_t b = 1; b <= n_rows; ++b) {
      const std::uint32_t j = row_starts_[b];
      const std::uint32_t below = hi[j] - lo[j];
      occupied += below != previous;
      previous = below;
    }
  }
  return occupied;
}

}  // namespace tools::boxcount
