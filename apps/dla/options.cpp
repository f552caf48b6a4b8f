// The shared --method and --range arguments and the reading of their values.
#include "dla/options.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "dla/cmdline/value_readers.hpp"

namespace dla::app {

namespace {
// The id ties the declared option to its reading: method_option and methods_of must use the same
// string, as range_option, range_of and kRange must, or a given value would not be found.
constexpr const char* kMethod = "method";
constexpr const char* kRange = "range";
}  // namespace

dla::cmdline::Arg method_option() {
  using analysis::method;
  // The accepted spellings come from method_name, and methods_of turns them back with
  // method_from_name, so the two functions must stay inverse to each other for every kind listed
  // here.
  std::vector<std::string> names;
  for (method m : analysis::all_method_kinds()) {
    names.emplace_back(analysis::method_name(m));
  }
  return dla::cmdline::Arg{
      .id = kMethod,
      .value_name = "METHOD",
      .type = dla::cmdline::ValueType::OneOf,
      .long_name = "method",
      .possible_values = std::move(names),
      .repeated = true,
      .about =
          "one method (repeat for more; default: gyration, mass-radius and box-counting "
          "where they apply)",
  };
}

std::vector<std::string> space_choices() {
  std::vector<std::string> out;
  for (std::string_view name : space::space_names()) out.emplace_back(name);
  return out;
}

dla::cmdline::Arg run_parameter_option(const dla::run::option_text& option,
                                       dla::cmdline::ValueType type, bool filled) {
  dla::cmdline::Arg arg{.id = std::string(option.name),
                        .value_name = std::string(option.value_name),
                        .type = type,
                        .long_name = std::string(option.name),
                        .about = std::string(option.about)};
  // Empty choices are skipped, so an option whose choices are all blank ends with no possible
  // values and keeps the `type` the caller passed.
  for (std::string_view choice : option.choices) {
    if (!choice.empty()) arg.possible_values.emplace_back(choice);
  }
  // A list of choices overrides the caller's `type`; this has to follow the loop, which decides
  // whether there are any.
  if (!arg.possible_values.empty()) arg.type = dla::cmdline::ValueType::OneOf;
  if (filled) {
    arg.default_value = std::string(option.default_text);
  } else {
    arg.about += " [default: " + std::string(option.default_text) + "]";
  }
  return arg;
}

dla::cmdline::Arg input_path_argument() {
  return dla::cmdline::Arg{.id = "path",
                           .value_name = "PATH",
                           .about = "positions file, full-data JSON history or box-count table"};
}

dla::cmdline::Arg range_option() {
  return dla::cmdline::Arg{
      .id = kRange,
      .value_name = "LO:HI",
      .long_name = "range",
      .about = "fit this range of scales instead of the automatic one",
      .check = [](std::string_view text) -> dla::expected<void> {
        // Only the verdict is kept here and the parsed range is dropped. Running the check while
        // the command line is parsed turns a bad range into a usage error, and it is what lets
        // range_of parse the same text again without testing the result.
        if (auto r = parse_range(text); !r) return dla::unexpected(r.error());
        return {};
      },
  };
}

dla::expected<analysis::scale_range> parse_range(std::string_view text) {
  // The split is at the first colon, so whatever follows it, further colons included, goes to the
  // reader of the second number.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return dla::unexpected(dla::error("expected LO:HI, two numbers separated by ':'"));
  }
  const auto low = dla::cmdline::read_f64(text.substr(0, colon));
  const auto high = dla::cmdline::read_f64(text.substr(colon + 1));
  if (!low || !high) {
    return dla::unexpected(dla::error("expected LO:HI, two numbers separated by ':'"));
  }
  const double lo = low.value(), hi = high.value();
  // Infinities and NaN are refused before the order is tested. "8:64" passes as {8, 64}; "64:8"
  // and "8:8" fail lo < hi, and "0:8" fails lo > 0.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo > 0) || !(lo < hi)) {
    return dla::unexpected(dla::error("the range needs finite numbers with 0 < LO < HI"));
  }
  return analysis::scale_range{lo, hi};
}

std::vector<analysis::method> methods_of(const dla::cmdline::Matches& m) {
  std::vector<analysis::method> out;
  for (const std::string& name : m.get_all<std::string>(kMethod)) {
    const auto which = analysis::method_from_name(name);  // the parser checked the name
    // A linear search keeps the first occurrence and the order given: gyration, box-counting,
    // gyration becomes gyration, box-counting.
    if (which && std::find(out.begin(), out.end(), *which) == out.end()) out.push_back(*which);
  }
  return out;
}

std::optional<analysis::scale_range> range_of(const dla::cmdline::Matches& m) {
  if (!m.has(kRange)) return std::nullopt;
  // value() is taken without a test because the option's check has already accepted this text
  // through parse_range; without that check a bad range would reach it.
  return parse_range(m.get<std::string>(kRange)).value();
}

}  // namespace dla::app
