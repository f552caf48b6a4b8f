// aggregate-like-positions COUNT SEED OUTPUT: writes the synthetic aggregate of
// aggregate_like.hpp as a positions file ("x,y" and one row per point), the
// input of whole-run measurements of `tools box-count`.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "aggregate_like.hpp"
#include "dla/io/csv_record_writer.hpp"

namespace {

struct Row {
  std::int32_t x, y;
  static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
  std::array<dla::io::FieldValue, 2> field_values() const { return {x, y}; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: aggregate-like-positions COUNT SEED OUTPUT\n");
    return 2;
  }
  const auto points = bench::aggregate_like(std::strtoull(argv[1], nullptr, 10),
                                            std::strtoull(argv[2], nullptr, 10));
  auto created = dla::io::CsvRecordWriter::create(argv[3]);
  if (auto* error = std::get_if<dla::io::CsvError>(&created)) {
    std::fprintf(stderr, "%s\n", error->describe().c_str());
    return 1;
  }
  auto& writer = std::get<dla::io::CsvRecordWriter>(created);
  for (const dla::lattice::square_point& p : points) {
    if (auto error = writer.write_record(Row{p.x, p.y})) {
      std::fprintf(stderr, "%s\n", error->describe().c_str());
      return 1;
    }
  }
  if (auto error = writer.flush()) {
    std::fprintf(stderr, "%s\n", error->describe().c_str());
    return 1;
  }
  return 0;
}
