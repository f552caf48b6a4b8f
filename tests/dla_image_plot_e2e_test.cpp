// End-to-end tests of `dla image` and `dla plot`: the files are decoded and
// checked against the command line that made them (the PNG's size for
// --size and --axis, the background, the PLY's vertex count, the SVG's axis
// labels and fitted slopes), and every failure is one line, status 1, with
// nothing left under the output name or beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dla/image/png_read.hpp"
#include "dla/report/dimension_file.hpp"
#include "run_program.hpp"
#include "svg_text.hpp"

namespace {

using testsupport::in;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;

// Extent in cells (max - min + 1) of each column of a positions file.
std::vector<int> extents(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  // Drops the header row, whose text std::stoi would throw on.
  std::getline(lines, line);
  std::vector<int> low, high;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    for (std::size_t i = 0; std::getline(fields, field, ','); ++i) {
      const int v = std::stoi(field);
      // The first data row sets the number of columns and seeds both bounds with its own values,
      // so columns that are all negative or all positive still come out right.
      if (low.size() <= i) low.push_back(v), high.push_back(v);
      low[i] = std::min(low[i], v);
      high[i] = std::max(high[i], v);
    }
  }
  std::vector<int> out;
  // Both end cells count: a column running from -3 to 4 spans 8 cells. A file without data rows
  // gives an empty vector.
  for (std::size_t i = 0; i < low.size(); ++i) out.push_back(high[i] - low[i] + 1);
  return out;
}

class DlaPictures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    // The second argument is the particle count that the PLY test expects back: 1000 here, 300 for
    // cubic.csv.
    ASSERT_EQ(run_program("model", {"5", "1000", "1", "square.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("clustra-d3-face", {"3", "300", "1", "cubic.csv"}, in(*dir_)).status, 0);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static testsupport::RunResult dla(const std::vector<std::string>& args) {
    return run_program("dla", args, in(*dir_));
  }
  // The PNG reader runs inside the test process, not in the programs' working folder, so it needs
  // the folder in front of the name.
  static std::string path(const std::string& name) { return (*dir_ / name).string(); }

  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> DlaPictures::dir_;

TEST_F(DlaPictures, PngSizeFollowsSizeAndAxis) {
  // The long side is --size exactly, the short one in proportion, whether
  // cells are larger than a pixel (at 1024 and 300) or smaller (at 64 and 7).
  const std::vector<int> square = extents(*read_file(*dir_ / "square.csv"));
  for (const int size : {1024, 300, 64, 7}) {
    const auto r = dla({"image", "square.csv", "s.png", "--size", std::to_string(size)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const auto png = dla::image::testing::read_png(path("s.png"));
    ASSERT_TRUE(png.ok) << png.message;
    const int long_side = std::max(square[0], square[1]);
    const int short_side = std::min(square[0], square[1]);
    EXPECT_EQ(static_cast<int>(std::max(png.width, png.height)), size);
    EXPECT_EQ(static_cast<int>(std::min(png.width, png.height)),
              std::max(1L, std::lround(double(short_side) * size / long_side)))
        << size;
  }
  // Cubic views: along z the picture spans x and y, along x it spans y and z.
  const std::vector<int> cubic = extents(*read_file(*dir_ / "cubic.csv"));
  struct View {
    std::string axis;
    int across, up;
  };
  for (const View& v : {View{"z", cubic[0], cubic[1]}, View{"x", cubic[1], cubic[2]},
                        View{"y", cubic[2], cubic[0]}}) {
    const auto r = dla({"image", "cubic.csv", "c.png", "--axis", v.axis, "--size", "1000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto png = dla::image::testing::read_png(path("c.png"));
    ASSERT_TRUE(png.ok) << png.message;
    const double per_cell = 1000.0 / std::max(v.across, v.up);
    EXPECT_EQ(static_cast<int>(png.width), std::lround(v.across * per_cell)) << v.axis;
    EXPECT_EQ(static_cast<int>(png.height), std::lround(v.up * per_cell)) << v.axis;
  }
}

// A 3D picture reads as 3D: spheres shaded across their pixels (neighbouring
// lit pixels mostly differ) in many more colours than the 256 of the colour
// map alone, from an axis and from a free view.
TEST_F(DlaPictures, CubicPicturesAreShadedSpheres) {
  for (const std::vector<std::string>& view :
       {std::vector<std::string>{}, std::vector<std::string>{"--view", "30,20"}}) {
    std::vector<std::string> args = {"image", "cubic.csv", "shaded.png", "--size", "600"};
    args.insert(args.end(), view.begin(), view.end());
    const auto r = dla(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto png = dla::image::testing::read_png(path("shaded.png"));
    ASSERT_TRUE(png.ok) << png.message;
    EXPECT_EQ(std::max(png.width, png.height), 600u);
    std::size_t pairs = 0, differ = 0;
    std::vector<bool> colours(1 << 24);
    std::size_t distinct = 0;
    for (std::uint32_t y = 0; y < png.height; ++y) {
      for (std::uint32_t x = 0; x + 1 < png.width; ++x) {
        const std::uint8_t *a = png.at(x, y), *b = png.at(x + 1, y);
        const int la = a[0] + a[1] + a[2], lb = b[0] + b[1] + b[2];
        const std::size_t key = std::size_t{a[0]} << 16 | std::size_t{a[1]} << 8 | a[2];
        if (la > 0 && !colours[key]) colours[key] = true, ++distinct;
        if (la == 0 || lb == 0) continue;
        ++pairs;
        differ += la != lb;
      }
    }
    EXPECT_GT(pairs, 5000u);
    EXPECT_GT(differ, pairs * 3 / 4);
    EXPECT_GT(distinct, 2000u);
  }
}

// A line of sight belongs to a 3D aggregate: asked of a planar one, or asked
// twice, it is a usage error (status 2) and nothing is written.
TEST_F(DlaPictures, LinesOfSightAreRefusedWhereTheyMeanNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"image", "square.csv", "bad.png", "--axis", "x"},
       "error: --axis chooses a line of sight in space, but square.csv is a planar aggregate\n"},
      {{"image", "square.csv", "bad.png", "--view", "10,20"},
       "error: --view chooses a line of sight in space, but square.csv is a planar aggregate\n"},
      {{"image", "cubic.csv", "bad.png", "--axis", "x", "--view", "10,20"},
       "error: --axis and --view both choose the line of sight; give one of them\n"},
      {{"image", "cubic.csv", "bad.png", "--view", "10"},
       "error: invalid value '10' for '--view <AZ,EL>': expected two finite numbers of degrees, "
       "azimuth and elevation, as AZ,EL\n"},
      {{"image", "cubic.csv", "bad.png", "--view", "nan,1"},
       "error: invalid value 'nan,1' for '--view <AZ,EL>': expected two finite numbers of "
       "degrees, azimuth and elevation, as AZ,EL\n"},
  };
  for (const Case& c : cases) {
    const auto r = dla(c.args);
    EXPECT_EQ(r.status, 2) << c.args[4];
    EXPECT_EQ(r.err, c.error + "\nFor more information, try '--help'.\n");
    EXPECT_FALSE(std::filesystem::exists(path("bad.png")));
  }
}

TEST_F(DlaPictures, BackgroundColour) {
  for (const std::string back : {"black", "white"}) {
    ASSERT_EQ(dla({"image", "square.csv", "b.png", "--background", back}).status, 0);
    const auto png = dla::image::testing::read_png(path("b.png"));
    ASSERT_TRUE(png.ok) << png.message;
    const std::uint8_t want = back == "white" ? 255 : 0;
    std::size_t background = 0;
    for (std::uint32_t y = 0; y < png.height; ++y) {
      for (std::uint32_t x = 0; x < png.width; ++x) {
        const std::uint8_t* p = png.at(x, y);
        // The comparison adds 1 for a pixel whose three channels all match, otherwise 0.
        background += p[0] == want && p[1] == want && p[2] == want;
      }
    }
    // A DLA cluster fills a small part of its bounding box.
    EXPECT_GT(background, std::size_t{png.width} * png.height / 2) << back;
  }
}

TEST_F(DlaPictures, PlyHoldsEveryParticle) {
  for (const auto& [input, count] : {std::pair<std::string, int>{"cubic.csv", 300},
                                     std::pair<std::string, int>{"square.csv", 1000}}) {
    // The upper-case ending checks that the picture type is recognised whatever the case of the
    // name.
    const auto r = dla({"image", input, "cloud.PLY"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ply = *read_file(*dir_ / "cloud.PLY");
    EXPECT_EQ(ply.rfind("ply\nformat binary_little_endian 1.0\n", 0), 0u);
    // The newlines on both sides make the count match whole, so 300 is not found inside 3000.
    EXPECT_NE(ply.find("\nelement vertex " + std::to_string(count) + "\n"), std::string::npos);
    // 11 is the length of the marker with its newline, so body is the offset of the first vertex.
    // Each vertex takes 12 + 4 + 3 = 19 bytes, which makes 5700 for 300 particles.
    const std::size_t body = ply.find("end_header\n") + 11;
    // x, y, z floats, the order as uint, red, green, blue bytes.
    EXPECT_EQ(ply.size() - body, static_cast<std::size_t>(count) * 19) << input;
  }
}

TEST_F(DlaPictures, PlotHoldsLabelsWithUnitsAndTheFittedSlopes) {
  const auto json = dla({"dimension", "square.csv", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto estimates = dla::report::parse_dimension_json(json.out);
  ASSERT_TRUE(estimates) << estimates.error().message;

  const auto r = dla({"plot", "square.csv", "fit.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  std::string all;
  for (const std::string& t : testsupport::svg_texts(*read_file(*dir_ / "fit.svg"))) {
    all += t + "\n";
  }
  for (const std::string label :
       {"number of particles n", "Rg (lattice spacings)", "local D",
        "distance from the seed r (lattice spacings)", "particles within r",
        "box side s (lattice spacings)", "occupied boxes N"}) {
    EXPECT_NE(all.find(label), std::string::npos) << label << "\n" << all;
  }
  // The g of R_g is a subscript: PLplot lowers it (a positive dy) in a
  // smaller tspan of its own.
  const std::string svg = *read_file(*dir_ / "fit.svg");
  const std::string lowered = "&#x52;<tspan dy=\"";
  const std::size_t rg = svg.find(lowered);
  ASSERT_NE(rg, std::string::npos);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(svg[rg + lowered.size()])))
      << svg.substr(rg, 60);
  EXPECT_NE(svg.find("&#x67;", rg), std::string::npos);
  // The slope of each panel: 1/D for gyration, D for mass-radius, -D for
  // box counting.
  const auto& e = estimates.value().estimates;
  ASSERT_EQ(e.size(), 3u);
  const double slopes[] = {1 / e[0].dimension, e[1].dimension, -e[2].dimension};
  for (const double slope : slopes) {
    char text[32];
    std::snprintf(text, sizeof text, "slope %.4f", slope);
    EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
  }

  // One method, as PNG.
  const auto png_run = dla({"plot", "square.csv", "fit.png", "--method", "box-counting"});
  ASSERT_EQ(png_run.status, 0) << png_run.err;
  const auto png = dla::image::testing::read_png(path("fit.png"));
  ASSERT_TRUE(png.ok) << png.message;
  EXPECT_GT(png.width, 100u);
}

TEST(DlaPicturesFailures, OneLineStatusOneAndNothingWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the whole of standard error
  };
  const std::vector<Case> cases = {
      {{"image", "a.csv", "a.gif"},
       "error: a.gif: unknown picture type; the name must end in .png (a picture) or .ply (a "
       "point cloud)\n"},
      {{"image", "a.csv", "no-such/a.png"}, ""},
      {{"image", "absent.csv", "a.png"},
       "error: absent.csv: No such file or directory (os error 2, kind NotFound)\n"},
      {{"image", "table.csv", "a.png"},
       "error: table.csv: a box-count table holds no particles; expected a positions file or a "
       "full-data JSON history\n"},
      {{"plot", "a.csv", "a.pdf"}, ""},
      {{"plot", "a.csv", "no-such/a.svg"}, ""},
      {{"plot", "absent.csv", "a.svg"},
       "error: absent.csv: No such file or directory (os error 2, kind NotFound)\n"},
      {{"image", "a.csv", "."}, ""},
      // A folder where a file is read is refused, not an abort.
      {{"image", "a.csv", "a.png", "--harmonic", "."},
       "error: .: Is a directory (os error 21, kind IsADirectory)\n"},
      {{"image", "a.csv", "a.png", "--harmonic", "absent.csv"},
       "error: absent.csv: No such file or directory (os error 2, kind NotFound)\n"},
      {{"plot", ".", "a.svg"}, "error: .: Is a directory (os error 21, kind IsADirectory)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(run_program("model", {"1", "300", "1", "a.csv"}, in(dir)).status, 0);
    testsupport::write_file(dir / "table.csv", "w,n_occupied\n2.0,3\n");
    const auto r = run_program("dla", c.args, in(dir));
    EXPECT_EQ(r.status, 1) << c.args[2];
    EXPECT_EQ(r.out, "");
    if (c.error.empty()) {
      EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, c.error);
    }
    // Only the inputs remain: no picture, no temporary beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.csv", "table.csv"})) << c.args[2];
  }
}

}  // namespace
