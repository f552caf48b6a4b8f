// The role `CsvRecord`: a flat record type that `CsvRecordWriter` turns into
// one CSV row. Position types of `model` and the box-count row of `tools` play it.
//
// A record type provides
//   static <range of std::string_view> field_names();   // the header, in declaration order
//   <range of FieldValue> field_values() const;          // the row, in the same order
// Both are meant to be allocation-free: return a std::array (or a span over a
// static array), e.g.
//
//   struct Position {
//     std::int32_t x, y;
//     static constexpr std::array<std::string_view, 2> field_names() { return {"x", "y"}; }
//     std::array<dla::io::FieldValue, 2> field_values() const { return {x, y}; }
//   };
#pragma once

#include <concepts>
#include <cstdint>
#include <ranges>
#include <string_view>
#include <variant>

namespace dla::io {

// One field of a row: signed 32-bit, unsigned 64-bit, 64-bit float, or text.
// Text is borrowed: it must stay alive until write_record returns.
using FieldValue = std::variant<std::int32_t, std::uint64_t, double, std::string_view>;

template <typename T>
concept FieldNameList = std::ranges::input_range<T> &&
    std::convertible_to<std::ranges::range_reference_t<T>, std::string_view>;

template <typename T>
concept FieldValueList = std::ranges::input_range<T> &&
    std::convertible_to<std::ranges::range_reference_t<T>, FieldValue>;

template <typename R>
concept CsvRecord = requires(const R& record) {
  { R::field_names() } -> FieldNameList;
  { record.field_values() } -> FieldValueList;
};

}  // namespace dla::io
