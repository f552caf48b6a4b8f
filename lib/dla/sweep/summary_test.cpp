// The ensemble summary: statistics against hand-computed values, the CSV and
// its fixed order, missing runs listed, and the same bytes whatever order the
// plan holds the runs in.
#include "dla/sweep/summary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dla/sweep/number_text.hpp"
#include "dla/sweep/plan_file.hpp"
#include "dla/sweep/task_run.hpp"
#include "dla/sweep/test_folder.hpp"

namespace dla::sweep {
namespace {

using testing::put;
using testing::slurp;
using testing::test_folder;

// Student t quantiles t(0.975, nu) from tables: 12.7062 for nu = 1, 4.3027 for nu = 2.
constexpr double t975_1 = 12.706204736174707;
constexpr double t975_2 = 4.302652729749464;

// The samples are small enough to work out by hand. For 1.6, 1.8 and 1.7 the mean is 1.7, the
// squared deviations sum to 0.02, and dividing by n - 1 = 2 gives 0.01, whose root is 0.1.
TEST(EnsembleStats, MatchesHandComputedValues) {
  const std::vector<double> three = {1.6, 1.8, 1.7};
  const auto s = ensemble_stats(three);
  EXPECT_EQ(s.runs, 3u);
  EXPECT_NEAR(*s.mean, 1.7, 1e-14);
  EXPECT_NEAR(*s.stddev, 0.1, 1e-14);  // sqrt((0.01 + 0.01 + 0) / 2)
  EXPECT_NEAR(*s.standard_error, 0.1 / std::sqrt(3.0), 1e-14);
  EXPECT_NEAR(*s.ci95_low, 1.7 - t975_2 * 0.1 / std::sqrt(3.0), 1e-9);
  // Written as the lower bound plus twice the half-width. The half-width is 4.302652729749464 *
  // 0.1 / sqrt(3) = 0.24841377, so the upper bound is about 1.94841377.
  EXPECT_NEAR(*s.ci95_high, 1.4515862288249668 + 2 * 0.2484137711750331, 1e-9);

  const std::vector<double> two = {2.0, 2.5};
  const auto p = ensemble_stats(two);
  // Both values lie 0.25 from the mean 2.25, so the squares sum to 0.125 and the divisor n - 1 is
  // 1. Dividing sqrt(0.125) by sqrt(2) then gives the standard error 0.25.
  EXPECT_NEAR(*p.stddev, std::sqrt(0.125), 1e-14);
  EXPECT_NEAR(*p.standard_error, 0.25, 1e-14);
  // With one degree of freedom the half-width is about 12.7062 * 0.25 = 3.177, which puts this
  // bound near -0.927. The interval is not cut off at zero, although a dimension cannot be
  // negative.
  EXPECT_NEAR(*p.ci95_low, 2.25 - t975_1 * 0.25, 1e-9);
  EXPECT_NEAR(*p.ci95_high, 2.25 + t975_1 * 0.25, 1e-9);

  // One run has a mean but no spread; none has nothing.
  const std::vector<double> one = {1.75};
  const auto o = ensemble_stats(one);
  EXPECT_EQ(*o.mean, 1.75);
  EXPECT_FALSE(o.stddev || o.standard_error || o.ci95_low || o.ci95_high);
  EXPECT_FALSE(ensemble_stats({}).mean);
}

// Covers what the reader needs from a dimension.json: a known dim, and an array of estimates that
// each have a method name and a numeric dimension.
TEST(DimensionFile, ReadsEstimatesAndRefusesDamage) {
  // The second estimate has only a method and a dimension, so the other fields are optional, and
  // its integer 2 has to read back as 2.0.
  auto run = parse_dimension_json(
      R"({"input":"p.csv","dim":2,"particles":10,"estimates":[)"
      R"({"method":"gyration","dimension":1.7,"stderr":0.01,"ci95":[1.68,1.72],"range":[1,9],"points":8,"r2":0.99},)"
      R"({"method":"box-counting","dimension":2}]})");
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->kind, space::kind::square);
  ASSERT_EQ(run->estimates.size(), 2u);
  EXPECT_EQ(run->estimates[0].method, "gyration");
  EXPECT_EQ(run->estimates[0].dimension, 1.7);
  EXPECT_EQ(run->estimates[1].dimension, 2.0);

  // In order: empty text, an array at the top, no estimates, an unsupported dim, estimates that
  // are not an array, no dimension, a comma in the method name (it would split a field of
  // summary.csv), a dimension given as text, a method named twice, and text that breaks off.
  for (const char* bad :
       {"", "[]", R"({"dim":2})", R"({"dim":4,"estimates":[]})", R"({"dim":2,"estimates":{}})",
        R"({"dim":2,"estimates":[{"method":"gyration"}]})",
        R"({"dim":2,"estimates":[{"method":"a,b","dimension":1}]})",
        R"({"dim":2,"estimates":[{"method":"g","dimension":"1.7"}]})",
        R"({"dim":2,"estimates":[{"method":"g","dimension":1},{"method":"g","dimension":2}]})",
        R"({"dim":2,"estimates":[)"}) {
    EXPECT_FALSE(parse_dimension_json(bad)) << bad;
  }
}

// A sweep folder whose runs are made up: dimension.json and marker per run.
struct made_up_sweep {
  test_folder dir;
  std::vector<task> plan;

  // Both results are used unchecked, so the texts passed in must be valid. make_plan also writes
  // the plan into the folder, where summarize later reads it; `plan` is the test's own copy.
  made_up_sweep(const char* seeds, const char* particles, const char* stick) {
    auto space = parse_space(space::kind::square, "sphere", seeds, particles, stick);
    auto made = make_plan(dir.path(), *space);
    plan = *made;
  }
  // `estimates` is one or more JSON objects joined by commas, without the brackets. The dim is
  // fixed at 2 to match the square lattice the constructor plans for.
  void finish(const task& t, const std::string& estimates) {
    put(dir.path() / run_folder(t) / "dimension.json",
        R"({"input":"positions.csv","dim":2,"particles":)" + render_u64(t.point.particles) +
            R"(,"estimates":[)" + estimates + "]}");
    // Without this marker summarize lists the run as not finished.
    put(dir.path() / run_folder(t) / done_marker, "done\n");
  }
  // Comparing stick with == works because the tests use 0.5 and 1, which a double holds exactly.
  // The reference points into `plan` and ends when `plan` is assigned again.
  const task& find(std::uint64_t particles, double stick, std::uint64_t seed) const {
    for (const task& t : plan) {
      if (t.point.particles == particles && t.point.stick == stick && t.seed == seed) return t;
    }
    // Throwing makes a wrong lookup fail the test at once, since there is no task to return a
    // reference to.
    throw std::runtime_error("no such task");
  }
};

// The method name goes in unescaped, so it must not hold quotes or backslashes.
std::string estimate(const char* method, double dimension) {
  return std::string(R"({"method":")") + method + R"(","dimension":)" + render_double(dimension) +
         "}";
}

// Values per (particles, stick, seed): gyration 1.6/1.7/1.8 over seeds 1..3
// at stick 0.5, shifted by 0.1 at stick 1, and mass-radius 0.05 higher.
void finish_all(made_up_sweep& s) {
  for (const task& t : s.plan) {
    // For example, seed 2 at stick 1 gives 1.5 + 0.2 + 0.1 = 1.8, and its mass-radius value is
    // 1.85.
    const double g = 1.5 + 0.1 * static_cast<double>(t.seed) + (t.point.stick == 1.0 ? 0.1 : 0.0);
    // mass-radius is written first on purpose, so that the summary has to sort the methods instead
    // of copying the file's order.
    s.finish(t, estimate("mass-radius", g + 0.05) + "," + estimate("gyration", g));
  }
}

TEST(Summary, WritesRowsInFixedOrderWithHandComputedValues) {
  // The sticks are given in descending order, so ascending rows show that the summary sorts them.
  made_up_sweep s("1..3", "100", "1,0.5");
  finish_all(s);
  auto report = summarize(s.dir.path());
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->missing.empty());
  EXPECT_FALSE(std::filesystem::exists(s.dir.path() / "missing.tsv"));

  const std::string csv = slurp(s.dir.path() / "summary.csv");
  std::vector<std::string> lines;
  // The split counts on a newline after the last line too, as render_summary_csv ends every row
  // with one.
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find('\n', start);
    lines.push_back(csv.substr(start, end - start));
    start = end + 1;
  }
  // One header, plus two sticks times two methods.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "dim,particles,stick,release,method,runs,mean,stddev,stderr,ci95_low,ci95_high,"
            "curve_dimension,curve_ci95_low,curve_ci95_high");
  // Stick ascending, gyration before mass-radius whatever the file's order.
  EXPECT_EQ(lines[1].rfind("2,100,0.5,sphere,gyration,3,", 0), 0u) << lines[1];
  // rfind from position 0 can match only at the start, so a result of 0 means that the line begins
  // with this text.
  EXPECT_EQ(lines[2].rfind("2,100,0.5,sphere,mass-radius,3,", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("2,100,1,sphere,gyration,3,", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("2,100,1,sphere,mass-radius,3,", 0), 0u) << lines[4];

  // Row 0 belongs to lines[1]: gyration at stick 0.5, with the values 1.6, 1.7 and 1.8.
  const summary_row& row = report->rows[0];
  EXPECT_NEAR(*row.stats.mean, 1.7, 1e-12);
  EXPECT_NEAR(*row.stats.stddev, 0.1, 1e-12);
  EXPECT_NEAR(*row.stats.ci95_low, 1.4515862288249668, 1e-9);
  EXPECT_NEAR(*row.stats.ci95_high, 1.9484137711750331, 1e-9);
  // The rendered fields read back as the values themselves.
  EXPECT_EQ(lines[1],
            "2,100,0.5,sphere,gyration,3," + render_double(*row.stats.mean) + "," +
                render_double(*row.stats.stddev) + "," + render_double(*row.stats.standard_error) +
                "," + render_double(*row.stats.ci95_low) + "," +
                render_double(*row.stats.ci95_high) + ",,,");  // no positions: no ensemble curve
}

// Each run at 200 particles is unusable for a different reason, while the runs at 100 are
// complete. The summary must still succeed and name all three.
TEST(Summary, ListsMissingRunsAndKeepsTheirPointsVisible) {
  made_up_sweep s("1..3", "100,200", "0.5");
  for (const task& t : s.plan) {
    if (t.point.particles == 100) s.finish(t, estimate("gyration", 1.6 + 0.1 * t.seed));
  }
  // Particles 200: seed 1 not finished, seed 2 damaged, seed 3 of the wrong lattice.
  put(s.dir.path() / run_folder(s.find(200, 0.5, 2)) / "dimension.json", "{\"dim\":2,");
  // The marker is needed here, or the run would be reported as unfinished and its damaged file
  // would not be the reason.
  put(s.dir.path() / run_folder(s.find(200, 0.5, 2)) / done_marker, "done\n");
  // Valid JSON with a usable estimate, so only the dim, 3 in a sweep planned for 2, rules it out.
  put(s.dir.path() / run_folder(s.find(200, 0.5, 3)) / "dimension.json",
      R"({"dim":3,"estimates":[{"method":"gyration","dimension":2.4}]})");
  put(s.dir.path() / run_folder(s.find(200, 0.5, 3)) / done_marker, "done\n");

  auto report = summarize(s.dir.path());
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->missing.size(), 3u);
  // The seeds vary fastest in the plan: indices 0 to 2 are the runs at 100 particles and 3 to 5
  // those at 200.
  EXPECT_EQ(report->missing[0].index, s.find(200, 0.5, 1).index);
  EXPECT_EQ(report->missing[0].reason, "not finished (no done marker)");
  // Only a part is matched, so the test does not depend on the rest of the parser's message; the
  // check of missing.tsv takes the full text from the report.
  EXPECT_NE(report->missing[1].reason.find("not JSON"), std::string::npos);
  EXPECT_EQ(report->missing[2].reason, "dimension.json is of a run with dim 3");
  EXPECT_EQ(slurp(s.dir.path() / "missing.tsv"),
            "index\trun\treason\n"
            "3\truns/d2-n200-p0.5-sphere/seed-1\tnot finished (no done marker)\n"
            "4\truns/d2-n200-p0.5-sphere/seed-2\t" +
                report->missing[1].reason +
                "\n"
                "5\truns/d2-n200-p0.5-sphere/seed-3\tdimension.json is of a run with dim 3\n");
  // The point with no usable run still has its row, with runs 0.
  const std::string csv = slurp(s.dir.path() / "summary.csv");
  // The text after the first newline leaves out the header. In the last row the eight fields after
  // runs are empty: five statistics and three for the curve. The method is known from the runs at
  // 100 particles.
  EXPECT_EQ(csv.substr(csv.find('\n') + 1),
            "2,100,0.5,sphere,gyration,3," + render_double(*report->rows[0].stats.mean) + "," +
                render_double(*report->rows[0].stats.stddev) + "," +
                render_double(*report->rows[0].stats.standard_error) + "," +
                render_double(*report->rows[0].stats.ci95_low) + "," +
                render_double(*report->rows[0].stats.ci95_high) +
                ",,,\n2,200,0.5,sphere,gyration,0,,,,,,,,\n");

  // Once the runs are there, the list of missing runs goes away.
  for (std::uint64_t seed : {1, 2, 3}) s.finish(s.find(200, 0.5, seed), estimate("gyration", 1.7));
  auto complete = summarize(s.dir.path());
  ASSERT_TRUE(complete);
  EXPECT_TRUE(complete->missing.empty());
  EXPECT_FALSE(std::filesystem::exists(s.dir.path() / "missing.tsv"));
}

TEST(Summary, SameBytesWhateverOrderThePlanGrewIn) {
  // One folder planned at once (seeds 1, 2, 3 per point), one planned for
  // seeds 2..3 and extended by seed 1 (seeds 2, 3, 1 per point).
  made_up_sweep at_once("1..3", "100", "0.5,1");
  made_up_sweep grown("2..3", "100", "0.5,1");
  // Planning again with a wider seed range extends the stored plan. Tasks 0 to 3, seeds 2 and 3 at
  // both sticks, keep their indices, and seed 1 is appended from index 4.
  grown.plan = *make_plan(grown.dir.path(),
                          *parse_space(space::kind::square, "sphere", "1..3", "100", "0.5,1"));
  ASSERT_EQ(run_folder(grown.plan[4]), "runs/d2-n100-p0.5-sphere/seed-1");
  // Values whose sample deviation rounds differently in the order 2, 3, 1
  // (0.21512167099884036) than in 1, 2, 3 (0.21512167099884039).
  const std::map<std::uint64_t, double> by_seed = {{1, 1.709}, {2, 2.137}, {3, 1.885}};
  for (made_up_sweep* s : {&at_once, &grown}) {
    for (const task& t : s->plan) s->finish(t, estimate("gyration", by_seed.at(t.seed)));
  }
  ASSERT_TRUE(summarize(at_once.dir.path()));
  ASSERT_TRUE(summarize(grown.dir.path()));
  // If the values were summed in plan order, the last digit of the standard deviation would differ
  // between the two files.
  EXPECT_EQ(slurp(at_once.dir.path() / "summary.csv"), slurp(grown.dir.path() / "summary.csv"));
}

TEST(Summary, RefusesAFolderWithoutPlan) {
  test_folder dir;
  auto report = summarize(dir.path());
  ASSERT_FALSE(report);
  EXPECT_NE(report.error().message.find("plan.tsv does not exist"), std::string::npos);
  // The plan is read before anything is written, so a refused folder gets no summary.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "summary.csv"));
}

}  // namespace
}  // namespace dla::sweep
