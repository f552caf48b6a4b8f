// aggregate-like-history COUNT SEED OUTPUT: writes the synthetic aggregate of
// aggregate_like.hpp as a full-data JSON history, one record per point in the
// order aggregate-like-positions writes them, the input of whole-run
// measurements of `tools box-count -f full-data-json` and `dla dimension`.
// About 14 million points make a 1 GB document.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "aggregate_like.hpp"
#include "dla/file/file.hpp"

namespace {

// Appends `value` in decimal.
template <class T>
void append_number(std::string& out, T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: aggregate-like-history COUNT SEED OUTPUT\n");
    return 2;
  }
  const auto points = bench::aggregate_like(std::strtoull(argv[1], nullptr, 10),
                                            std::strtoull(argv[2], nullptr, 10));
  auto file = dla::file::open(argv[3]);
  if (!file) {
    std::fprintf(stderr, "%s\n", file.error().message.c_str());
    return 1;
  }
  // Records go out in blocks of about 1 MiB; the frame is the record's index
  // and the radius the largest distance from the origin so far, as a growth
  // run would log them.
  std::string block = "[";
  double radius = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto [x, y] = points[i];
    const double r = std::sqrt(double(x) * x + double(y) * y);
    if (r > radius) radius = r;
    block += i == 0 ? "\n" : ",\n";
    block += "{\"frame\": ";
    append_number(block, i);
    block += ", \"cluster_radius\": ";
    append_number(block, static_cast<float>(radius));
    block += ", \"fd\": 1.71, \"position\": {\"x\": ";
    append_number(block, x);
    block += ", \"y\": ";
    append_number(block, y);
    block += "}}";
    if (block.size() >= (1u << 20)) {
      if (auto written = dla::file::write(*file, block); !written) {
        std::fprintf(stderr, "%s\n", written.error().message.c_str());
        return 1;
      }
      block.clear();
    }
  }
  block += "\n]\n";
  if (auto written = dla::file::write(*file, block); !written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  if (auto committed = dla::file::commit(*file); !committed) {
    std::fprintf(stderr, "%s\n", committed.error().message.c_str());
    return 1;
  }
  return 0;
}
