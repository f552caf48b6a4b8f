// The little-endian fields both checkpoints are made of (the lattice run's
// and the off-lattice run's), their reader, and the frame every checkpoint
// has: an 8-byte kind, a u32 format version, a u64 length of the whole file
// and, last, the CRC-32 (zlib's crc32) of every byte before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dla/error/expected.hpp"

namespace dla::grow::record {

// Kind, version and length: what is read before the checksum is checked.
inline constexpr std::size_t header_size = 8 + 4 + 8;

void put_u8(std::string& out, std::uint8_t v);
void put_u32(std::string& out, std::uint32_t v);
void put_u64(std::string& out, std::uint64_t v);
void put_i32(std::string& out, std::int32_t v);
void put_f32(std::string& out, float v);
// A u32 byte count, then the bytes.
void put_text(std::string& out, std::string_view text);

// The record begun with `kind` and `version` (its length written as 0):
// fills in the length and appends the checksum.
std::string begin(std::string_view kind, std::uint32_t version);
void finish(std::string& out);

std::uint32_t crc_of(std::string_view bytes);

// Reads fields in order; any read past the end marks the reader failed (and
// reads as 0).
struct reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool failed = false;

  bool take(std::size_t n);
  std::uint64_t uint(std::size_t width);
  std::uint8_t u8() { return static_cast<std::uint8_t>(uint(1)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(uint(4)); }
  std::uint64_t u64() { return uint(8); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32();
  std::string text();
};

// The bytes before the checksum of a record whose length field reads
// `length`, or why they cannot be trusted: "truncated: N of L bytes",
// "damaged: N bytes after its end", "damaged: the checksum does not match".
dla::expected<std::string_view> checked_body(std::string_view bytes, std::uint64_t length);

}  // namespace dla::grow::record
