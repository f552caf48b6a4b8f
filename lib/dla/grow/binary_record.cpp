// The checkpoints' fields and frame (see binary_record.hpp).
#include "dla/grow/binary_record.hpp"

#include <zlib.h>

#include <bit>

namespace dla::grow::record {

void put_u8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}
void put_u32(std::string& out, std::uint32_t v) {
  // The low byte goes first whatever the host's own order: 0x0badf00d is stored as 0d f0 ad 0b.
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
void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

std::string begin(std::string_view kind, std::uint32_t version) {
  // The kind is copied without padding and must be 8 bytes long, because finish writes the length
  // at offset 12, after the kind and the 4-byte version.
  std::string out(kind);
  put_u32(out, version);
  put_u64(out, 0);  // the length, filled in by finish
  return out;
}

void finish(std::string& out) {
  // The 4 counts the checksum still to be appended: a record with no fields has 20 bytes here and
  // states 24. The length goes in before crc_of runs, since the checksum covers it.
  const std::uint64_t length = out.size() + 4;
  for (int k = 0; k < 8; ++k) out[12 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
  put_u32(out, crc_of(out));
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

bool reader::take(std::size_t n) {
  // While at stays within bytes the subtraction cannot wrap, as at + n could for a huge n. A
  // failure sticks, so a caller may read several fields and check failed once.
  if (failed || bytes.size() - at < n) {
    failed = true;
    return false;
  }
  at += n;
  return true;
}

std::uint64_t reader::uint(std::size_t width) {
  const std::size_t start = at;
  if (!take(width)) return 0;
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < width; ++k) {
    v |= std::uint64_t{static_cast<unsigned char>(bytes[start + k])} << (8 * k);
  }
  return v;
}

float reader::f32() {
  return std::bit_cast<float>(u32());
}

std::string reader::text() {
  const std::uint32_t n = u32();
  const std::size_t start = at;
  if (!take(n)) return {};
  return std::string(bytes.substr(start, n));
}

dla::expected<std::string_view> checked_body(std::string_view bytes, std::uint64_t length) {
  // The smallest record is 24 bytes, header and checksum; a shorter length would make length - 4
  // below wrap or cut into the header. The 0 that begin writes is refused here too.
  if (length < header_size + 4 || bytes.size() < length) {
    return dla::unexpected(dla::error("truncated: " + std::to_string(bytes.size()) + " of " +
                                      std::to_string(length) + " bytes"));
  }
  if (bytes.size() > length) {
    return dla::unexpected(
        dla::error("damaged: " + std::to_string(bytes.size() - length) + " bytes after its end"));
  }
  const std::string_view body = bytes.substr(0, static_cast<std::size_t>(length - 4));
  reader tail{bytes, body.size()};
  if (tail.u32() != crc_of(body)) {
    return dla::unexpected(dla::error("damaged: the checksum does not match"));
  }
  return body;
}

}  // namespace dla::grow::record
