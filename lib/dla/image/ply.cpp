// Binary PLY writing; bytes are laid out little-endian explicitly, whatever
// the host's order.
#include "dla/image/ply.hpp"

#include <bit>
#include <cstdint>
#include <limits>

#include "dla/file/file.hpp"
#include "dla/image/colour.hpp"

namespace dla::image {
namespace {

// x, y, z as float, order as uint32, three colour bytes.
constexpr std::size_t kVertexBytes = 3 * 4 + 4 + 3;

// Writes the lowest byte first and returns the position after the four bytes, so calls can be
// chained. 1000 is 0x3e8 and becomes e8 03 00 00.
char* put_u32(char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *out++ = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// Converts the value to float first and then takes its bits: 1 becomes 1.0f, 0x3f800000, written
// as 00 00 80 3f. Beyond 2^24 neighbouring integers can share a float: 16777217 is stored as
// 16777216.
char* put_float(char* out, std::int32_t coordinate) {
  return put_u32(out, std::bit_cast<std::uint32_t>(static_cast<float>(coordinate)));
}

}  // namespace

dla::expected<std::string> encode_ply(std::span<const point> particles, int dimension) {
  if (dimension != 2 && dimension != 3)
    return dla::unexpected(dla::error("cannot write a " + std::to_string(dimension) +
                                      "-dimensional lattice as a point cloud: only 2 and 3"));
  // Keeps the narrowing of i to 32 bits below from wrapping and giving two vertices the same
  // order.
  if (particles.size() > std::numeric_limits<std::uint32_t>::max())
    return dla::unexpected(dla::error("cannot number more than 4294967295 particles in PLY"));

  std::string out =
      "ply\n"
      "format binary_little_endian 1.0\n"
      "comment diffusion-limited aggregate, vertices in join order\n"
      "element vertex " +
      std::to_string(particles.size()) +
      "\n"
      "property float x\n"
      "property float y\n"
      "property float z\n"
      "property uint order\n"
      "property uchar red\n"
      "property uchar green\n"
      "property uchar blue\n"
      "end_header\n";
  const std::size_t header = out.size();
  // The full size is set before the pointer is taken, because a later resize could move the
  // buffer. Two particles add 38 bytes, and the loop has to write exactly 19 for each.
  out.resize(header + particles.size() * kVertexBytes);
  char* p = out.data() + header;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const point& q = particles[i];
    p = put_float(p, q.x);
    p = put_float(p, q.y);
    p = put_float(p, dimension == 3 ? q.z : 0);
    p = put_u32(p, static_cast<std::uint32_t>(i));
    const rgb c = order_colour(i, particles.size());
    *p++ = static_cast<char>(c.r);
    *p++ = static_cast<char>(c.g);
    *p++ = static_cast<char>(c.b);
  }
  return out;
}

dla::expected<void> write_ply(const std::filesystem::path& path, std::span<const point> particles,
                              int dimension) {
  // Encoding comes first, so a refused cloud never touches the path.
  auto bytes = encode_ply(particles, dimension);
  if (!bytes) return dla::unexpected(std::move(bytes).error());
  return dla::file::write_whole_file(path, *bytes);
}

}  // namespace dla::image
