// Base64 (RFC 4648, the standard alphabet, '=' padding, no line breaks): how
// the viewer page carries its particles' binary coordinates as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dla::view {

// `bytes` as base64 text, appended to `out`.
void append_base64(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace dla::view
