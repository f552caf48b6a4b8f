// The checkpoint file: every field survives the round trip, and a file that
// is truncated, altered by one byte, of another format version or no
// checkpoint at all is refused whole.
#include "dla/grow/checkpoint.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "run_program.hpp"

namespace dla::grow {
namespace {

// Tests the checkpoint codec in memory and its write and read functions on disk. One fixed sample,
// built for 2 or 3 dimensions, is encoded, decoded and compared field by field. The refusal tests
// start from the same bytes and cut, extend or alter them. Two of them poke the version at byte
// offset 8, so a change to the layout of the header must be followed there. The last test works in
// a temporary folder and checks error texts and OS codes as well.
checkpoint sample(int dim) {
  checkpoint c;
  c.params = {
      .kind = *space::lattice_of_dim(dim),
      .seed = 0xFEDCBA9876543210u,
      .particles = 77,
      .stick = 0.3f,
      .release = dim == 3 ? dla::run::release_rule::octant : dla::run::release_rule::sphere};
  c.toolkit_version = "1.2.3-test \"quoted\"";
  // Words with all bits or only the top bit set show up any narrowing or sign extension on the way
  // through the file.
  c.rng = {1, 0xFFFFFFFFFFFFFFFFu, 3, 0x8000000000000000u};
  c.radii.add_radius = 12.5f;
  c.radii.kill_radius = 21.25f;
  c.radii.cluster_radius = 7.0f;
  c.running = true;
  // The extremes of a 32-bit int. The least is spelled as a subtraction because 2147483648 does
  // not fit an int, so the literal would take a wider type.
  c.walker = cell{-5, 2147483647, dim == 3 ? -2147483647 - 1 : 0};
  c.particles = {{0, 0, 0}, {1, 0, 0}, {1, -1, dim == 3 ? 4 : 0}};
  // More than 32 bits can hold, so a count stored too narrowly would come back changed.
  c.updates = 123456789012u;
  c.elapsed_seconds = 3.25;
  return c;
}

void expect_same(const checkpoint& a, const checkpoint& b) {
  EXPECT_EQ(a.params, b.params);
  EXPECT_EQ(a.toolkit_version, b.toolkit_version);
  EXPECT_EQ(a.rng, b.rng);
  // Compared as bits, because float equality takes 0.0 and -0.0 for the same value.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.radii.add_radius),
            std::bit_cast<std::uint32_t>(b.radii.add_radius));
  EXPECT_EQ(a.radii.kill_radius, b.radii.kill_radius);
  EXPECT_EQ(a.radii.cluster_radius, b.radii.cluster_radius);
  EXPECT_EQ(a.radii.add_ratio, b.radii.add_ratio);
  EXPECT_EQ(a.radii.kill_ratio, b.radii.kill_ratio);
  EXPECT_EQ(a.running, b.running);
  EXPECT_EQ(a.walker, b.walker);
  EXPECT_EQ(a.particles, b.particles);
  EXPECT_EQ(a.updates, b.updates);
  EXPECT_EQ(a.elapsed_seconds, b.elapsed_seconds);
}

TEST(CheckpointTest, EveryFieldSurvivesTheRoundTrip) {
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    const checkpoint c = sample(dim);
    auto back = decode_checkpoint(encode_checkpoint(c));
    ASSERT_TRUE(back.has_value()) << back.error().message;
    expect_same(c, *back);
    // The second trip has no walker: an absent optional must come back absent, and the fields
    // after it must still line up.
    checkpoint without = c;
    without.walker.reset();
    without.running = false;
    auto back2 = decode_checkpoint(encode_checkpoint(without));
    ASSERT_TRUE(back2.has_value());
    expect_same(without, *back2);
  }
}

TEST(CheckpointTest, EveryTruncationIsRefused) {
  const std::string bytes = encode_checkpoint(sample(3));
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    auto decoded = decode_checkpoint(std::string_view(bytes).substr(0, n));
    ASSERT_FALSE(decoded.has_value()) << n;
    // Shorter prefixes need only be refused, with whatever message; from 20 bytes on the reason
    // must be the truncation.
    if (n >= 20) {
      EXPECT_EQ(decoded.error().message.rfind("truncated: ", 0), 0u) << n;
    }
  }
  EXPECT_EQ(decode_checkpoint(bytes + "x").error().message, "damaged: 1 bytes after its end");
}

// CRC-32 detects every change confined to 32 consecutive bits, so no single
// altered byte passes, whatever field it lands in.
TEST(CheckpointTest, EveryAlteredByteIsRefused) {
  for (int dim : {2, 3}) {
    const std::string bytes = encode_checkpoint(sample(dim));
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // No mask is zero, so the byte really changes each time: its lowest bit, its highest bit,
      // then all eight.
      for (unsigned flip : {0x01u, 0x80u, 0xFFu}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ flip);
        ASSERT_FALSE(decode_checkpoint(damaged).has_value()) << "byte " << at << " ^ " << flip;
      }
    }
  }
}

TEST(CheckpointTest, TheJumpWalkWritesVersionTwoWithItsWalkByte) {
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    checkpoint c = sample(dim);
    // sample(3) uses the octant rule; with sphere in both dimensions the two encodings differ by
    // the walk rule alone.
    c.params.release = dla::run::release_rule::sphere;
    const std::string steps = encode_checkpoint(c);
    c.params.walk = dla::run::walk_rule::jumps;
    const std::string jumps = encode_checkpoint(c);
    EXPECT_EQ(steps[8], 1);  // a run of unit steps keeps the first layout
    EXPECT_EQ(jumps[8], 2);
    EXPECT_EQ(jumps.size(), steps.size() + 1);
    auto back = decode_checkpoint(jumps);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    expect_same(c, *back);
  }
}

TEST(CheckpointTest, ForeignFilesAndOtherVersionsAreNamed) {
  std::string bytes = encode_checkpoint(sample(2));
  EXPECT_EQ(decode_checkpoint("").error().message, "not a dla grow checkpoint");
  EXPECT_EQ(decode_checkpoint("x,y\n0,0\n").error().message, "not a dla grow checkpoint");
  bytes[8] = 3;  // the version field: refused before the checksum is looked at
  EXPECT_EQ(decode_checkpoint(bytes).error().message,
            "format version 3 (this program reads versions 1 and 2)");
  // The version goes back to 1, which sample(2) was written with, so that the flipped bit at byte
  // 30 is what gets refused.
  bytes[8] = 1;
  bytes[30] ^= 0x10;
  EXPECT_EQ(decode_checkpoint(bytes).error().message, "damaged: the checksum does not match");
}

TEST(CheckpointTest, TheFileIsReplacedWholeAndErrorsNameIt) {
  const testsupport::TempDir dir;
  const auto path = dir / "checkpoint";
  ASSERT_TRUE(write_checkpoint(path, sample(2)).has_value());
  // The second write meets an existing file, and reading must give the 3D sample with nothing left
  // of the 2D one.
  ASSERT_TRUE(write_checkpoint(path, sample(3)).has_value());
  auto back = read_checkpoint(path);
  ASSERT_TRUE(back.has_value());
  expect_same(sample(3), *back);
  // One entry in the folder means that no temporary stayed behind beside the checkpoint.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  testsupport::write_file(path, "garbage");
  EXPECT_EQ(read_checkpoint(path).error().message,
            "checkpoint " + path.string() + " refused: not a dla grow checkpoint");
  const auto missing = read_checkpoint(dir / "none");
  EXPECT_EQ(missing.error().os_code, ENOENT);
  EXPECT_NE(missing.error().message.find((dir / "none").string()), std::string::npos);
  // A read that fails is the OS error, not a checkpoint judged truncated.
  std::filesystem::create_directory(dir / "folder");
  const auto folder = read_checkpoint(dir / "folder");
  EXPECT_EQ(folder.error().os_code, EISDIR);
  EXPECT_EQ(folder.error().message.rfind("cannot read checkpoint " + (dir / "folder").string(), 0),
            0u)
      << folder.error().message;
}

}  // namespace
}  // namespace dla::grow
