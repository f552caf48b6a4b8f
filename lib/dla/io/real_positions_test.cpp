// Tests of the off-lattice positions reader: the files it reads (2D, 3D,
// CRLF, blank lines, every real form) and the one-line refusals (empty, no
// particles, lattice files, bad fields), and the sniffing of a file's kind.
#include "dla/io/real_positions.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "run_program.hpp"

namespace dla::io {
namespace {

TEST(RealPositionsTest, ReadsBothDimensionsInEveryRealForm) {
  const auto a = parse_real_positions("x,y\n0.0,0.0\n1.0,-0.5\r\n\n2.5e1,1e-3\n");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->kind, space::kind::continuum_2d);
  ASSERT_EQ(a->points.size(), 3u);
  EXPECT_EQ(a->points[2], (std::array<double, 3>{25.0, 0.001, 0.0}));
  // The shortest round-trip form reads back to the same bits.
  const auto b = parse_real_positions("x,y,z\n0.1,0.2,0.30000000000000004\n3,4,5.0\n");
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b->kind, space::kind::continuum_3d);
  EXPECT_EQ(b->points[0][2], 0.1 + 0.2);
  EXPECT_EQ(b->points[1], (std::array<double, 3>{3, 4, 5}));
}

TEST(RealPositionsTest, RefusesWhatIsNotAnOffLatticeFileInOneLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "the file is empty"},
      {"x,y\n", "no particles"},
      {"x,y\n\n\n", "no particles"},
      {"x,y\n0,0\n1,0\n", "a lattice positions file (integer coordinates)"},
      {"r0,r1,r2\n0,0,0\n", "a cubic-lattice positions file"},
      {"a,b\n0.0,0.0\n", "line 1: the header is not"},
      {"x,y\n0.0,zero\n", "line 2: \"zero\" is not a number"},
      {"x,y\n0.0\n", "line 2: expected 2 fields"},
      {"x,y,z\n0.0,1.0,2.0,3.0\n", "line 2: expected 3 fields"},
      {"x,y\n0.0, 1.0\n", "line 2: \" 1.0\" is not a number"},
      {"x,y\n1e999,0.0\n", "line 2:"},
  };
  for (const auto& c : cases) {
    const auto r = parse_real_positions(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos)
        << c.text << " -> " << r.error().message;
    EXPECT_EQ(r.error().message.find('\n'), std::string::npos);
  }
}

// A read that fails is the OS error it is, never the parse of what came
// before it (a folder: its first read fails, and nothing came).
TEST(RealPositionsTest, AFileThatCannotBeReadIsItsOsError) {
  const testsupport::TempDir dir;
  const auto good = dir / "good.csv";
  testsupport::write_file(good, "x,y\n0.0,0.0\n1.0,0.0\n");
  ASSERT_TRUE(read_real_positions(good));
  std::filesystem::create_directory(dir / "folder");
  for (const char* name : {"folder", "none"}) {
    const auto r = read_real_positions(dir / name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().os_code, name == std::string("none") ? ENOENT : EISDIR) << name;
    EXPECT_EQ(r.error().message.rfind((dir / name).string() + ": ", 0), 0u) << r.error().message;
  }
}

TEST(RealPositionsTest, TellsAnOffLatticeFileFromALatticeOne) {
  EXPECT_TRUE(looks_like_real_positions("x,y\n0.0,0.0\n"));
  EXPECT_TRUE(looks_like_real_positions("x,y,z\r\n\r\n1e-3,0,0\r\n"));
  EXPECT_FALSE(looks_like_real_positions("x,y\n0,0\n1,0\n"));
  EXPECT_FALSE(looks_like_real_positions("r0,r1,r2\n0.0,0.0,0.0\n"));
  EXPECT_FALSE(looks_like_real_positions("x,y\n"));
}

}  // namespace
}  // namespace dla::io
