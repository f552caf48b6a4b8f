// The dimension report: the JSON object byte for byte on a fixed report
// (field names are an interface, numbers round-trip), read back by the
// ensemble summary's reader; skipped methods with reasons; and the summary
// lines.
#include "dla/report/dimension_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dla/analysis/test_shapes.hpp"
#include "dla/sweep/dimension_file.hpp"

namespace dla::report {
namespace {

using analysis::method;

// The values are chosen for their printed form: 3 must come out as 3.0, and 0.9990000000000001
// loses its last digit if fewer than 16 are written. The interval follows d, so each estimate has
// its own bounds.
analysis::estimate fixed_estimate(method which, double d) {
  analysis::estimate e;
  e.which = which;
  e.dimension = d;
  e.stderr_dimension = 0.1;
  e.ci95_low = d - 0.25;
  e.ci95_high = d + 0.25;
  e.range = {3, 48.5};
  e.points = 13;
  e.r2 = 0.9990000000000001;
  return e;
}

// The path holds a quote and a backslash, both of which JSON must escape. The skipped method
// stands between the two estimated ones in all_methods, which shows that the lists are rendered
// separately.
dimension_report fixed_report() {
  dimension_report r{.input = "runs/a \"b\"\\c.csv", .dim = 3, .particles = 5000, .radius = 96.5};
  r.estimates = {fixed_estimate(method::gyration, 2.5), fixed_estimate(method::box_counting, 1e-7)};
  r.skipped = {{method::mass_radius, "too few scales to fit"}};
  return r;
}

// Compares the entire text, so a renamed member, a changed order or even a different space fails.
// The second estimate covers exponent notation, 1e-7, and bounds that need seven decimals, such as
// -0.2499999.
TEST(DimensionReport, JsonHasTheStableFieldsAndShortestNumbers) {
  EXPECT_EQ(render_json(fixed_report()),
            "{\"input\": \"runs/a \\\"b\\\"\\\\c.csv\", \"dim\": 3, \"particles\": 5000, "
            "\"estimates\": [{\"method\": \"gyration\", \"dimension\": 2.5, \"stderr\": 0.1, "
            "\"ci95\": [2.25, 2.75], \"range\": [3.0, 48.5], \"points\": 13, \"r2\": "
            "0.9990000000000001}, {\"method\": \"box-counting\", \"dimension\": 1e-7, \"stderr\": "
            "0.1, \"ci95\": [-0.2499999, 0.2500001], \"range\": [3.0, 48.5], "
            "\"points\": 13, \"r2\": 0.9990000000000001}], \"skipped\": [{\"method\": "
            "\"mass-radius\", \"reason\": \"too few scales to fit\"}]}\n");
}

// Ties the writer to the reader that consumes its files: a change to either that the other does
// not follow fails here.
TEST(DimensionReport, JsonReadsBackThroughTheEnsembleReader) {
  dimension_report r = fixed_report();
  r.input = std::string("odd\x01\xff\nname");  // control bytes and a byte that is not UTF-8
  const auto back = sweep::parse_dimension_json(render_json(r));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back.value().dim, 3);
  ASSERT_EQ(back.value().estimates.size(), 2u);
  EXPECT_EQ(back.value().estimates[0].method, "gyration");
  EXPECT_EQ(back.value().estimates[0].dimension, 2.5);
  EXPECT_EQ(back.value().estimates[1].dimension, 1e-7);
}

// Null has two sources: a particle count that was never set, and a number that is not finite. The
// checks look for single members, so the rest of the object may change.
TEST(DimensionReport, NonFiniteNumbersAndTablesAreNull) {
  dimension_report r{.input = "t.csv", .dim = 2};
  r.estimates = {fixed_estimate(method::box_counting, 1.5)};
  r.estimates[0].r2 = std::numeric_limits<double>::quiet_NaN();
  const std::string json = render_json(r);
  EXPECT_NE(json.find("\"particles\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"r2\": null"), std::string::npos) << json;
}

// Goes through both overloads of measure: an aggregate on which all methods fail, one on which the
// requested methods succeed, and a box-count table.
TEST(DimensionReport, MeasureSkipsWhatCannotApplyAndKeepsTheOrderAsked) {
  // A filled 3 x 3 square: too small for any fit, each method says why.
  const auto tiny = measure("tiny", analysis::testing::filled(2, 3), all_methods());
  EXPECT_TRUE(tiny.estimates.empty());
  ASSERT_EQ(tiny.skipped.size(), 3u);
  for (const auto& s : tiny.skipped) EXPECT_FALSE(s.reason.empty());

  // A carpet has all three; asked in another order, they come in that order.
  const std::vector<method> asked = {method::box_counting, method::gyration};
  const auto carpet = measure("carpet", analysis::testing::carpet(4), asked);
  ASSERT_EQ(carpet.estimates.size(), 2u);
  EXPECT_EQ(carpet.estimates[0].which, method::box_counting);
  EXPECT_EQ(carpet.estimates[1].which, method::gyration);
  EXPECT_EQ(carpet.particles, std::size_t{4096});

  // A table: only box counting applies.
  std::vector<analysis::box_count_row> table;
  // Box counts following (256 / w)^1.5, a dimension of 1.5, cut to whole numbers: width 256 gives
  // 1 box and the third step down gives 2. Dividing by 1.2 yields 31 widths.
  for (double w = 256; w >= 1; w /= 1.2) {
    table.push_back({w, static_cast<std::uint64_t>(std::pow(256 / w, 1.5))});
  }
  // The empty method list asks for all three, so the two that need particles must turn up as
  // skipped.
  const auto from_table = measure("fd.csv", table, {});
  ASSERT_EQ(from_table.estimates.size(), 1u);
  EXPECT_EQ(from_table.estimates[0].which, method::box_counting);
  ASSERT_EQ(from_table.skipped.size(), 2u);
  EXPECT_EQ(from_table.skipped[0].which, method::gyration);
  EXPECT_FALSE(from_table.particles.has_value());
}

// Fixes wording, column alignment and rounding. Mass-radius comes last although it is second in
// the reporting order, because skipped methods follow the estimates.
TEST(DimensionReport, SummaryHasOneLinePerMethod) {
  EXPECT_EQ(render_summary(fixed_report()),
            "runs/a \"b\"\\c.csv: 5000 particles, cubic lattice, radius 96.5\n"
            "  gyration      D = 2.500 ± 0.100  (95 % CI 2.250–2.750; n 3–48.5, 13 points, R² "
            "0.9990)\n"
            "  box-counting  D = 0.000 ± 0.100  (95 % CI -0.250–0.250; s 3–48.5, 13 points, R² "
            "0.9990)\n"
            "  mass-radius   skipped: too few scales to fit\n");
}

}  // namespace
}  // namespace dla::report
