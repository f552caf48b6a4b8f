// The dimension report: the JSON object byte for byte on a fixed report
// (field names are an interface, numbers round-trip), read back by the
// ensemble summary's reader; skipped methods with reasons; and the summary
// lines.
#include "dla/report/dimension_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dla/analysis/generalised.hpp"
#include "dla/analysis/test_shapes.hpp"
#include "dla/report/dimension_file.hpp"

namespace dla::report {
namespace {

using analysis::method;

// Checks both renderings of a report, the way back through the reader, and how measure() sorts
// methods into estimates and skipped entries. One hand-built report feeds the JSON, read-back and
// summary tests, so the same numbers are seen in each form. Other tests start from the same
// estimate and overwrite the fields they are about. The measure() tests use regular shapes, whose
// point counts and lacunarity are known beforehand.
analysis::estimate fixed_estimate(method which, double d) {
  analysis::estimate e;
  e.which = which;
  e.dimension = d;
  e.stderr_dimension = 0.1;
  e.ci95_low = d - 0.25;
  e.ci95_high = d + 0.25;
  e.range = {3, 48.5};
  e.points = 13;
  // This value needs all 16 digits to read back to the same double, so JSON written with fewer
  // would fail the comparison; the summary shows it as 0.9990.
  e.r2 = 0.9990000000000001;
  return e;
}

// The path holds quotes and a backslash, which the JSON must escape and the summary must print as
// they are.
dimension_report fixed_report() {
  dimension_report r{.input = "runs/a \"b\"\\c.csv",
                     .kind = space::kind::cubic,
                     .particles = 5000,
                     .radius = 96.5};
  // The tiny 1e-7 makes the JSON use an exponent and the summary round to 0.000. Its interval,
  // 1e-7 ± 0.25, becomes -0.2499999 to 0.2500001.
  r.estimates = {fixed_estimate(method::gyration, 2.5), fixed_estimate(method::box_counting, 1e-7),
                 fixed_estimate(method::correlation, 3.5)};
  // Whole-number limits show that the summary prints particle counts in full, while the other two
  // estimates keep 3 to 48.5 and so show a fraction.
  r.estimates[0].range = {398, 30000};
  r.estimates[0].window_uncertainty = 0.039;
  r.estimates[2].window_uncertainty = 0.01;
  // Only this estimate has centres and a sampling error; the other two keep their defaults and
  // must come out as null in the JSON and be absent from the summary.
  r.estimates[2].centres = 1000;
  r.estimates[2].sampling_error = 0.005;
  r.estimates[2].warnings = {{"outside-dimension", "D = 3.5 lies outside [0, 3]"},
                             {"short-fit", "the fit spans 0.5 decades"}};
  r.skipped = {{method::mass_radius, "too few scales to fit"}};
  // Eight shares select the wording for octants. They add up to 1 and are exact binary fractions,
  // so the JSON shows them without rounding digits.
  r.shape = analysis::shape_report{.seed_offset_over_rg = 0.25,
                                   .shares = {0.5, 0.125, 0.125, 0.0625, 0.0625, 0.0625, 0.0625, 0},
                                   .outer_anisotropy = -0.5};
  return r;
}

TEST(DimensionReport, JsonHasTheStableFieldsAndShortestNumbers) {
  // Comparing the whole text also fixes the order of the members and the difference between real
  // numbers and counts, 398.0 against 13. The object closes right after the shape, so an unset
  // lacunarity leaves no trace.
  EXPECT_EQ(render_json(fixed_report()),
            "{\"input\": \"runs/a \\\"b\\\"\\\\c.csv\", \"dim\": 3, \"particles\": 5000, "
            "\"estimates\": [{\"method\": \"gyration\", \"dimension\": 2.5, \"stderr\": 0.1, "
            "\"ci95\": [2.25, 2.75], \"range\": [398.0, 30000.0], \"points\": 13, \"r2\": "
            "0.9990000000000001, \"window_uncertainty\": 0.039, \"centres\": null, "
            "\"sampling_error\": null, \"warnings\": []}, {\"method\": \"box-counting\", "
            "\"dimension\": 1e-7, \"stderr\": 0.1, \"ci95\": [-0.2499999, 0.2500001], \"range\": "
            "[3.0, 48.5], \"points\": 13, \"r2\": 0.9990000000000001, \"window_uncertainty\": 0.0, "
            "\"centres\": null, \"sampling_error\": null, \"warnings\": []}, {\"method\": "
            "\"correlation\", \"dimension\": 3.5, \"stderr\": 0.1, \"ci95\": [3.25, 3.75], "
            "\"range\": [3.0, 48.5], \"points\": 13, \"r2\": 0.9990000000000001, "
            "\"window_uncertainty\": 0.01, \"centres\": 1000, \"sampling_error\": 0.005, "
            "\"warnings\": [{\"code\": \"outside-dimension\", \"text\": \"D = 3.5 lies outside [0, "
            "3]\"}, {\"code\": \"short-fit\", \"text\": \"the fit spans 0.5 decades\"}]}], "
            "\"skipped\": [{\"method\": \"mass-radius\", \"reason\": \"too few scales to fit\"}], "
            "\"shape\": {\"seed_offset_over_rg\": 0.25, \"shares\": [0.5, 0.125, 0.125, 0.0625, "
            "0.0625, 0.0625, 0.0625, 0.0], \"outer_anisotropy\": -0.5}}\n");
}

TEST(DimensionReport, JsonReadsBackThroughTheEnsembleReader) {
  dimension_report r = fixed_report();
  // The parser refuses raw control characters and invalid UTF-8 inside strings, so a successful
  // parse shows that the writer dealt with both.
  r.input = std::string("odd\x01\xff\nname");  // control bytes and a byte that is not UTF-8
  const auto back = parse_dimension_json(render_json(r));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back.value().kind, space::kind::cubic);
  ASSERT_EQ(back.value().estimates.size(), 3u);
  EXPECT_EQ(back.value().estimates[0].method, "gyration");
  EXPECT_EQ(back.value().estimates[0].dimension, 2.5);
  // 1e-7 has no exact binary form, so plain equality shows that the written digits lead back to
  // the very same double.
  EXPECT_EQ(back.value().estimates[1].dimension, 1e-7);
}

// The report sets no particle count, as for a table, and one number is made NaN: two different
// ways to reach null, one through the unset optional and one through json_number.
TEST(DimensionReport, NonFiniteNumbersAndTablesAreNull) {
  dimension_report r{.input = "t.csv", .kind = space::kind::square};
  r.estimates = {fixed_estimate(method::box_counting, 1.5)};
  r.estimates[0].r2 = std::numeric_limits<double>::quiet_NaN();
  const std::string json = render_json(r);
  EXPECT_NE(json.find("\"particles\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"r2\": null"), std::string::npos) << json;
}

TEST(DimensionReport, MeasureSkipsWhatCannotApplyAndKeepsTheOrderAsked) {
  // A filled 3 x 3 square: too small for any fit, each method says why.
  const auto tiny = measure("tiny", analysis::testing::filled(2, 3), all_methods());
  EXPECT_TRUE(tiny.estimates.empty());
  ASSERT_EQ(tiny.skipped.size(), 3u);
  // Only the presence of a reason is tested, so the estimators may reword their messages.
  for (const auto& s : tiny.skipped) EXPECT_FALSE(s.reason.empty());

  // Asked in another order, the methods come in that order; a carpet
  // scanned row by row has no growth order, so gyration is skipped and says
  // why.
  const std::vector<method> asked = {method::sandbox, method::box_counting, method::gyration,
                                     method::correlation};
  const auto carpet = measure("carpet", analysis::testing::carpet(4), asked);
  // Gyration was asked for third but is skipped, so correlation moves up to third place and the
  // rest keep the order of the request.
  ASSERT_EQ(carpet.estimates.size(), 3u);
  EXPECT_EQ(carpet.estimates[0].which, method::sandbox);
  EXPECT_EQ(carpet.estimates[1].which, method::box_counting);
  EXPECT_EQ(carpet.estimates[2].which, method::correlation);
  ASSERT_EQ(carpet.skipped.size(), 1u);
  // The match at position 0 also shows that add() removed the "gyration: " prefix from the
  // estimator's message.
  EXPECT_EQ(carpet.skipped[0].reason.rfind("no usable growth order", 0), 0u);
  // The count is 8 to the power 4: eight cells kept at each of the carpet's four levels.
  EXPECT_EQ(carpet.particles, std::size_t{4096});
  ASSERT_TRUE(carpet.shape.has_value());
  // Four shares, one for each quadrant, since the carpet lies in the plane.
  EXPECT_EQ(carpet.shape->shares.size(), 4u);

  // A table: only box counting applies.
  std::vector<analysis::box_count_row> table;
  // Dividing 256 by 1.2 until it falls below 1 gives 31 rows. The counts follow the power 1.5 of
  // 256 / w, cut to whole numbers, so they start at 1 and grow as the boxes shrink.
  for (double w = 256; w >= 1; w /= 1.2) {
    table.push_back({w, static_cast<std::uint64_t>(std::pow(256 / w, 1.5))});
  }
  // The empty braces make an empty method list, which stands for the three default methods: one
  // applies to a table and the other two are skipped, gyration first.
  const auto from_table = measure("fd.csv", table, {});
  ASSERT_EQ(from_table.estimates.size(), 1u);
  EXPECT_EQ(from_table.estimates[0].which, method::box_counting);
  ASSERT_EQ(from_table.skipped.size(), 2u);
  EXPECT_EQ(from_table.skipped[0].which, method::gyration);
  EXPECT_FALSE(from_table.particles.has_value());
}

TEST(DimensionReport, SummaryHasOneLinePerMethodWithItsWarningsAndTheShape) {
  // The percent signs, dashes and R² are compared byte for byte. The two warnings stand directly
  // beneath the correlation line they belong to, indented by 16 spaces.
  EXPECT_EQ(render_summary(fixed_report()),
            "runs/a \"b\"\\c.csv: 5000 particles, cubic lattice, radius 96.5\n"
            "  gyration      D = 2.500 ± 0.100 fit ± 0.039 window  (95 % CI 2.250–2.750; "
            "n 398–30000, 13 points, R² 0.9990)\n"
            "  box-counting  D = 0.000 ± 0.100 fit  (95 % CI -0.250–0.250; s 3–48.5, 13 points, R² "
            "0.9990)\n"
            "  correlation   D = 3.500 ± 0.100 fit ± 0.010 window ± 0.005 sampling (1000 centres)  "
            "(95 % CI 3.250–3.750; r 3–48.5, 13 points, R² 0.9990)\n"
            "                warning outside-dimension: D = 3.5 lies outside [0, 3]\n"
            "                warning short-fit: the fit spans 0.5 decades\n"
            "  mass-radius   skipped: too few scales to fit\n"
            "  shape         seed 0.25 R_g from the centre of mass; octants "
            "50/12/12/6/6/6/6/0 %; outer half cubic anisotropy -0.500\n"
            "  (intervals describe this one aggregate; seeds scatter more: measure an ensemble "
            "with dla sweep)\n");
}

// Generalised dimensions are one row per order, each naming its q, and read
// back as distinct estimates; a lacunarity table is printed and written whole
// though it holds no dimension, and only when it was asked for.
TEST(DimensionReport, OrdersAndTheLacunarityTable) {
  dimension_report r{.input = "c.csv", .kind = space::kind::square, .particles = 64};
  r.estimates = {fixed_estimate(method::generalised, 1.25),
                 fixed_estimate(method::generalised, 1.5)};
  // Orders 0 and 2 differ from each other in q alone as far as the names go; the dimensions 1.25
  // and 1.5 show which row is which.
  r.estimates[0].q = 0;
  r.estimates[1].q = 2;
  // The box counts fit the region: a box of side 1 has 8 x 8 = 64 positions in a square of side 8,
  // and one of side 2 has (8 - 2 + 1) squared = 49.
  r.lacunarity =
      analysis::lacunarity_table{.region = 8, .rows = {{1, 2.5, 0.5, 64}, {2, 1.25, 2, 49}}};
  const std::string json = render_json(r);
  EXPECT_NE(json.find("{\"method\": \"dq\", \"q\": 0.0, \"dimension\": 1.25, "), std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"method\": \"dq\", \"q\": 2.0, \"dimension\": 1.5, "), std::string::npos)
      << json;
  // With no shape the member is still written, as null, and the lacunarity object comes after it
  // and closes the line.
  EXPECT_NE(json.find(", \"shape\": null, \"lacunarity\": {\"region\": 8, \"rows\": [{\"side\": "
                      "1.0, \"lambda\": 2.5, \"mean_mass\": 0.5, \"boxes\": 64}, {\"side\": 2.0, "
                      "\"lambda\": 1.25, \"mean_mass\": 2.0, \"boxes\": 49}]}}\n"),
            std::string::npos)
      << json;
  const auto read = parse_dimension_json(json);
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read.value().estimates.size(), 2u);
  // The JSON holds the order as 0.0, which the reader turns back into the short form "0" for the
  // name.
  EXPECT_EQ(read.value().estimates[0].method, "dq-q0");
  EXPECT_EQ(read.value().estimates[1].method, "dq-q2");

  const std::string text = render_summary(r);
  EXPECT_NE(text.find("\n  dq (q = 0)    D = 1.250 ± 0.100 fit  (95 % CI 1.000–1.500; r 3–48.5"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  lacunarity    gliding box over the square of side 8 at the "
                      "aggregate's lowest corner\n"),
            std::string::npos)
      << text;
  // The 2 is preceded by 21 spaces: 16 of indent and 5 that fill its column of width 6.
  EXPECT_NE(text.find("\n                     2          1.25            2          49\n"),
            std::string::npos)
      << text;

  // The search covers the whole text, so even a null member of that name would fail.
  r.lacunarity.reset();
  EXPECT_EQ(render_json(r).find("lacunarity"), std::string::npos);

  // Measured: one row per order, and the table of a filled square.
  const std::vector<method> asked = {method::generalised, method::lacunarity};
  const auto square = measure("square", analysis::testing::filled(2, 40), asked);
  // Equal sizes mean that no order was skipped, and the loop then checks that the results come in
  // the order of kGeneralisedOrders.
  ASSERT_EQ(square.estimates.size(), std::size(analysis::kGeneralisedOrders));
  for (std::size_t i = 0; i < square.estimates.size(); ++i) {
    EXPECT_EQ(square.estimates[i].q, analysis::kGeneralisedOrders[i]);
  }
  ASSERT_TRUE(square.lacunarity.has_value());
  // In a filled square all boxes of one side hold the same number of cells. The masses have no
  // spread, so lambda, the mean square over the squared mean, is exactly 1.
  for (const auto& row : square.lacunarity->rows) EXPECT_EQ(row.lambda, 1.0);
  // Off the lattice, the gliding box has no cells to count.
  const auto real =
      measure("real", analysis::to_real_points(analysis::testing::filled(2, 40)), asked);
  // The orders run on real coordinates just as on lattice sites; of the two methods asked for,
  // only lacunarity ends up skipped, with no table left behind.
  EXPECT_EQ(real.estimates.size(), std::size(analysis::kGeneralisedOrders));
  EXPECT_FALSE(real.lacunarity.has_value());
  ASSERT_EQ(real.skipped.size(), 1u);
  EXPECT_EQ(real.skipped[0].which, method::lacunarity);
}

}  // namespace
}  // namespace dla::report
