// Binary PLY writing; bytes are laid out little-endian explicitly, whatever
// the host's order.
#include "dla/image/ply.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "dla/file/file.hpp"
#include "dla/image/colour.hpp"

namespace dla::image {
namespace {

// x, y, z as float, order as uint32, three colour bytes.
constexpr std::size_t kVertexBytes = 3 * 4 + 4 + 3;

// Returns the position after the four bytes, so calls chain. Shifting the value, not copying its
// memory, fixes the order: 0x01020304 becomes 04 03 02 01.
char* put_u32(char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) *out++ = static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

}  // namespace

namespace {

// The cloud of `n` vertices, vertex i at xyz(i) (three floats).
template <typename Xyz>
dla::expected<std::string> encode_cloud(std::size_t n, Xyz xyz) {
  // The order property is a uint32, so this bound is what makes the cast of i in the loop
  // lossless.
  if (n > std::numeric_limits<std::uint32_t>::max())
    return dla::unexpected(dla::error("cannot number more than 4294967295 particles in PLY"));
  std::string out =
      "ply\n"
      "format binary_little_endian 1.0\n"
      "comment diffusion-limited aggregate, vertices in join order\n"
      "element vertex " +
      std::to_string(n) +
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
  // Sized once for the whole body, so nothing reallocates while p points into the string. With n =
  // 0 the file ends at the header.
  out.resize(header + n * kVertexBytes);
  char* p = out.data() + header;
  for (std::size_t i = 0; i < n; ++i) {
    // bit_cast hands over the float's bit pattern unchanged; a plain conversion to an integer
    // would drop the fraction.
    for (const float c : xyz(i)) p = put_u32(p, std::bit_cast<std::uint32_t>(c));
    // The index itself is the join order, so the particles must arrive in that order for both this
    // number and the colour to be right.
    p = put_u32(p, static_cast<std::uint32_t>(i));
    const rgb c = order_colour(i, n);
    *p++ = static_cast<char>(c.r);
    *p++ = static_cast<char>(c.g);
    *p++ = static_cast<char>(c.b);
  }
  return out;
}

}  // namespace

dla::expected<std::string> encode_ply(std::span<const point> particles, space::kind kind) {
  // A kind that lies in the plane is written at z = 0.
  const bool has_z = space::row(kind).solid;
  // The lambda holds references to the locals here, which is enough because encode_cloud calls it
  // only before returning.
  return encode_cloud(particles.size(), [&](std::size_t i) {
    const point& q = particles[i];
    return std::array<float, 3>{static_cast<float>(q.x), static_cast<float>(q.y),
                                static_cast<float>(has_z ? q.z : 0)};
  });
}

// No kind is taken, so the third coordinate is written as given: centres in the plane must bring
// their own z = 0.
dla::expected<std::string> encode_ply(std::span<const std::array<double, 3>> centres) {
  return encode_cloud(centres.size(), [&](std::size_t i) {
    const auto& q = centres[i];
    return std::array<float, 3>{static_cast<float>(q[0]), static_cast<float>(q[1]),
                                static_cast<float>(q[2])};
  });
}

// The whole file is encoded in memory before the path is touched, so a refused cloud leaves an
// existing file as it was. Memory grows by 19 bytes per particle, about 19 MB for a million.
dla::expected<void> write_ply(const std::filesystem::path& path,
                              std::span<const std::array<double, 3>> centres) {
  auto bytes = encode_ply(centres);
  if (!bytes) return dla::unexpected(std::move(bytes).error());
  return dla::file::write_whole_file(path, *bytes);
}

// Differs from the overload above only in its encoder: `kind` decides there whether z is kept or
// flattened to 0.
dla::expected<void> write_ply(const std::filesystem::path& path, std::span<const point> particles,
                              space::kind kind) {
  auto bytes = encode_ply(particles, kind);
  if (!bytes) return dla::unexpected(std::move(bytes).error());
  return dla::file::write_whole_file(path, *bytes);
}

}  // namespace dla::image
