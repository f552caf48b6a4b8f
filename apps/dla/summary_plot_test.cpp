// The summary figure drawn from summary rows: what a single run and a wide
// range of probabilities become, and a picture that never outlives its table.
#include "dla/summary_plot.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace dla::app {
namespace {

sweep::summary_row row(std::uint64_t particles, double stick, const char* method, std::size_t runs,
                       double mean, double half_width) {
  sweep::summary_row r;
  r.point = {.dim = 2, .particles = particles, .stick = stick};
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
  const std::vector<sweep::summary_row> rows = {
      row(1000, 0.5, "gyration", 3, 1.5, 0.25), row(1000, 0.5, "box-counting", 1, 1.375, 0),
      row(1000, 1, "gyration", 3, 1.75, 0.5), row(1000, 1, "box-counting", 0, 0, 0),
      row(5000, 0.5, "gyration", 2, 1.65, 0.3)};
  const plot::summary_figure figure = summary_figure_of(rows);
  ASSERT_EQ(figure.series.size(), 3u);
  EXPECT_EQ(figure.series[0].label, "N=1000 gyration");
  EXPECT_EQ(figure.series[0].stick, (std::vector<double>{0.5, 1}));
  EXPECT_EQ(figure.series[0].mean, (std::vector<double>{1.5, 1.75}));
  EXPECT_EQ(figure.series[0].ci_low, (std::vector<double>{1.25, 1.25}));
  EXPECT_EQ(figure.series[0].ci_high, (std::vector<double>{1.75, 2.25}));
  // One run has no interval: a bar of no length at its value. No run: no point.
  EXPECT_EQ(figure.series[1].stick, (std::vector<double>{0.5}));
  EXPECT_EQ(figure.series[1].ci_low, (std::vector<double>{1.375}));
  EXPECT_EQ(figure.series[1].ci_high, (std::vector<double>{1.375}));
  EXPECT_EQ(figure.series[2].label, "N=5000 gyration");
  EXPECT_FALSE(figure.log_stick);
  EXPECT_EQ(figure.title, "square lattice, release sphere, 95 % intervals");

  // Probabilities a factor of ten apart or more: a logarithmic axis.
  EXPECT_TRUE(summary_figure_of({row(1000, 0.05, "gyration", 2, 1.5, 0.1),
                                 row(1000, 0.5, "gyration", 2, 1.6, 0.1)})
                  .log_stick);
  EXPECT_TRUE(summary_figure_of({row(1000, 0.5, "gyration", 0, 0, 0)}).series.empty());
}

TEST(SummaryPlotTest, APictureIsWrittenOnlyOfATableWithRunsAndAStaleOneRemoved) {
  std::string name = (std::filesystem::temp_directory_path() / "dla-summary-XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const std::filesystem::path dir = name;

  auto drawn = write_summary_plot(
      dir, {row(1000, 0.5, "gyration", 3, 1.6, 0.1), row(1000, 1, "gyration", 1, 1.7, 0)});
  ASSERT_TRUE(drawn) << drawn.error().message;
  EXPECT_TRUE(*drawn);
  std::ifstream in(summary_plot_path(dir), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");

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
