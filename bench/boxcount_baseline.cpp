// boxcount-baseline PATH OUTPUT: the box-count run done the straightforward way,
// for whole-run comparisons with `tools box-count PATH OUTPUT`. It reads the
// positions file with the same reader and writes the same table through the
// same writer, but counts each pass with two divisions and one hash-set
// insertion per point.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <variant>
#include <vector>

#include "dla/analysis/box_count_table.hpp"
#include "dla/io/box_count_row.hpp"
#include "dla/io/csv_record_writer.hpp"
#include "dla/io/read_points.hpp"
#include "dla/memory/allocation_failure.hpp"
#include "tools/box_count.hpp"

namespace {

std::int32_t saturate(double q) {
  if (q != q) return 0;
  if (q >= 2147483648.0) return 2147483647;
  if (q < -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(q);
}

int fail(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  return 101;
}

}  // namespace

int main(int argc, char** argv) {
  // Failures end as the program's do: memory that cannot be had with its
  // report and status 101, a write past a file-size limit as "File too large".
  dla::memory::set_failure_status(101);
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc != 3) {
    std::fprintf(stderr, "usage: boxcount-baseline PATH OUTPUT\n");
    return 2;
  }
  auto read = dla::io::read_points(argv[1], dla::io::input_format::Positions);
  if (!read) return fail(read.error().message);
  const std::vector<dla::lattice::square_point>& points = *read;
  std::fprintf(stderr, "[src/tools/boxcount:122] particles.len() = %zu\n", points.size());

  auto writer = dla::io::CsvRecordWriter::create(argv[2]);
  if (!writer) return fail("Unable to create csv: " + writer.error().message);
  if (points.size() < 2) return fail("Cannot determine bounding box");

  // Extents and offsets in 64 bits: the difference of two 32-bit coordinates
  // can need 33.
  std::int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y;
  for (const dla::lattice::square_point& p : points) {
    min_x = std::min<std::int64_t>(min_x, p.x);
    max_x = std::max<std::int64_t>(max_x, p.x);
    min_y = std::min<std::int64_t>(min_y, p.y);
  }
  for (std::uint32_t n = 1; n <= dla::analysis::kPasses; ++n) {
    const double w = static_cast<double>(max_x - min_x) / static_cast<double>(n);
    std::unordered_set<std::uint64_t> boxes;
    for (const dla::lattice::square_point& p : points) {
      const std::int32_t column = saturate(static_cast<double>(std::int64_t{p.x} - min_x) / w);
      const std::int32_t row = saturate(static_cast<double>(std::int64_t{p.y} - min_y) / w);
      boxes.insert((std::uint64_t{static_cast<std::uint32_t>(column)} << 32) |
                   static_cast<std::uint32_t>(row));
    }
    if (boxes.size() < points.size()) {
      if (auto written = writer->write_record(dla::io::box_count_row{w, boxes.size()}); !written) {
        return fail("Failed to write row: " + written.error().message);
      }
    }
  }
  if (auto flushed = writer->flush(); !flushed) return fail(flushed.error().message);
  return 0;
}
