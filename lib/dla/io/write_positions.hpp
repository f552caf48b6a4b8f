// write_positions: an aggregate's particles, in the order they joined, as a
// positions file: the header of the point's column names ("x,y" on the square
// lattice, "r0,r1,…" on the D-dimensional one), then one row per particle.
// The engine holds the particles in memory; writing them is this file's job.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "dla/error/expected.hpp"
#include "dla/io/csv_record.hpp"
#include "dla/io/csv_record_writer.hpp"
#include "dla/lattice/nd_point.hpp"
#include "dla/lattice/square_point.hpp"

namespace dla::io {

namespace detail {

// "r0", "r1", ...: the column names of a D-dimensional positions file, kept in
// static storage so that field_names() can hand out views of them.
template <std::size_t D>
struct NDFieldNames {
  static constexpr std::size_t digits(std::size_t n) { return n < 10 ? 1 : 1 + digits(n / 10); }
  static constexpr std::size_t kWidth = 1 + digits(D - 1);

  char text[D][kWidth + 1] = {};
  std::size_t length[D] = {};

  constexpr NDFieldNames() {
    for (std::size_t k = 0; k < D; ++k) {
      text[k][0] = 'r';
      const std::size_t n = digits(k);
      std::size_t value = k;
      for (std::size_t j = n; j > 0; --j) {
        text[k][j] = static_cast<char>('0' + value % 10);
        value /= 10;
      }
      length[k] = n + 1;
    }
  }
};

template <std::size_t D>
inline constexpr NDFieldNames<D> kNDFieldNames{};

}  // namespace detail

// The CsvRecord role of a lattice point: its row in a positions file.
template <typename P>
struct position_row;

template <>
struct position_row<lattice::square_point> {
  lattice::square_point p;

  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  std::array<FieldValue, 2> field_values() const { return {p.x, p.y}; }
};

template <std::size_t D>
struct position_row<lattice::nd_point<D>> {
  lattice::nd_point<D> p;

  static constexpr std::array<std::string_view, D> field_names() {
    std::array<std::string_view, D> names;
    for (std::size_t k = 0; k < D; ++k) {
      names[k] =
          std::string_view(detail::kNDFieldNames<D>.text[k], detail::kNDFieldNames<D>.length[k]);
    }
    return names;
  }
  std::array<FieldValue, D> field_values() const {
    std::array<FieldValue, D> values;
    for (std::size_t k = 0; k < D; ++k) values[k] = p.r[k];
    return values;
  }
};

// Writes `points` to `path` as a positions file. The file is created (or
// truncated) only now. On a failure the rest is not written; what reached the
// file stays.
template <typename P>
expected<void> write_positions(const std::filesystem::path& path, std::span<const P> points) {
  auto writer = CsvRecordWriter::create(path);
  if (!writer) return unexpected(std::move(writer).error());
  for (const P& point : points) {
    if (auto written = writer->write_record(position_row<P>{point}); !written) return written;
  }
  return writer->flush();
}

}  // namespace dla::io
