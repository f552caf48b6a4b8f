// Records of a run's result files: lengths and zlib's CRC-32, rendered into
// and read back from run.json's "files" member.
#include "dla/file/run_record.hpp"

#include <zlib.h>

#include <charconv>
#include <cstdio>

#include "dla/file/input_file.hpp"
#include "dla/file/os_error.hpp"

namespace dla::file {
namespace {

// Stops at text.size() at the latest, which keeps `at` a valid start for the substr in take.
void skip_space(std::string_view text, std::size_t& at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r'))
    ++at;
}

// On a mismatch `at` has moved past white space only, so the caller can try another word at the
// same place, as parse_records does with "}" and then ",".
bool take(std::string_view text, std::size_t& at, std::string_view word) {
  skip_space(text, at);
  if (text.substr(at, word.size()) != word) return false;
  at += word.size();
  return true;
}

// A JSON string without escapes (file names of a run hold none).
std::optional<std::string> take_string(std::string_view text, std::size_t& at) {
  skip_space(text, at);
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  const std::size_t end = text.find('"', at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  std::string s(text.substr(at + 1, end - at - 1));
  // The search above stops at an escaped quote too, but the backslash before it then lands in `s`,
  // so such a name is refused and not returned cut short.
  if (s.find('\\') != std::string::npos) return std::nullopt;
  at = end + 1;
  return s;
}

// from_chars skips no white space, hence the skip first. A number too large for T is refused, not
// wrapped, and `at` then stays at its first digit.
template <typename T>
bool take_number(std::string_view text, std::size_t& at, T& value, int base = 10) {
  skip_space(text, at);
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value, base);
  if (ec != std::errc()) return false;
  at = static_cast<std::size_t>(end - text.data());
  return true;
}

}  // namespace

dla::expected<file_record> record_of(const std::filesystem::path& path) {
  const auto cannot_read = [&](int code) {
    return dla::unexpected(
        dla::error("cannot read " + path.string() + ": " + OsError{code}.text(), code));
  };
  auto file = input_file::open(path);
  if (!file) return cannot_read(file.error().os_code);
  file_record r;
  r.name = path.filename().string();
  // Called with Z_NULL, crc32 returns the starting value of the checksum.
  uLong crc = crc32(0L, Z_NULL, 0);
  auto read = file->feed([&](std::string_view piece) {
    // The running value goes back in with each piece, so the result does not depend on where the
    // reads split the file. A piece is at most 64 KiB, so its size fits uInt.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    r.bytes += piece.size();
    return true;
  });
  if (!read) return cannot_read(read.error().os_code);
  r.crc32 = static_cast<std::uint32_t>(crc);
  return r;
}

// Gives one member, not a whole JSON document. Names are written unescaped, so they must hold no
// quote or backslash if parse_records is to read them back.
std::string render_records(std::span<const file_record> files) {
  std::string out = "\"files\": {";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Eight hex digits and the closing NUL; the padding keeps leading zeros, so 0x1f becomes
    // "0000001f".
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", files[i].crc32);
    // The comma goes before every entry but the first, because parse_records refuses one after the
    // last.
    out += i == 0 ? "\n" : ",\n";
    out += "    \"" + files[i].name + "\": {\"bytes\": " + std::to_string(files[i].bytes) +
           ", \"crc32\": \"" + crc + "\"}";
  }
  out += "\n  }";
  return out;
}

// Reads from the first "files" key and ignores what surrounds the member. An empty object gives an
// empty list, while malformed text gives nullopt; check_recorded treats the two differently.
std::optional<std::vector<file_record>> parse_records(std::string_view text) {
  const std::size_t key = text.find("\"files\"");
  if (key == std::string_view::npos) return std::nullopt;
  std::size_t at = key + 7;
  std::vector<file_record> files;
  if (!take(text, at, ":") || !take(text, at, "{")) return std::nullopt;
  if (take(text, at, "}")) return files;
  for (;;) {
    file_record r;
    auto name = take_string(text, at);
    if (!name) return std::nullopt;
    r.name = std::move(*name);
    std::string crc;
    // The tests run left to right, each moving `at` past its token, so "bytes" must come before
    // "crc32" and an additional member makes the whole parse fail.
    if (!take(text, at, ":") || !take(text, at, "{") || !take(text, at, "\"bytes\"") ||
        !take(text, at, ":") || !take_number(text, at, r.bytes) || !take(text, at, ",") ||
        !take(text, at, "\"crc32\"") || !take(text, at, ":") || !take(text, at, "\"") ||
        !take_number(text, at, r.crc32, 16) || !take(text, at, "\"") || !take(text, at, "}"))
      return std::nullopt;
    files.push_back(std::move(r));
    if (take(text, at, "}")) return files;
    if (!take(text, at, ",")) return std::nullopt;
  }
}

dla::expected<recorded> check_recorded(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  const std::filesystem::path record_path = folder / run_record_name;
  std::string text;
  {
    auto file = input_file::open(record_path);
    // Any failure to open the record, not just a missing file, counts as having no record.
    if (!file) return recorded::no_record;
    // A read that fails leaves what came before it, which the parse judges.
    (void)file->feed([&](std::string_view piece) {
      text += piece;
      return true;
    });
  }
  const auto files = parse_records(text);
  if (!files) return recorded::no_record;
  const std::string name = path.filename().string();
  // The record cannot list its own CRC, since writing it in would change it; that its "files"
  // member parses is enough.
  if (name == run_record_name) return recorded::matches;
  for (const file_record& r : *files) {
    if (r.name != name) continue;
    auto now = record_of(path);
    if (!now) return dla::unexpected(std::move(now).error());
    // Length and CRC must both agree. The first entry with the name decides, and later ones are
    // not looked at.
    if (now->bytes == r.bytes && now->crc32 == r.crc32) return recorded::matches;
    return dla::unexpected(dla::error(path.string() + " is not the file its run recorded in " +
                                      record_path.string() + " (changed or left by another run)"));
  }
  return dla::unexpected(dla::error(path.string() + " is not among the files its run recorded in " +
                                    record_path.string() + " (left by another run)"));
}

}  // namespace dla::file
