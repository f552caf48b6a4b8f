// The encoding against RFC 4648's test vectors, and every byte value through
// a plain decoder.
#include "dla/view/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dla/view/test_base64.hpp"

namespace dla::view {
namespace {

// Checks the encoder against known pairs and by a round trip through a separate decoder; this
// helper views the text's chars as bytes and encodes them into an empty string.
std::string encode(std::string_view text) {
  std::string out;
  append_base64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, out);
  return out;
}

TEST(Base64, EncodesTheRfcVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : cases) EXPECT_EQ(encode(plain), coded) << plain;
}

TEST(Base64, EveryByteValueDecodesBack) {
  std::vector<std::uint8_t> bytes;
  // 256 values are 85 full groups and one byte over, so the padded ending is decoded too.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(255 - i));
  // Text already in the output must survive, since the encoder appends.
  std::string coded = "prefix:";
  append_base64(bytes, coded);
  ASSERT_EQ(coded.substr(0, 7), "prefix:");
  coded.erase(0, 7);
  const std::vector<std::uint8_t> back = testing::decode_base64(coded);
  EXPECT_EQ(back, bytes);
  // (256 + 2) / 3 * 4 = 344 characters.
  EXPECT_EQ(coded.size(), (bytes.size() + 2) / 3 * 4);
}

}  // namespace
}  // namespace dla::view
