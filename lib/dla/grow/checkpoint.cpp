// The checkpoint file: its encoding, its checked decoding and the file itself.
#include "dla/grow/checkpoint.hpp"

#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include "dla/file/file.hpp"
#include "dla/file/input_file.hpp"
#include "dla/file/os_error.hpp"
#include "dla/grow/binary_record.hpp"

namespace dla::grow {
namespace {

constexpr std::string_view kKind = "DLAGROWC";

using namespace record;  // the fields, their reader and the frame

dla::unexpected<dla::error> refuse(std::string why) {
  return dla::unexpected(dla::error(std::move(why)));
}

}  // namespace

std::string encode_checkpoint(const checkpoint& c) {
  const auto dim = static_cast<std::size_t>(space::row(c.params.kind).dim);
  const bool jumps = c.params.walk == dla::run::walk_rule::jumps;
  // The walk rule alone picks the version, and the same test decides below whether the walk byte
  // is written; the two must agree, or a reader would take that byte for the start of the text
  // count.
  std::string out =
      record::begin(kKind, jumps ? checkpoint_walk_format_version : checkpoint_format_version);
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
  // Zeros stand in for a missing walker so that the field has the same width either way: 8 bytes
  // for dim 2.
  for (std::size_t k = 0; k < dim; ++k) put_i32(out, c.walker ? (*c.walker)[k] : 0);
  put_u64(out, c.particles.size());
  for (const cell& p : c.particles) {
    for (std::size_t k = 0; k < dim; ++k) put_i32(out, p[k]);
  }
  put_u64(out, c.updates);
  put_u64(out, std::bit_cast<std::uint64_t>(c.elapsed_seconds));
  record::finish(out);
  return out;
}

dla::expected<checkpoint> decode_checkpoint(std::string_view bytes) {
  if (bytes.size() < kKind.size() || bytes.substr(0, kKind.size()) != kKind) {
    return refuse("not a dla grow checkpoint");
  }
  reader in{bytes, kKind.size()};
  const std::uint32_t version = in.u32();
  if (in.failed) return refuse("truncated: " + std::to_string(bytes.size()) + " bytes");
  // The version is judged before the length and checksum, so a file of a later format is reported
  // as such and not as damaged.
  if (version != checkpoint_format_version && version != checkpoint_walk_format_version) {
    return refuse("format version " + std::to_string(version) +
                  " (this program reads versions 1 and 2)");
  }
  const std::uint64_t length = in.u64();
  if (in.failed) return refuse("truncated: " + std::to_string(bytes.size()) + " of its bytes");
  auto body = checked_body(bytes, length);
  if (!body) return dla::unexpected(std::move(body).error());

  // The checksum holds: a field out of range now means a writer's fault, and
  // is refused all the same.
  checkpoint c;
  // The body is a prefix of bytes, so at keeps its place at 20; the reader now ends before the
  // checksum and cannot take it for a field.
  in.bytes = *body;
  const std::uint32_t dim = in.u32();
  // The bound comes before the cast, as a large u32 could turn negative as an int. The loops below
  // index a cell of three coordinates up to dim, so a lattice of more dimensions would need a
  // wider cell.
  const auto kind = dim <= 16 ? space::lattice_of_dim(static_cast<int>(dim)) : std::nullopt;
  if (!kind) return refuse("dimension " + std::to_string(dim) + " out of range");
  c.params.kind = *kind;
  c.params.seed = in.u64();
  c.params.particles = in.u64();
  c.params.stick = in.f32();
  const std::uint8_t release = in.u8();
  // A failed read gives 0 and passes this test; the reader remembers the failure, and it is
  // refused at the particle count.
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
    // take has already moved past the text, so it starts version_size bytes back. A count beyond
    // the body leaves the text empty and the reader failed.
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
  // The coordinates are read even without a walker, to keep step with the encoder, and then
  // dropped.
  for (std::uint32_t k = 0; k < dim; ++k) w[k] = in.i32();
  if (walker == 1) c.walker = w;
  const std::uint64_t count = in.u64();
  // The particles and the two counters that follow them must fill the rest.
  const std::uint64_t rest = in.bytes.size() - (in.failed ? in.bytes.size() : in.at);
  // Three particles in two dimensions leave 40 bytes: 40 - 16 = 24, and 24 / 8 = 3 with no
  // remainder. Dividing avoids the overflow that count * 4 * dim could have, and rest < 16 is
  // tested first so that the subtraction cannot wrap. The resize below then runs only for a count
  // the file has bytes for.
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
  // A NaN is not below 0, so the sign test alone would let it through.
  if (!std::isfinite(c.elapsed_seconds) || c.elapsed_seconds < 0) {
    return refuse("the elapsed time is not a number of seconds of at least 0");
  }
  return c;
}

dla::expected<void> write_checkpoint(const std::filesystem::path& path, const checkpoint& c) {
  return dla::file::write_whole_file(path, encode_checkpoint(c));
}

dla::expected<checkpoint> read_checkpoint(const std::filesystem::path& path) {
  // The whole file, or the OS error of its open or of a read that failed.
  const auto bytes = dla::file::read_start(path);
  if (!bytes) {
    // The code is passed on in the new error, so a caller can tell a file that could not be read
    // from one that was refused, whose error is given no code.
    const int code = bytes.error().os_code;
    return dla::unexpected(dla::error(
        "cannot read checkpoint " + path.string() + ": " + dla::file::OsError{code}.text(), code));
  }
  auto decoded = decode_checkpoint(*bytes);
  if (!decoded) {
    return dla::unexpected(
        dla::error("checkpoint " + path.string() + " refused: " + decoded.error().message));
  }
  return decoded;
}

}  // namespace dla::grow
