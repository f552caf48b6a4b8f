// Figures decoded from the files written: PNG of the expected size with
// something drawn, SVG that is well-formed XML whose text holds the labels,
// the titles and the fitted slopes; bad inputs and unknown formats refused
// before any file appears; nothing printed on the way; and every text on the
// page and clear of the others at any panel count.
#include "dla/plot/plot.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dla/image/png_read.hpp"
#include "svg_text.hpp"

namespace {

namespace fs = std::filesystem;
using dla::plot::fit_panel;
using dla::plot::summary_figure;
using dla::plot::summary_series;

// A box count N = 3 eps^-1.71 over eps = 1 .. 512 with a bend at the largest
// boxes, as the far end of a real table has, and its local slope.
fit_panel box_count_panel() {
  // The prefactor is 3e5 and the exponent -1.71, so the title, slope, intercept and legend set
  // below all describe the data built here. Tests also use this panel as the valid starting point
  // that they spoil in one place.
  fit_panel p;
  p.title = "box counting";
  p.x_label = "box size ε (lattice units)";
  p.y_label = "occupied boxes N";
  for (int k = 0; k <= 9; ++k) {
    const double eps = std::ldexp(1.0, k);
    p.x.push_back(eps);
    // The factor 1.4 lifts the boxes at k = 8 and 9, which are eps = 256 and 512.
    p.y.push_back(3e5 * std::pow(eps, -1.71) * (k > 7 ? 1.4 : 1.0));
  }
  // A slope needs a pair of points and the first point has no predecessor. NaN fills its place so
  // that the column stays as long as x, which the writer insists on. Later entries are the log-log
  // slope from the previous point: -1.71 along the straight part, about -1.22 at eps = 256 where
  // the bend sets in, and -1.71 again at 512, since both ends of that step are lifted.
  p.local_slope.push_back(NAN);
  for (std::size_t i = 1; i < p.x.size(); ++i)
    p.local_slope.push_back(std::log10(p.y[i] / p.y[i - 1]) / std::log10(p.x[i] / p.x[i - 1]));
  // The fit range stops at 128, the last point before the bend, and leaves out eps = 1 as well.
  p.fit_low = 2;
  p.fit_high = 128;
  p.slope = -1.71;
  // The fitted line lives in log10 space, log10 N = slope * log10 eps + intercept. At eps = 1 this
  // gives log10(3e5), about 5.48.
  p.intercept = std::log10(3e5);
  p.legend = "D = 1.71 ± 0.02";
  return p;
}

// An exact power law M = 2 r^1.68, so the local slope is the same constant at each point and needs
// no NaN at the start.
fit_panel mass_radius_panel() {
  fit_panel p;
  p.title = "mass-radius #2";  // PLplot's escape character, printed as is
  p.x_label = "radius r (lattice units)";
  p.y_label = "particles within r";
  // Radii grow by half each time: 4, 6, 9 and so on up to about 346, twelve points. The fit range
  // 6 to 300 leaves out the first and the last.
  for (double r = 4; r <= 400; r *= 1.5) {
    p.x.push_back(r);
    p.y.push_back(2.0 * std::pow(r, 1.68));
    p.local_slope.push_back(1.68);
  }
  p.fit_low = 6;
  p.fit_high = 300;
  p.slope = 1.68;
  p.intercept = std::log10(2.0);
  p.legend = "D = 1.68 ± 0.03";
  return p;
}

// Two series over the same four x values, valid as returned. Neither names a panel; tests that
// need panels, a log axis or a defect set them on their own copy.
summary_figure ensemble() {
  summary_figure f;
  f.title = "ensembles of 20 runs";
  summary_series a{"N = 10000, box counting", {0.1, 0.25, 0.5, 1.0}, {}, {}, {}};
  summary_series b{"N = 10000, mass-radius", {0.1, 0.25, 0.5, 1.0}, {}, {}, {}};
  for (double s : a.x) {
    // The mean falls in a straight line from 1.845 at s = 0.1 to 1.71 at s = 1.
    const double d = 1.71 + 0.15 * (1 - s);
    a.mean.push_back(d);
    a.ci_low.push_back(d - 0.02);
    a.ci_high.push_back(d + 0.02);
    // The second series lies 0.03 lower with its upper bound on the first one's mean, so the two
    // intervals overlap at each x.
    b.mean.push_back(d - 0.03);
    b.ci_low.push_back(d - 0.06);
    b.ci_high.push_back(d);
  }
  f.series = {a, b};
  return f;
}

// Well-formed in the sense a viewer needs: every element closed in order,
// quotes balanced inside tags, one root element.
bool well_formed(const std::string& xml, std::string& why) {
  // Names of the elements still open, innermost last. A closing tag must match the last one.
  std::vector<std::string> open;
  int roots = 0;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '<') continue;
    if (xml.compare(i, 4, "<!--") == 0) {
      // Comments are skipped whole, since they may hold '<' and quotes that are not markup.
      i = xml.find("-->", i);
      // The comma operator stores the reason first and then makes false the returned value; the
      // other failures below do the same.
      if (i == std::string::npos) return why = "unclosed comment", false;
      continue;
    }
    if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
      i = xml.find('>', i);
      continue;
    }
    std::size_t end = i + 1;
    char quote = 0;
    // Looks for the '>' that ends the tag. One inside a quoted attribute value does not count, and
    // inside double quotes a single quote is plain text, and the reverse.
    for (; end < xml.size(); ++end) {
      if (quote) {
        if (xml[end] == quote) quote = 0;
      } else if (xml[end] == '"' || xml[end] == '\'') {
        quote = xml[end];
      } else if (xml[end] == '>') {
        break;
      }
    }
    if (end == xml.size()) return why = "unclosed tag", false;
    std::string tag = xml.substr(i + 1, end - i - 1);
    const bool closing = tag[0] == '/', empty = tag.back() == '/';
    std::string name = tag.substr(closing ? 1 : 0);
    // Cuts off attributes and a self-closing slash: 'g id="a"' gives 'g' and 'br/' gives 'br'. The
    // slash of a closing tag has to go first, or the cut would leave an empty name.
    name = name.substr(0, name.find_first_of(" \t\r\n/"));
    if (closing) {
      if (open.empty() || open.back() != name) return why = "misnested </" + name + ">", false;
      open.pop_back();
    } else if (!empty) {
      // An element opened while nothing else is open is a root. A self-closing one counts as well
      // but is never pushed, as no closing tag will follow.
      if (open.empty()) ++roots;
      open.push_back(name);
    } else if (open.empty()) {
      ++roots;
    }
    // Resumes behind the tag, so that a '<' inside an attribute value is not taken for a new tag.
    i = end;
  }
  if (!open.empty()) return why = "<" + open.back() + "> never closed", false;
  if (roots != 1) return why = std::to_string(roots) + " root elements", false;
  return true;
}

// A match inside a longer text is enough, but a label split over two texts is not found.
bool contains(const std::vector<std::string>& texts, const std::string& want) {
  for (const auto& t : texts)
    if (t.find(want) != std::string::npos) return true;
  return false;
}

// Where a <text> element's ink lies on the page, estimated from its anchor,
// direction and font size: glyphs at most 0.55 em wide, from 0.75 em above
// the baseline to 0.15 em below. PLplot's svg driver writes each text in a
// group flipped to y-up coordinates and places it by a matrix of its own.
struct text_box {
  std::string text;
  double x0, x1, y0, y1;  // page units, y down
};

// The n-th string from svg_texts is paired with the n-th "<text" in the source, so both must run
// in document order with one string per element.
std::vector<text_box> text_boxes(const std::string& svg, double page_height) {
  const auto texts = testsupport::svg_texts(svg);
  auto attribute = [&](std::size_t at, std::size_t end, const std::string& name) {
    // The leading space makes the whole name match, so that "x" is not found at the end of a
    // longer attribute name. A hit beyond the tag's end belongs to a later element and counts as
    // absent.
    const std::size_t k = svg.find(" " + name + "=\"", at);
    if (k == std::string::npos || k > end) return std::string();
    // The 3 covers the space, the equals sign and the opening quote around the name.
    const std::size_t from = k + name.size() + 3;
    return svg.substr(from, svg.find('"', from) - from);
  };
  std::vector<text_box> boxes;
  std::size_t at = 0;
  for (const std::string& text : texts) {
    at = svg.find("<text", at);
    const std::size_t end = svg.find('>', at);
    // Starts as the identity, which stays in force when the element has no transform, because
    // sscanf leaves unmatched entries alone.
    double m[6] = {1, 0, 0, 1, 0, 0};
    std::sscanf(attribute(at, end, "transform").c_str(), "matrix(%lf %lf %lf %lf %lf %lf)", &m[0],
                &m[1], &m[2], &m[3], &m[4], &m[5]);
    // Font size and position are required: an absent attribute comes back as an empty string, on
    // which stod throws and the test fails.
    const double size = std::stod(attribute(at, end, "font-size"));
    const double x = std::stod(attribute(at, end, "x")), y = std::stod(attribute(at, end, "y"));
    const std::string anchor = attribute(at, end, "text-anchor");
    std::size_t glyphs = 0;
    // Counts UTF-8 characters by skipping continuation bytes, so the two bytes of "ε" make one
    // glyph.
    for (char c : text) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const double width = 0.55 * size * static_cast<double>(glyphs);
    // Shift from the anchor to the left end of the text. Ten glyphs at size 20 are 110 wide, so
    // the text starts 55 to the left for "middle", 110 for "end" and 0 otherwise.
    const double u0 = anchor == "middle" ? -width / 2 : anchor == "end" ? -width : 0;
    // An inside-out box, which the first corner replaces on all four sides.
    text_box b{text, INFINITY, -INFINITY, INFINITY, -INFINITY};
    // All four corners go through the matrix, because a rotated text such as a y-axis label swaps
    // its width and height on the page.
    for (double u : {x + u0, x + u0 + width}) {
      for (double v : {y - 0.75 * size, y + 0.15 * size}) {
        const double px = m[0] * u + m[2] * v + m[4];
        // The matrix yields y measured upwards, hence the subtraction: on a page 720 high, 700
        // becomes 20 from the top.
        const double py = page_height - (m[1] * u + m[3] * v + m[5]);
        b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py), b.y1 = std::max(b.y1, py);
      }
    }
    boxes.push_back(b);
    // Moves past this tag so that the next search finds the following element.
    at = end;
  }
  return boxes;
}

// Every text inside the page, and no two texts over each other: titles and
// labels are not cut off at the edges, legend entries and a neighbouring
// panel's labels do not run into one another, and no label covers a data
// point (PLplot writes each marker as a text of its own).
const std::string marker = "○";

void expect_legible(const std::string& svg, double width, double height) {
  const auto boxes = text_boxes(svg, height);
  // Without this an SVG holding no text at all would pass both loops below.
  ASSERT_FALSE(boxes.empty());
  for (const text_box& b : boxes) {
    EXPECT_TRUE(b.x0 >= 0 && b.x1 <= width && b.y0 >= 0 && b.y1 <= height)
        << "'" << b.text << "' reaches outside the page: x " << b.x0 << ".." << b.x1 << ", y "
        << b.y0 << ".." << b.y1;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const text_box &a = boxes[i], &b = boxes[j];
      if (a.text == marker && b.text == marker) continue;  // data points may crowd
      // Two upright boxes are clear of each other when a gap separates them along either axis;
      // touching edges count as clear.
      const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
      EXPECT_TRUE(apart) << "'" << a.text << "' overlaps '" << b.text << "'";
    }
  }
}

struct PlotTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string, and the path may be taken
    // from it only afterwards. Each test gets a directory of its own.
    std::string tmpl = (fs::temp_directory_path() / "dla-plot-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file that cannot be opened reads as an empty string.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Directory order is unspecified, so callers check the count, emptiness or a single entry.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
};

// Some pixels are neither the white page nor one flat colour.
int distinct_colours(const dla::image::testing::decoded_png& png) {
  std::vector<std::uint32_t> seen;
  // Stops at 20 colours, which keeps the linear search short. Callers may therefore only ask for
  // thresholds below 20.
  for (std::size_t i = 0; i + 2 < png.rgb.size() && seen.size() < 20; i += 3) {
    std::uint32_t c = png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2];
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  return static_cast<int>(seen.size());
}

TEST_F(PlotTest, FitFigureAsPngAndSvg) {
  const std::vector<fit_panel> panels{box_count_panel(), mass_radius_panel()};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  auto png_done = dla::plot::write_fit_figure(dir / "fit.png", panels);
  // The upper-case extension must select SVG just as the lower-case one does.
  auto svg_done = dla::plot::write_fit_figure(dir / "fit.SVG", panels);
  auto one_done = dla::plot::write_fit_figure(dir / "one.png", {panels.data(), 1});
  // The captured output is collected before the assertions that may leave the test, so that
  // capturing has ended by then.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(png_done) << png_done.error().message;
  ASSERT_TRUE(svg_done) << svg_done.error().message;
  ASSERT_TRUE(one_done) << one_done.error().message;

  auto png = dla::image::testing::read_png((dir / "fit.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  // Each panel is 640 wide, so two make 1280 and the single one below makes 640.
  EXPECT_EQ(png.width, 1280u);  // two panels side by side
  EXPECT_EQ(png.height, 720u);
  EXPECT_GT(distinct_colours(png), 5);
  auto one = dla::image::testing::read_png((dir / "one.png").string());
  EXPECT_EQ(one.width, 640u);

  const std::string svg = slurp(dir / "fit.SVG");
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  const auto texts = testsupport::svg_texts(svg);
  for (const char* want :
       {"box size ε (lattice units)", "occupied boxes N", "box counting", "local slope",
        "D = 1.71 ± 0.02", "radius r (lattice units)", "particles within r", "mass-radius #2",
        "D = 1.68 ± 0.03", "fit range"}) {
    EXPECT_TRUE(contains(texts, want)) << want;
  }
  EXPECT_EQ(names().size(), 3u);  // no temporaries left
}

TEST_F(PlotTest, SummaryFigureAsPngAndSvg) {
  auto fig = ensemble();
  ::testing::internal::CaptureStderr();
  auto png_done = dla::plot::write_summary_figure(dir / "summary.png", fig);
  // The PNG was drawn with a linear x axis and the SVG now gets a logarithmic one, which covers
  // both.
  fig.log_x = true;
  auto svg_done = dla::plot::write_summary_figure(dir / "summary.svg", fig);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(png_done) << png_done.error().message;
  ASSERT_TRUE(svg_done) << svg_done.error().message;

  auto png = dla::image::testing::read_png((dir / "summary.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  EXPECT_EQ(png.width, 900u);
  EXPECT_EQ(png.height, 640u);
  EXPECT_GT(distinct_colours(png), 5);

  const std::string svg = slurp(dir / "summary.svg");
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  const auto texts = testsupport::svg_texts(svg);
  for (const char* want : {"sticking probability", "fractal dimension D", "ensembles of 20 runs",
                           "N = 10000, box counting", "N = 10000, mass-radius"}) {
    EXPECT_TRUE(contains(texts, want)) << want;
  }
}

// The spectrum of a binomial cascade (p = 0.3) at q = 0 … 4, with errors.
dla::plot::spectrum_figure cascade_spectrum() {
  dla::plot::spectrum_figure fig;
  fig.title = "growth probabilities";
  for (int k = 0; k <= 8; ++k) {
    const double q = 0.5 * k, a = std::pow(0.3, q), b = std::pow(0.7, q);
    // At q = 0 the sum is 2 and tau is -1; at q = 1 it is 0.3 + 0.7 = 1 and tau is 0.
    const double tau = -std::log2(a + b);
    // The derivative of tau with respect to q, written out.
    const double alpha = -(a * std::log2(0.3) + b * std::log2(0.7)) / (a + b);
    fig.q.push_back(q);
    fig.tau.push_back(tau);
    // At k = 2, q is 1 and tau is 0 whatever the weights, so its error is zero. The writer has to
    // accept zero errors.
    fig.tau_error.push_back(k == 2 ? 0.0 : 0.01 * q);
    fig.alpha.push_back(alpha);
    // A NaN error is allowed and must not make the figure fail, unlike the NaN in alpha itself
    // tried further down.
    fig.alpha_error.push_back(k == 0 ? NAN : 0.005);
    // The Legendre transform of tau. At q = 0 it gives 0 - (-1) = 1.
    fig.f.push_back(q * alpha - tau);
    fig.f_error.push_back(0.01);
  }
  return fig;
}

TEST_F(PlotTest, SpectrumFigureAsPngAndSvg) {
  const auto fig = cascade_spectrum();
  ::testing::internal::CaptureStderr();
  auto png_done = dla::plot::write_spectrum_figure(dir / "spectrum.png", fig);
  auto svg_done = dla::plot::write_spectrum_figure(dir / "spectrum.svg", fig);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(png_done) << png_done.error().message;
  ASSERT_TRUE(svg_done) << svg_done.error().message;
  auto png = dla::image::testing::read_png((dir / "spectrum.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  EXPECT_EQ(png.width, 1200u);
  EXPECT_EQ(png.height, 560u);
  EXPECT_GT(distinct_colours(png), 5);
  const std::string svg = slurp(dir / "spectrum.svg");
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  const auto texts = testsupport::svg_texts(svg);
  for (const char* want : {"order q", "mass exponent τ(q)", "singularity strength α",
                           "spectrum f(α)", "growth probabilities"}) {
    EXPECT_TRUE(contains(texts, want)) << want;
  }
  expect_legible(svg, 1200, 560);

  auto short_column = fig;
  short_column.f_error.pop_back();
  auto not_finite = fig;
  not_finite.alpha[3] = NAN;
  // An empty figure, a column one entry short and a NaN value. All three aim at the same name, so
  // one check afterwards shows that none left a file.
  for (const auto& bad : {dla::plot::spectrum_figure{}, short_column, not_finite}) {
    EXPECT_FALSE(dla::plot::write_spectrum_figure(dir / "bad.svg", bad));
  }
  EXPECT_FALSE(fs::exists(dir / "bad.svg"));
}

TEST_F(PlotTest, FitFigureTextStaysOnThePageAndApart) {
  // One to three panels share the page; the third repeats the first with a
  // longer legend, as a falling fit's negative slope has.
  fit_panel long_legend = box_count_panel();
  long_legend.legend = "slope -1.7100 ± 0.0200";
  const std::vector<fit_panel> all{box_count_panel(), mass_radius_panel(), long_legend};
  // The same file is overwritten in each round while the page widens by 640 per panel.
  for (std::size_t n = 1; n <= all.size(); ++n) {
    SCOPED_TRACE(std::to_string(n) + " panels");
    ASSERT_TRUE(dla::plot::write_fit_figure(dir / "fit.svg", {all.data(), n}));
    expect_legible(slurp(dir / "fit.svg"), 640.0 * static_cast<double>(n), 720);
  }
}

// Panels side by side, one per name, the title above them all, the x axis
// labelled at the data's values only, a label shared by panels listed once.
TEST_F(PlotTest, SummaryPanelsShareTheTitleAndTheLegend) {
  auto fig = ensemble();
  fig.series[0].panel = "box counting";
  fig.series[1].panel = "mass-radius";
  fig.series[0].label = fig.series[1].label = "N = 10000";
  fig.log_x = true;
  ASSERT_TRUE(dla::plot::write_summary_figure(dir / "panels.svg", fig));
  const auto texts = testsupport::svg_texts(slurp(dir / "panels.svg"));
  auto count = [&](const std::string& want) {
    // Compares whole texts, unlike contains: "1" does not match "0.1", and the title "box
    // counting" is not found inside a longer label.
    return std::count(texts.begin(), texts.end(), want);
  };
  EXPECT_EQ(count("ensembles of 20 runs"), 1);
  EXPECT_EQ(count("box counting"), 1);
  EXPECT_EQ(count("mass-radius"), 1);
  EXPECT_EQ(count("N = 10000"), 1);
  // Twice, because each of the two panels labels its own x axis.
  for (const char* at : {"0.1", "0.25", "0.5", "1"}) EXPECT_EQ(count(at), 2) << at;
  EXPECT_EQ(count("10"), 0);  // no decade labels of a log axis's own
  EXPECT_EQ(dla::plot::tick_label(100000), "100,000");
  EXPECT_EQ(dla::plot::tick_label(1000), "1,000");
  EXPECT_EQ(dla::plot::tick_label(999), "999");
  EXPECT_EQ(dla::plot::tick_label(0.05), "0.05");
}

TEST_F(PlotTest, SummaryTextStaysOnThePageAndApart) {
  auto fig = ensemble();
  for (int k = 0; k < 6; ++k) {
    // A copy of one of the two original series in turn; the index stays 0 or 1 while the list
    // grows to eight. The long labels make the legend hard to fit.
    summary_series s = fig.series[k % 2];
    s.label = "N = 100000, radius of gyration " + std::to_string(k);
    for (double& m : s.mean) m += 0.01 * k;
    fig.series.push_back(s);
  }
  ASSERT_TRUE(dla::plot::write_summary_figure(dir / "summary.svg", fig));
  expect_legible(slurp(dir / "summary.svg"), 900, 640);
}

TEST_F(PlotTest, RefusesBadInputBeforeAnyFileAppears) {
  // Applies one change to a valid panel, so that a refusal can only come from that change.
  auto panel = [](auto change) {
    fit_panel p = box_count_panel();
    change(p);
    return p;
  };
  struct Case {
    const char* name;
    fit_panel p;
  };
  const Case cases[] = {
      {"no points", panel([](fit_panel& p) { p.x.clear(), p.y.clear(), p.local_slope.clear(); })},
      {"x and y lengths", panel([](fit_panel& p) { p.y.pop_back(); })},
      {"local slope length", panel([](fit_panel& p) { p.local_slope.pop_back(); })},
      {"zero count on a log axis", panel([](fit_panel& p) { p.y[3] = 0; })},
      {"infinite x", panel([](fit_panel& p) { p.x[0] = INFINITY; })},
      {"reversed fit range", panel([](fit_panel& p) { std::swap(p.fit_low, p.fit_high); })},
      {"fit range from zero", panel([](fit_panel& p) { p.fit_low = 0; })},
      {"NaN slope", panel([](fit_panel& p) { p.slope = NAN; })},
  };
  for (const Case& c : cases) {
    auto done = dla::plot::write_fit_figure(dir / "fit.png", {&c.p, 1});
    EXPECT_FALSE(done) << c.name;
  }
  // No panels at all is refused too.
  EXPECT_FALSE(dla::plot::write_fit_figure(dir / "fit.png", {}));

  auto summary = [](auto change) {
    summary_figure f = ensemble();
    change(f);
    return f;
  };
  // In turn: no series, a bound column one entry short, a NaN mean, and x values of zero, which
  // have no logarithm, on a log axis.
  const summary_figure bad_summaries[] = {
      summary([](summary_figure& f) { f.series.clear(); }),
      summary([](summary_figure& f) { f.series[1].ci_high.pop_back(); }),
      summary([](summary_figure& f) { f.series[0].mean[2] = NAN; }),
      summary([](summary_figure& f) { f.series[0].x.assign(4, 0.0), f.log_x = true; }),
  };
  for (const auto& f : bad_summaries)
    EXPECT_FALSE(dla::plot::write_summary_figure(dir / "s.svg", f));
  // Checks the whole directory, so a leftover temporary under another name would fail as well.
  EXPECT_TRUE(names().empty());
}

TEST_F(PlotTest, UnknownFormatsAndUnwritablePathsAreErrors) {
  const std::vector<fit_panel> panels{box_count_panel()};
  // The last extension decides: "fit.png.tmp" is refused although it contains ".png", and "fit"
  // has none.
  for (const char* name : {"fit.jpg", "fit", "fit.png.tmp", "fit.pdf"}) {
    auto done = dla::plot::write_fit_figure(dir / name, panels);
    ASSERT_FALSE(done) << name;
    EXPECT_NE(done.error().message.find(name), std::string::npos) << done.error().message;
    EXPECT_FALSE(dla::plot::write_summary_figure(dir / name, ensemble())) << name;
  }
  EXPECT_TRUE(names().empty());

  // The format is valid here, but the folder does not exist. The message must carry the path, so
  // that the user can tell which one failed.
  auto missing = dla::plot::write_fit_figure(dir / "no-such" / "fit.svg", panels);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no-such/fit.svg"), std::string::npos);

  // An old figure stays until a new one is complete.
  std::ofstream(dir / "kept.png") << "old";
  fit_panel bad = box_count_panel();
  // A negative count has no place on a log axis, so the write is refused with the old file already
  // there.
  bad.y[0] = -1;
  EXPECT_FALSE(dla::plot::write_fit_figure(dir / "kept.png", {&bad, 1}));
  EXPECT_EQ(slurp(dir / "kept.png"), "old");
  // With a single entry expected, the comparison does not depend on directory order.
  EXPECT_EQ(names(), std::vector<std::string>{"kept.png"});
}

}  // namespace
