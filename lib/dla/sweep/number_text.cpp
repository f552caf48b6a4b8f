// Number text for sweep files through std::to_chars / std::from_chars, which
// are locale-free and exact (shortest round trip).
#include "dla/sweep/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "dla/text/numbers.hpp"

namespace dla::sweep {

std::string render_double(double value) {
  std::array<char, 64> buffer{};
  const double magnitude = std::fabs(value);
  const bool fixed = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e16);
  // Fixed notation of a number below 1e16 and at least 1e-6 takes at most
  // 17 significant digits plus 6 leading zeros, well inside the buffer.
  auto [end, ec] = fixed ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed)
                         : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)ec;
  return std::string(buffer.data(), end);
}

std::string render_u64(std::uint64_t value) {
  return std::string(text::render_u64(value).view());
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_double(std::string_view text) {
  if (text.empty() || text.front() == '+' || text.front() == '-') {
    // from_chars takes no '+'; a '-' is never a valid value here, and refusing
    // it in the text keeps "-0" out.
    return std::nullopt;
  }
  double value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace dla::sweep
