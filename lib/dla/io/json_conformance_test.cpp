// The full-data JSON reader against a public JSON conformance suite. Each file
// of the suite is placed as the value of an unknown key in an otherwise valid
// record, where the reader checks it as JSON and skips it: a valid file must
// then be accepted and an invalid one refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "dla/io/history_json.hpp"

namespace dla::io {
namespace {

using lattice::square_point;

namespace fs = std::filesystem;

const fs::path kSuite = DLA_JSON_CONFORMANCE_DIR;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file as the value of an extra key: the last key of a record, or the first.
std::string embedded_last(const std::string& value) {
  return R"([{"frame":0,"cluster_radius":0,"fd":0,"position":{"x":3,"y":4},"extra":)" + value +
         "}]";
}
std::string embedded_first(const std::string& value) {
  return R"([{"extra":)" + value + R"(,"frame":0,"cluster_radius":0,"fd":0,"position":[3,4]}])";
}

// The files whose name starts with `prefix`, by name.
std::map<std::string, std::string> suite_files(const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".json") {
      files.emplace(name, contents(entry.path()));
    }
  }
  return files;
}

// Read whole and in pieces of one byte: both must agree.
std::optional<std::string> failure_of(const std::string& text) {
  const auto whole = parse_full_data_json(text);
  FullDataJsonParser parser;
  for (const char c : text) {
    if (!parser.feed(std::string_view(&c, 1))) {
      break;
    }
  }
  const auto bytewise = parser.finish();
  EXPECT_EQ(whole.index(), bytewise.index());
  if (const auto* error = std::get_if<JsonReadError>(&whole)) {
    if (const auto* other = std::get_if<JsonReadError>(&bytewise)) {
      EXPECT_EQ(error->describe(), other->describe());
    }
    return error->describe();
  }
  EXPECT_EQ(std::get<std::vector<square_point>>(whole), (std::vector<square_point>{{3, 4}}));
  return std::nullopt;
}

class JsonConformance : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kSuite)) {
      GTEST_SKIP() << "JSON conformance files not found at " << kSuite
                   << "; the conformance test was skipped";
    }
  }
};

TEST_F(JsonConformance, AcceptsEveryValidDocument) {
  const auto files = suite_files("y_");
  ASSERT_FALSE(files.empty());
  for (const auto& [name, text] : files) {
    EXPECT_EQ(failure_of(embedded_last(text)), std::nullopt) << name;
    EXPECT_EQ(failure_of(embedded_first(text)), std::nullopt) << name;
  }
}

// An invalid file could in principle turn valid once the record around it
// completes it (an unclosed object closed by the record's brace, say). None
// of this suite's does, in either placement: after the value placed last only
// the record's "}]" follows, after the value placed first a comma and keys,
// and no invalid file ends in a way that either mends.
TEST_F(JsonConformance, RefusesEveryInvalidDocument) {
  const auto files = suite_files("n_");
  ASSERT_FALSE(files.empty());
  for (const auto& [name, text] : files) {
    EXPECT_NE(failure_of(embedded_last(text)), std::nullopt) << name;
    EXPECT_NE(failure_of(embedded_first(text)), std::nullopt) << name;
  }
}

// The suite leaves these to the implementation. Decided here: numbers of any
// size are accepted, except that an exponent beyond 2147483647 is refused;
// the text must be UTF-8 and escapes valid UTF-16, so bytes that are not
// UTF-8 (other encodings, overlong or truncated sequences, encoded
// surrogates), a byte order mark, and unpaired surrogate escapes are refused;
// nesting beyond 127 levels is refused.
const std::map<std::string, bool> kAcceptedByChoice = {
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", true},
    {"i_number_pos_double_huge_exp.json", true},
    {"i_number_real_neg_overflow.json", true},
    {"i_number_real_pos_overflow.json", true},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    {"i_object_key_lone_2nd_surrogate.json", false},
    {"i_string_1st_surrogate_but_2nd_missing.json", false},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
    {"i_string_UTF-16LE_with_BOM.json", false},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", false},
    {"i_string_incomplete_surrogate_and_escape_valid.json", false},
    {"i_string_incomplete_surrogate_pair.json", false},
    {"i_string_incomplete_surrogates_escape_valid.json", false},
    {"i_string_invalid_lonely_surrogate.json", false},
    {"i_string_invalid_surrogate.json", false},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", false},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_second_surrogate.json", false},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", false},
    {"i_string_overlong_sequence_2_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_500_nested_arrays.json", false},
    {"i_structure_UTF-8_BOM_empty_object.json", false},
};

TEST_F(JsonConformance, DecidesEveryImplementationDefinedDocument) {
  const auto files = suite_files("i_");
  ASSERT_FALSE(files.empty());
  for (const auto& [name, text] : files) {
    const auto decision = kAcceptedByChoice.find(name);
    const auto failure = failure_of(embedded_last(text));
    if (decision == kAcceptedByChoice.end()) {
      ADD_FAILURE() << name << " is not decided; it reads as " << failure.value_or("accepted");
      continue;
    }
    EXPECT_EQ(!failure.has_value(), decision->second)
        << name << ": " << failure.value_or("accepted");
    EXPECT_EQ(failure_of(embedded_first(text)).has_value(), failure.has_value()) << name;
  }
}

}  // namespace
}  // namespace dla::io
