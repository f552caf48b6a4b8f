// aggregate-like-positions COUNT SEED OUTPUT: writes the synthetic aggregate of
// aggregate_like.hpp as a positions file ("x,y" and one row per point), the
// input of whole-run measurements of `tools box-count`.
#include <cstdio>
#include <cstdlib>
#include <span>

#include "aggregate_like.hpp"
#include "dla/io/write_positions.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: aggregate-like-positions COUNT SEED OUTPUT\n");
    return 2;
  }
  const auto points = bench::aggregate_like(std::strtoull(argv[1], nullptr, 10),
                                            std::strtoull(argv[2], nullptr, 10));
  if (auto written = dla::io::write_positions(argv[3], std::span(points)); !written) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
