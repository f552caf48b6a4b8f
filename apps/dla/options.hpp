// Arguments several `dla` subcommands share, declared once: the measured
// input (PATH), the estimation methods (--method, repeated), the fitting range
// (--range LO:HI), the options of a run's parameters (from their texts in
// run/parameters.hpp), and the conversions of their parsed values.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/error/expected.hpp"
#include "dla/run/parameters.hpp"

namespace dla::app {

// <PATH>, id "path": whatever the dimension estimates are read from.
dla::cmdline::Arg input_path_argument();

// --method gyration|mass-radius|box-counting, any number of times.
dla::cmdline::Arg method_option();

// --range LO:HI, checked by parse_range.
dla::cmdline::Arg range_option();

// A run parameter's option taking one value of `type` (one of its choices
// when it has them). With `filled`, the parser fills in the default when the
// option is not given (as `dla sweep` takes --dim and --release); without,
// the value stays missing and only the help text names the default (`dla
// grow`, whose resumed run takes its checkpoint's values).
// The values of --space: the kinds table's spaces.
std::vector<std::string> space_choices();

dla::cmdline::Arg run_parameter_option(const dla::run::option_text& option,
                                       dla::cmdline::ValueType type, bool filled);

// "LO:HI": two finite numbers with 0 < LO < HI, in the method's scale unit.
dla::expected<analysis::scale_range> parse_range(std::string_view text);

// The methods given, in order and without repetitions; empty when none was.
std::vector<analysis::method> methods_of(const dla::cmdline::Matches& m);

// The range given, if one was.
std::optional<analysis::scale_range> range_of(const dla::cmdline::Matches& m);

}  // namespace dla::app
