// The summary figure drawn from summary rows: what a single run and a wide
// range of probabilities become, and a picture that never outlives its table.
#include "dla/summary_plot.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>

#include <iterator>
#include <string>
#include "dla/image/colour.hpp"

namespace dla::app {
namespace {

// Checks the figure built from hand-made rows, then the file written to a temporary folder. The
// helper makes a row as its number of runs implies: none gives no mean, one gives a mean without
// an interval, two or more give the mean plus and minus half_width. The tests feed such rows to
// summary_figure_of and compare labels, order, bars, axis, title, markers and colours. The last
// test calls write_summary_plot twice on one folder, so that the second call finds the picture of
// the first.
sweep::summary_row row(std::uint64_t particles, double stick, const char* method, std::size_t runs,
                       double mean, double half_width) {
  sweep::summary_row r;
  r.point = {.kind = dla::space::kind::square, .particles = particles, .stick = stick};
  r.method = method;
  r.stats.runs = runs;
  if (runs >= 1) r.stats.mean = mean;
  if (runs >= 2) {
    r.stats.ci95_low = mean - half_width;
    r.stats.ci95_high = mean + half_width;
  }
  return r;
}

TEST(SummaryPlotTest, SeriesPerSizeAndMethodSingleRunsWithoutABar) {
  // Four of the five rows have a mean. Both gyration rows at 1000 share a series, box-counting
  // keeps one point there, and 5000 starts the third series.
  const std::vector<sweep::summary_row> rows = {
      row(1000, 0.5, "gyration", 3, 1.5, 0.25), row(1000, 0.5, "box-counting", 1, 1.375, 0),
      row(1000, 1, "gyration", 3, 1.75, 0.5), row(1000, 1, "box-counting", 0, 0, 0),
      row(5000, 0.5, "gyration", 2, 1.65, 0.3)};
  const plot::summary_figure figure = summary_figure_of(rows);
  ASSERT_EQ(figure.series.size(), 3u);
  // Sizes and sticks both vary: a panel per method, a line per size.
  EXPECT_EQ(figure.series[0].label, "N=1000");
  EXPECT_EQ(figure.series[0].panel, "gyration");
  EXPECT_EQ(figure.series[1].panel, "box-counting");
  EXPECT_EQ(figure.series[0].x, (std::vector<double>{0.5, 1}));
  EXPECT_EQ(figure.series[0].mean, (std::vector<double>{1.5, 1.75}));
  // The lower ends are 1.5 - 0.25 and 1.75 - 0.5, both 1.25. These values are exact in binary, so
  // comparing doubles for equality holds.
  EXPECT_EQ(figure.series[0].ci_low, (std::vector<double>{1.25, 1.25}));
  EXPECT_EQ(figure.series[0].ci_high, (std::vector<double>{1.75, 2.25}));
  // One run has no interval: a bar of no length at its value. No run: no point.
  EXPECT_EQ(figure.series[1].x, (std::vector<double>{0.5}));
  EXPECT_EQ(figure.series[1].ci_low, (std::vector<double>{1.375}));
  EXPECT_EQ(figure.series[1].ci_high, (std::vector<double>{1.375}));
  // Series stand in the order their first row appears, so 5000 comes last.
  EXPECT_EQ(figure.series[2].label, "N=5000");
  EXPECT_EQ(figure.series[2].panel, "gyration");
  // The sticks run from 0.5 to 1, and 1 is below 10 * 0.5.
  EXPECT_FALSE(figure.log_x);
  // The run counts are 3, 1, 3 and 2; the row with 0 runs does not lower the range to 0. The
  // release is the default one, as the helper sets none.
  EXPECT_EQ(figure.title, "square lattice, release sphere, 1–3 seeds per point, 95 % intervals");

  // Probabilities a factor of ten apart or more: a logarithmic axis.
  EXPECT_TRUE(summary_figure_of({row(1000, 0.05, "gyration", 2, 1.5, 0.1),
                                 row(1000, 0.5, "gyration", 2, 1.6, 0.1)})
                  .log_x);
  // The only row has no mean, so the figure comes back before any series is made.
  EXPECT_TRUE(summary_figure_of({row(1000, 0.5, "gyration", 0, 0, 0)}).series.empty());
}

// What varies goes on the x axis; what is fixed goes into the title.
TEST(SummaryPlotTest, TheVaryingParameterIsTheXAxis) {
  struct test_case {
    const char* name;
    std::vector<sweep::summary_row> rows;
    std::string x_label;
    bool log_x;
    std::vector<std::string> labels;
    // The x values of the first series only, in ascending order whatever the order of the rows.
    std::vector<double> first_x;
    std::string title;
  };
  // The first case mixes methods and sizes, so points must find their own series. The second lists
  // stick 1 before 0.1, so it passes only if points are sorted, and its span of exactly 10 already
  // makes the axis logarithmic. The third has one size and one stick, which leaves the stick on
  // the x axis, and its single run asks for "seed" without the s.
  const test_case cases[] = {
      {"sizes at one stick: D against N",
       {row(1000, 0.5, "gyration", 4, 1.6, 0.1), row(1000, 0.5, "box-counting", 4, 1.5, 0.1),
        row(10000, 0.5, "gyration", 4, 1.65, 0.1), row(100000, 0.5, "gyration", 4, 1.7, 0.1),
        row(10000, 0.5, "box-counting", 4, 1.55, 0.1)},
       "number of particles N",
       true,
       {"gyration", "box-counting"},
       {1000, 10000, 100000},
       "square lattice, release sphere, stick 0.5, 4 seeds per point, 95 % intervals"},
      {"sticks at one size: D against the stick",
       {row(5000, 1, "gyration", 8, 1.7, 0.1), row(5000, 0.1, "gyration", 8, 1.8, 0.1)},
       "sticking probability",
       true,
       {"N=5000 gyration"},
       {0.1, 1},
       "square lattice, release sphere, N = 5,000, 8 seeds per point, 95 % intervals"},
      {"a single point",
       {row(5000, 1, "gyration", 1, 1.7, 0), row(5000, 1, "mass-radius", 1, 1.72, 0)},
       "sticking probability",
       false,
       {"N=5000 gyration", "N=5000 mass-radius"},
       {1},
       "square lattice, release sphere, N = 5,000, 1 seed per point, 95 % intervals"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    const plot::summary_figure figure = summary_figure_of(c.rows);
    EXPECT_EQ(figure.x_label, c.x_label);
    EXPECT_EQ(figure.log_x, c.log_x);
    // ASSERT rather than EXPECT, because the lines below index the series by this count.
    ASSERT_EQ(figure.series.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i)
      EXPECT_EQ(figure.series[i].label, c.labels[i]);
    EXPECT_EQ(figure.series[0].x, c.first_x);
    EXPECT_EQ(figure.title, c.title);
  }
}

// Methods are told apart by markers, sizes by colours of one palette.
TEST(SummaryPlotTest, MarkersPerMethodColoursPerSize) {
  // Two sizes, two sticks and two methods give a panel per method; the last two rows add a second
  // point to series 0 and 2 instead of opening new ones.
  const plot::summary_figure figure = summary_figure_of(
      {row(1000, 0.5, "gyration", 2, 1.6, 0.1), row(1000, 0.5, "box-counting", 2, 1.5, 0.1),
       row(4000, 0.5, "gyration", 2, 1.65, 0.1), row(4000, 0.5, "box-counting", 2, 1.55, 0.1),
       row(1000, 1, "gyration", 2, 1.7, 0.1), row(4000, 1, "gyration", 2, 1.7, 0.1)});
  ASSERT_EQ(figure.series.size(), 4u);  // N=1000 gyration, box-counting; N=4000 both
  // Series 0 and 2 are both gyration at different sizes; 0 and 1 are both N=1000 with different
  // methods.
  EXPECT_EQ(figure.series[0].marker, figure.series[2].marker);
  EXPECT_NE(figure.series[0].marker, figure.series[1].marker);
  EXPECT_EQ(figure.series[0].colour, figure.series[1].colour);
  EXPECT_NE(figure.series[0].colour, figure.series[2].colour);
  const auto v = image::viridis();
  // Rank 0 of two sizes has t = 0, the first entry of the table.
  EXPECT_EQ(*figure.series[0].colour, (std::array<std::uint8_t, 3>{v[0].r, v[0].g, v[0].b}));
  // Rank 1 of two has t = 0.8, and 0.8 * 255 = 204.
  const image::rgb far = v[204];  // 80 % of the way
  EXPECT_EQ(*figure.series[2].colour, (std::array<std::uint8_t, 3>{far.r, far.g, far.b}));
}

TEST(SummaryPlotTest, APictureIsWrittenOnlyOfATableWithRunsAndAStaleOneRemoved) {
  std::string name = (std::filesystem::temp_directory_path() / "dla-summary-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X's, so it needs a writable buffer, and dir can
  // be taken from name only afterwards.
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const std::filesystem::path dir = name;

  auto drawn = write_summary_plot(
      dir, {row(1000, 0.5, "gyration", 3, 1.6, 0.1), row(1000, 1, "gyration", 1, 1.7, 0)});
  ASSERT_TRUE(drawn) << drawn.error().message;
  EXPECT_TRUE(*drawn);
  std::ifstream in(summary_plot_path(dir), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // The eight bytes of the PNG signature; binary mode keeps its line-end bytes as they are.
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");

  // The same folder with a table that has no run: the call succeeds, reports false and takes the
  // earlier picture away.
  auto nothing = write_summary_plot(dir, {row(1000, 0.5, "gyration", 0, 0, 0)});
  ASSERT_TRUE(nothing) << nothing.error().message;
  EXPECT_FALSE(*nothing);
  EXPECT_FALSE(std::filesystem::exists(summary_plot_path(dir)));
  // Only the picture was ever there: no temporary is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dla::app
