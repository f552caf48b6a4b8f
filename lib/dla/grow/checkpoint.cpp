// The checkpoint file: its encoding, its checked decoding and the file itself.
#include "dla/grow/checkpoint.hpp"

#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dla/file/file.hpp"

namespace dla::grow {
namespace {

constexpr std::string_view kKind = "DLAGROWC";
// Kind, version and length: what is read before the checksum is checked.
constexpr std::size_t kHeaderSize = 8 + 4 + 8;

void put_u8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_u64(std::string& out, std::uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_i32(std::string& out, std::int32_t v) {
  put_u32(out, static_cast<std::uint32_t>(v));
}
void put_f32(std::string& out, float v) {
  put_u32(out, std::bit_cast<std::uint32_t>(v));
}

std::uint32_t crc_of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large files in pieces.
  while (!bytes.empty()) {
    const std::size_t n = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// Reads fields in order; any read past the end marks the reader failed.
struct reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool failed = false;

  bool take(std::size_t n) {
    if (failed || bytes.size() - at < n) {
      failed = true;
      return false;
    }
    at += n;
    return true;
  }
  std::uint64_t uint(int width) {
    const std::size_t start = at;
    if (!take(static_cast<std::size_t>(width))) return 0;
    std::uint64_t v = 0;
    for (int k = 0; k < width; ++k) {
      v |= std::uint64_t{static_cast<unsigned char>(bytes[start + k])} << (8 * k);
    }
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(uint(1)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(uint(4)); }
  std::uint64_t u64() { return uint(8); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }
};

dla::unexpected<dla::error> refuse(std::string why) {
  return dla::unexpected(dla::error(std::move(why)));
}

}  // namespace

std::string encode_checkpoint(const checkpoint& c) {
  const auto dim = static_cast<std::size_t>(space::row(c.params.kind).dim);
  const bool jumps = c.params.walk == dla::run::walk_rule::jumps;
  std::string out(kKind);
  put_u32(out, jumps ? checkpoint_walk_format_version : checkpoint_format_version);
  put_u64(out, 0);  // the length, filled in below
  put_u32(out, static_cast<std::uint32_t>(dim));
  put_u64(out, c.params.seed);
  put_u64(out, c.params.particles);
  put_f32(out, c.params.stick);
  put_u8(out, static_cast<std::uint8_t>(c.params.release));
  if (jumps) put_u8(out, static_cast<std::uint8_t>(c.params.walk));
  put_u32(out, static_cast<std::uint32_t>(c.toolkit_version.size()));
  out += c.toolkit_version;
  for (std::uint64_t word : c.rng) put_u64(out, word);
  for (float r : {c.radii.add_ratio, c.radii.add_radius, c.radii.kill_ratio, c.radii.kill_radius,
                  c.radii.cluster_radius}) {
    put_f32(out, r);
  }
  put_u8(out, c.running ? 1 : 0);
  put_u8(out, c.walker ? 1 : 0);
  for (std::size_t k = 0; k < dim; ++k) put_i32(out, c.walker ? (*c.walker)[k] : 0);
  put_u64(out, c.particles.size());
  for (const cell& p : c.particles) {
    for (std::size_t k = 0; k < dim; ++k) put_i32(out, p[k]);
  }
  put_u64(out, c.updates);
  put_u64(out, std::bit_cast<std::uint64_t>(c.elapsed_seconds));
  const std::uint64_t length = out.size() + 4;
  for (int k = 0; k < 8; ++k) out[12 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
  put_u32(out, crc_of(out));
  return out;
}

dla::expected<checkpoint> decode_checkpoint(std::string_view bytes) {
  if (bytes.size() < kKind.size() || bytes.substr(0, kKind.size()) != kKind) {
    return refuse("not a dla grow checkpoint");
  }
  reader in{bytes, kKind.size()};
  const std::uint32_t version = in.u32();
  if (in.failed) return refuse("truncated: " + std::to_string(bytes.size()) + " bytes");
  if (version != checkpoint_format_version && version != checkpoint_walk_format_version) {
    return refuse("format version " + std::to_string(version) +
                  " (this program reads versions 1 and 2)");
  }
  const std::uint64_t length = in.u64();
  if (in.failed || length < kHeaderSize + 4 || bytes.size() < length) {
    return refuse("truncated: " + std::to_string(bytes.size()) + " of " +
                  (in.failed ? std::string("its") : std::to_string(length)) + " bytes");
  }
  if (bytes.size() > length) {
    return refuse("damaged: " + std::to_string(bytes.size() - length) + " bytes after its end");
  }
  reader tail{bytes, static_cast<std::size_t>(length - 4)};
  if (tail.u32() != crc_of(bytes.substr(0, static_cast<std::size_t>(length - 4)))) {
    return refuse("damaged: the checksum does not match");
  }

  // The checksum holds: a field out of range now means a writer's fault, and
  // is refused all the same.
  checkpoint c;
  in.bytes = bytes.substr(0, static_cast<std::size_t>(length - 4));
  const std::uint32_t dim = in.u32();
  const auto kind = dim <= 16 ? space::lattice_of_dim(static_cast<int>(dim)) : std::nullopt;
  if (!kind) return refuse("dimension " + std::to_string(dim) + " out of range");
  c.params.kind = *kind;
  c.params.seed = in.u64();
  c.params.particles = in.u64();
  c.params.stick = in.f32();
  const std::uint8_t release = in.u8();
  if (release > 1) return refuse("release rule " + std::to_string(release) + " out of range");
  c.params.release = static_cast<dla::run::release_rule>(release);
  if (version == checkpoint_walk_format_version) {
    const std::uint8_t walk = in.u8();
    // Version 2 exists for the jump walk; a unit-step run writes version 1.
    if (walk != 1) return refuse("walk " + std::to_string(walk) + " out of range");
    c.params.walk = dla::run::walk_rule::jumps;
  }
  const std::uint32_t version_size = in.u32();
  if (in.take(version_size)) {
    c.toolkit_version = std::string(bytes.substr(in.at - version_size, version_size));
  }
  for (std::uint64_t& word : c.rng) word = in.u64();
  c.radii.add_ratio = in.f32();
  c.radii.add_radius = in.f32();
  c.radii.kill_ratio = in.f32();
  c.radii.kill_radius = in.f32();
  c.radii.cluster_radius = in.f32();
  const std::uint8_t running = in.u8();
  const std::uint8_t walker = in.u8();
  if (running > 1 || walker > 1) return refuse("a flag out of range");
  c.running = running == 1;
  cell w{};
  for (std::uint32_t k = 0; k < dim; ++k) w[k] = in.i32();
  if (walker == 1) c.walker = w;
  const std::uint64_t count = in.u64();
  // The particles and the two counters that follow them must fill the rest.
  const std::uint64_t rest = in.bytes.size() - (in.failed ? in.bytes.size() : in.at);
  if (in.failed || rest < 16 || (rest - 16) / (4 * dim) != count || (rest - 16) % (4 * dim) != 0) {
    return refuse("the particle count does not match the file's length");
  }
  c.particles.resize(static_cast<std::size_t>(count));
  for (cell& p : c.particles) {
    for (std::uint32_t k = 0; k < dim; ++k) p[k] = in.i32();
  }
  c.updates = in.u64();
  c.elapsed_seconds = std::bit_cast<double>(in.u64());
  if (in.failed || in.at != in.bytes.size()) return refuse("fields do not fill the file");
  if (!std::isfinite(c.elapsed_seconds) || c.elapsed_seconds < 0) {
    return refuse("the elapsed time is not a number of seconds of at least 0");
  }
  return c;
}

dla::expected<void> write_checkpoint(const std::filesystem::path& path, const checkpoint& c) {
  return dla::file::write_whole_file(path, encode_checkpoint(c));
}

dla::expected<checkpoint> read_checkpoint(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int code = errno;
    return dla::unexpected(
        dla::error("cannot read checkpoint " + path.string() + ": " + std::strerror(code), code));
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) {
    return dla::unexpected(dla::error("cannot read checkpoint " + path.string()));
  }
  auto decoded = decode_checkpoint(bytes.view());
  if (!decoded) {
    return dla::unexpected(
        dla::error("checkpoint " + path.string() + " refused: " + decoded.error().message));
  }
  return decoded;
}

}  // namespace dla::grow
