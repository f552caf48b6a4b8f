// A fresh temporary folder for a test, removed when the test ends, with the
// two helpers the file tests use to make and read fixtures.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dla::file::testing {

struct TestFolder : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "dla-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

}  // namespace dla::file::testing
