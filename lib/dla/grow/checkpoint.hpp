// The checkpoint of a `dla grow` run: everything needed to continue it exactly
// where it stood (the engine's state, the update count and the time spent),
// with the parameters it was started with and the toolkit version that wrote
// it, as one binary file with a format version and a CRC-32.
//
// Layout, little-endian throughout:
//   "DLAGROWC"                 8 bytes, the file's kind
//   u32 format version         checkpoint_format_version
//   u64 file length            every byte, the checksum included
//   u32 dim, u64 seed, u64 particles, u32 stick (float bits), u8 release
//   u8 walk                    version 2 only: 1 for the jump walk
//   u32 n, n bytes             toolkit version text
//   4 × u64                    random state words s0 … s3
//   5 × u32                    radii (float bits): add ratio, add radius,
//                              kill ratio, kill radius, cluster radius
//   u8 running, u8 walker      walker: 1 when a walker is in flight
//   dim × i32                  the walker's cell (zeros without a walker)
//   u64 count, count × dim × i32   the particles in joining order
//   u64 updates, u64 elapsed seconds (double bits)
//   u32 CRC-32 (zlib's crc32) of every byte before it
// A reader checks kind, version, length and checksum before it reads a field,
// so a damaged, truncated or foreign file is refused whole, never half used.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dla/engine/radius_rule.hpp"
#include "dla/error/expected.hpp"
#include "dla/run/parameters.hpp"

namespace dla::grow {

// A run of unit steps writes version 1, the layout it always had, so that
// its checkpoints stay byte for byte what they were; a jump-walk run writes
// version 2, which adds the walk byte. Both are read.
inline constexpr std::uint32_t checkpoint_format_version = 1;
inline constexpr std::uint32_t checkpoint_walk_format_version = 2;

// A lattice cell as the checkpoint stores it; z = 0 on the square lattice.
using cell = std::array<std::int32_t, 3>;

struct checkpoint {
  dla::run::parameters params;
  std::string toolkit_version;
  std::array<std::uint64_t, 4> rng{};
  engine::Radii radii;
  bool running = true;
  std::optional<cell> walker;
  std::vector<cell> particles;
  std::uint64_t updates = 0;
  double elapsed_seconds = 0;
};

std::string encode_checkpoint(const checkpoint& c);

// The checkpoint in `bytes`, or why it cannot be used: "not a dla grow
// checkpoint", "format version N (this program reads versions 1 and 2)", "truncated:
// N of M bytes", "damaged: the checksum does not match", or a field out of
// range.
dla::expected<checkpoint> decode_checkpoint(std::string_view bytes);

// Written whole or not at all (dla::file): a crash mid-write keeps the
// previous checkpoint.
dla::expected<void> write_checkpoint(const std::filesystem::path& path, const checkpoint& c);

// Reads and decodes `path`; errors name the file.
dla::expected<checkpoint> read_checkpoint(const std::filesystem::path& path);

}  // namespace dla::grow
