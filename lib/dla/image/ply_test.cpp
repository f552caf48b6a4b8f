// PLY point clouds read back: the standard header, then every particle in
// join order with its site, its order and its colour.
#include "dla/image/ply.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dla/image/colour.hpp"

namespace {

namespace fs = std::filesystem;
using dla::image::point;

// Filled field by field, not copied from the file in one piece: alignment usually pads this struct
// to 20 bytes, while a vertex in the file takes 19.
struct vertex {
  float x, y, z;
  std::uint32_t order;
  std::uint8_t r, g, b;
};

// A reader of exactly the layout written: little-endian float x y z, uint
// order, uchar red green blue. Checks the header line by line.
std::vector<vertex> read_ply(const std::string& bytes, std::size_t expect_count) {
  // The header is spelled out again, not taken from the encoder, so any change to the written text
  // fails here.
  const std::string header =
      "ply\nformat binary_little_endian 1.0\n"
      "comment diffusion-limited aggregate, vertices in join order\n"
      "element vertex " +
      std::to_string(expect_count) +
      "\nproperty float x\nproperty float y\nproperty float z\nproperty uint order\n"
      "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
  // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  // Reading therefore goes on after a mismatch.
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(bytes.size(), header.size() + expect_count * 19);
  std::vector<vertex> out;
  // Builds the value from the highest byte down. The cast to uint8 stops a negative char from
  // smearing its sign over the upper bits. Bytes 00 00 80 3f give 0x3f800000, which is 1.0f.
  auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  // Stops at the last complete vertex, so a file of the wrong length is never read past its end.
  for (std::size_t at = header.size(); at + 19 <= bytes.size(); at += 19) {
    vertex v{};
    std::uint32_t bits[3] = {le32(at), le32(at + 4), le32(at + 8)};
    std::memcpy(&v.x, &bits[0], 4);
    std::memcpy(&v.y, &bits[1], 4);
    std::memcpy(&v.z, &bits[2], 4);
    v.order = le32(at + 12);
    v.r = static_cast<std::uint8_t>(bytes[at + 16]);
    v.g = static_cast<std::uint8_t>(bytes[at + 17]);
    v.b = static_cast<std::uint8_t>(bytes[at + 18]);
    out.push_back(v);
  }
  return out;
}

TEST(Ply, EveryParticleComesBackWithItsOrderAndColour) {
  // The last site here lies at plus and minus 2^24, the limit up to which a float holds every
  // integer.
  std::vector<point> ps{{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {1, -1, 1}, {-16777216, 16777216, 7}};
  // Brings the total to 305, more than the 256 colours, so some neighbouring orders share an
  // entry.
  for (int i = 0; i < 300; ++i) ps.push_back({2 + i, -1, 1});
  struct Case {
    int dimension;
    bool keeps_z;
  };
  // Both runs use the same sites, some with nonzero z, so the planar run shows that z is dropped
  // by kind and not by chance.
  for (const Case c : {Case{3, true}, Case{2, false}}) {
    SCOPED_TRACE(c.dimension);
    // mkdtemp replaces the X's in place, so it needs a writable string, and tmpl then holds the
    // real folder name.
    std::string tmpl = (fs::temp_directory_path() / "dla-ply-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path path = fs::path(tmpl) / "cloud.ply";
    auto written = dla::image::write_ply(path, ps, *dla::space::lattice_of_dim(c.dimension));
    ASSERT_TRUE(written) << written.error().message;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The bytes are already in memory, so the folder goes before the assertion below can end the
    // test early.
    fs::remove_all(tmpl);

    auto vs = read_ply(bytes, ps.size());
    // Must be an ASSERT: the loop indexes vs by the size of ps.
    ASSERT_EQ(vs.size(), ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i) {
      EXPECT_EQ(vs[i].x, static_cast<float>(ps[i].x)) << i;
      EXPECT_EQ(vs[i].y, static_cast<float>(ps[i].y)) << i;
      // Exact comparison works because the expected value goes through the same conversion to
      // float as the written one.
      EXPECT_EQ(vs[i].z, c.keeps_z ? static_cast<float>(ps[i].z) : 0.0f) << i;
      EXPECT_EQ(vs[i].order, i);
      const auto col = dla::image::order_colour(i, ps.size());
      EXPECT_EQ((dla::image::rgb{vs[i].r, vs[i].g, vs[i].b}), col) << i;
    }
    // The loop compares with order_colour, the function the encoder itself uses; these fixed
    // colours check both ends independently of it.
    EXPECT_EQ((dla::image::rgb{vs[0].r, vs[0].g, vs[0].b}), (dla::image::rgb{0x44, 0x01, 0x54}));
    EXPECT_EQ((dla::image::rgb{vs.back().r, vs.back().g, vs.back().b}),
              (dla::image::rgb{0xfd, 0xe7, 0x25}));
  }
}

TEST(Ply, EmptyCloudsAreValid) {
  // The kind argument selects the lattice overload, with {} as an empty span. read_ply then checks
  // that a full header still announces 0 vertices.
  auto none = dla::image::encode_ply({}, dla::space::kind::cubic);
  ASSERT_TRUE(none);
  EXPECT_TRUE(read_ply(*none, 0).empty());
}

// Real centres are written as the nearest floats, in the layout of the
// lattice's clouds: integer centres give the very bytes of the same sites.
TEST(Ply, RealCentresAreTheCloudOfTheSameSites) {
  const std::vector<point> sites = {{0, 0, 0}, {1, 0, 0}, {-3, 7, 2}};
  const std::vector<std::array<double, 3>> centres = {{0, 0, 0}, {1, 0, 0}, {-3, 7, 2}};
  // The cubic kind keeps z, which the third site needs to match its centre's 2.
  const auto a = dla::image::encode_ply(sites, dla::space::kind::cubic);
  const auto b = dla::image::encode_ply(std::span<const std::array<double, 3>>(centres));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // 0.1 has no exact binary form, so this centre exercises the rounding from double to float that
  // whole numbers skip.
  const std::vector<std::array<double, 3>> off = {{0.1, -0.5, 0.0}};
  const auto c = dla::image::encode_ply(std::span<const std::array<double, 3>>(off));
  ASSERT_TRUE(c);
  float x = 0;
  std::memcpy(&x, c->data() + c->size() - 19, 4);  // the first vertex's x
  EXPECT_EQ(x, 0.1f);
}

}  // namespace
