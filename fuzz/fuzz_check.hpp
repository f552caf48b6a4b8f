// Helpers shared by the fuzz targets: a failed property stops the run with a
// message (libFuzzer then saves the input as a crash artifact), and inputs are
// cut into pieces of sizes derived from the input itself, so that a finding
// replays exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// Stops the process when a property does not hold.
inline void require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// Piece sizes for streaming the input: from a small generator seeded with the
// input's length and first bytes, between 1 and `largest` bytes each.
inline std::vector<std::string_view> pieces(std::string_view data, std::size_t largest) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ data.size();
  for (std::size_t i = 0; i < data.size() && i < 8; ++i)
    state = state * 1099511628211ull ^ static_cast<unsigned char>(data[i]);
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < data.size()) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::size_t size = 1 + static_cast<std::size_t>(state % largest);
    out.push_back(data.substr(at, size));
    at += size;
  }
  return out;
}

// The input cut at NUL bytes: an argument vector, argv[0] first. An empty
// input is an empty vector (no program name at all).
inline std::vector<std::string> split_args(std::string_view data) {
  std::vector<std::string> args;
  if (data.empty()) return args;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = data.find('\0', start);
    if (nul == std::string_view::npos) {
      args.emplace_back(data.substr(start));
      return args;
    }
    args.emplace_back(data.substr(start, nul - start));
    start = nul + 1;
  }
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
inline bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += more + 1;
  }
  return true;
}

}  // namespace fuzzcheck
