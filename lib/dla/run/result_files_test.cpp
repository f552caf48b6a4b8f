// Which result files a run writes, in the order they are listed.
#include "dla/run/result_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dla::run {
namespace {

// Pins the exact list and order of result files for both lattices, with and without a fit. The
// helper flattens each list into one space-separated string, so a missing, extra or reordered file
// fails the same comparison.
std::string listed(space::kind kind, bool fitted) {
  std::string text;
  for (result_file f : result_files_of(kind, fitted)) {
    if (!text.empty()) text += ' ';
    text += file_name(f);
  }
  return text;
}

TEST(ResultFiles, EachLatticeWritesItsOwnFiles) {
  EXPECT_EQ(listed(space::kind::square, true),
            "positions.csv boxcount.csv dimension.json aggregate.png dimension.png run.json");
  EXPECT_EQ(listed(space::kind::square, false),
            "positions.csv boxcount.csv dimension.json aggregate.png run.json");
  // Unlike the square lattice, this one has no boxcount.csv but adds aggregate.ply before
  // run.json.
  EXPECT_EQ(listed(space::kind::cubic, true),
            "positions.csv dimension.json aggregate.png dimension.png aggregate.ply run.json");
  EXPECT_EQ(listed(space::kind::cubic, false),
            "positions.csv dimension.json aggregate.png aggregate.ply run.json");
}

}  // namespace
}  // namespace dla::run
