// Which result files a run writes, in the order they are listed.
#include "dla/run/result_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dla::run {
namespace {

std::string listed(int dim, bool fitted) {
  std::string text;
  for (result_file f : result_files_of(dim, fitted)) {
    if (!text.empty()) text += ' ';
    text += file_name(f);
  }
  return text;
}

TEST(ResultFiles, EachLatticeWritesItsOwnFiles) {
  EXPECT_EQ(listed(2, true),
            "positions.csv boxcount.csv dimension.json aggregate.png dimension.png run.json");
  EXPECT_EQ(listed(2, false), "positions.csv boxcount.csv dimension.json aggregate.png run.json");
  EXPECT_EQ(listed(3, true),
            "positions.csv dimension.json aggregate.png dimension.png aggregate.ply run.json");
  EXPECT_EQ(listed(3, false), "positions.csv dimension.json aggregate.png aggregate.ply run.json");
}

}  // namespace
}  // namespace dla::run
