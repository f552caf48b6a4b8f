// dimension.json through Boost.JSON's DOM parser (the files are small).
#include "dla/report/dimension_file.hpp"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <cstdio>
#include <optional>

namespace dla::report {
namespace {

// Turns the text of a dimension.json into a lattice kind and a list of named estimates, checking
// each member before it is read. The first check that fails ends the parse with an error naming
// the reason, so a caller never gets a partly filled result. Members that are not looked up here
// are ignored, so the writer may carry more fields than the reader needs.
unexpected<error> fail(std::string message) {
  return unexpected(error(std::move(message)));
}

bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

// The parser holds 2.0 as a double, 2 as an int64 and only integers beyond the int64 range as
// uint64, so a number must be looked for in all three. A very large integer may round in the
// conversion.
std::optional<double> number_of(const boost::json::value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return std::nullopt;
}

}  // namespace

expected<run_dimensions> parse_dimension_json(std::string_view text) {
  boost::system::error_code ec;
  const boost::json::value root = boost::json::parse(text, ec);
  if (ec) return fail("dimension.json is not JSON: " + ec.message());
  if (!root.is_object()) return fail("dimension.json is not a JSON object");
  const boost::json::object& object = root.get_object();

  run_dimensions run;
  const boost::json::value* dim = object.if_contains("dim");
  // The range is tested before the cast to int, so that 4294967298 cannot narrow to 2. Only an
  // integer literal passes: 2.0 is held as a double and refused.
  const auto lattice =
      dim != nullptr && dim->is_int64() && dim->get_int64() >= 0 && dim->get_int64() <= 16
          ? space::lattice_of_dim(static_cast<int>(dim->get_int64()))
          : std::nullopt;
  if (!lattice) return fail("dimension.json has no \"dim\" of 2 or 3");
  run.kind = *lattice;

  const boost::json::value* estimates = object.if_contains("estimates");
  if (estimates == nullptr || !estimates->is_array()) {
    return fail("dimension.json has no \"estimates\" array");
  }
  for (const boost::json::value& entry : estimates->get_array()) {
    if (!entry.is_object()) return fail("dimension.json: an estimate is not an object");
    const boost::json::value* method = entry.get_object().if_contains("method");
    const boost::json::value* value = entry.get_object().if_contains("dimension");
    if (method == nullptr || !method->is_string() || !plain_name(method->get_string())) {
      return fail("dimension.json: an estimate has no plain \"method\" name");
    }
    std::string name(method->get_string());
    // A generalised dimension is one estimate per order: "dq-q2" for q = 2.
    if (const boost::json::value* q = entry.get_object().if_contains("q")) {
      const auto order = number_of(*q);
      if (!order || !std::isfinite(*order)) {
        return fail("dimension.json: the " + name + " estimate has no finite \"q\"");
      }
      char buffer[40];
      // %g keeps at most six significant digits and drops trailing zeros: 0 gives "-q0" and 2.5
      // gives "-q2.5".
      std::snprintf(buffer, sizeof buffer, "-q%g", *order);
      name += buffer;
    }
    const auto dimension = value == nullptr ? std::nullopt : number_of(*value);
    if (!dimension || !std::isfinite(*dimension)) {
      return fail("dimension.json: the " + name + " estimate has no finite \"dimension\"");
    }
    // Names are compared after the order is appended, so entries of one method with different
    // orders can stand side by side while the same order twice is refused.
    const bool repeated = std::any_of(run.estimates.begin(), run.estimates.end(),
                                      [&](const method_estimate& e) { return e.method == name; });
    if (repeated) return fail("dimension.json: the " + name + " estimate is given twice");
    run.estimates.push_back(method_estimate{name, *dimension});
  }
  return run;
}

}  // namespace dla::report
