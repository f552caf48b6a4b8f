// End-to-end tests of `dla harmonic`: its files and JSON on an aggregate grown
// by `model` (every hit on a free site next to a particle, the hits summing to
// the probes, τ(1) = 0), the same seed giving the same bytes, the cubic
// lattice, every bad input refused with one line, and a SIGTERM that stops the
// probes and writes nothing. Off the lattice (an aggregate of `dla grow
// --space continuum`): one row per particle, in the file's order and with its
// coordinates, and --walk refused as `dla grow` refuses it there.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dla/image/colour.hpp"
#include "dla/image/png_read.hpp"
#include "run_on_terminal.hpp"
#include "run_program.hpp"
#include "svg_text.hpp"

// POSIX leaves this declaration to the program. It is handed to posix_spawn below so that the
// child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::in;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::write_file;

// Splits at newlines and commas with no notion of quoting. The header stays as row 0, so data
// starts at index 1. An empty field at the end of a line is dropped, and an empty line gives a row
// without fields, so check the size before indexing into doubtful input.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// The tests share one directory of inputs that is filled once. Each test therefore writes under
// output names of its own, and a new test must not reuse or change a name that another one reads.
class DlaHarmonic : public testing::Test {
 protected:
  // A failing ASSERT leaves this function at once, so the inputs after it are not made. The
  // box-count table is derived from square.csv and has to come after it.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    ASSERT_EQ(run_program("model", {"3", "600", "1", "square.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("model", {"--dim", "3", "3", "1500", "1", "cubic.csv"}, in(*dir_)).status,
              0);
    ASSERT_EQ(run_program("model", {"3", "60", "1", "small.csv"}, in(*dir_)).status, 0);
    // As many particles as square.csv but from another seed, so a table made for one can be told
    // from the other by positions and not by size.
    ASSERT_EQ(run_program("model", {"4", "600", "1", "other.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("tools", {"box-count", "square.csv", "fd.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("dla",
                          {"grow", "--space", "continuum", "--particles", "500", "--seed", "2",
                           "--out", "disks"},
                          in(*dir_))
                  .status,
              0);
    // Particles off the lattice are disks of diameter 1, so centres 0.75 apart overlap; this is
    // the input for the refusal below.
    write_file(*dir_ / "overlap.csv", "x,y\n0.0,0.0\n0.75,0.0\n");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // Runs inside the shared directory, so tests pass plain file names and can expect them unchanged
  // in the output.
  static testsupport::RunResult dla(std::vector<std::string> args) {
    args.insert(args.begin(), "harmonic");
    return run_program("dla", args, in(*dir_));
  }

  // Static because GoogleTest builds a new fixture object for each test, while the directory has
  // to outlive them all until the suite is torn down.
  static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> DlaHarmonic::dir_;

TEST_F(DlaHarmonic, WritesEveryPerimeterSiteWithItsHitsAndTheSpectrum) {
  const auto run = dla({"square.csv", "--probes", "3000", "--out", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("D_1"), std::string::npos);
  EXPECT_NE(run.out.find("files in out: harmonic.csv spectrum.csv"), std::string::npos);

  // The input is read back into a set so that each reported site can be checked against the
  // particles themselves. The header is recognised by its first cell.
  std::set<std::pair<int, int>> particles;
  for (const auto& row : csv_rows(*read_file(*dir_ / "square.csv"))) {
    if (row[0] == "x") continue;
    particles.insert({std::stoi(row[0]), std::stoi(row[1])});
  }
  const auto rows = csv_rows(*read_file(*dir_ / "out" / "harmonic.csv"));
  // A fatal check, since rows[0] is read next and the loop would otherwise pass without looking at
  // a single site.
  ASSERT_GT(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"x", "y", "hits", "probability"}));
  long long hits = 0;
  double probability = 0;
  std::set<std::pair<int, int>> sites;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const int x = std::stoi(rows[i][0]), y = std::stoi(rows[i][1]);
    // insert reports false when the pair is already there, which exposes a site listed twice.
    EXPECT_TRUE(sites.insert({x, y}).second) << "listed twice: " << x << "," << y;
    EXPECT_FALSE(particles.count({x, y})) << x << "," << y;
    // Only the four edge neighbours count; a site that touches a particle just at a corner does
    // not belong to the perimeter.
    const bool next_to_one = particles.count({x + 1, y}) || particles.count({x - 1, y}) ||
                             particles.count({x, y + 1}) || particles.count({x, y - 1});
    EXPECT_TRUE(next_to_one) << x << "," << y;
    hits += std::stoll(rows[i][2]);
    probability += std::stod(rows[i][3]);
  }
  // Hits that sum to the number of probes mean that no probe was lost and none was counted twice.
  EXPECT_EQ(hits, 3000);
  // The tolerance covers the rounding of the printed probabilities and of their sum.
  EXPECT_NEAR(probability, 1.0, 1e-9);

  const auto spectrum = csv_rows(*read_file(*dir_ / "out" / "spectrum.csv"));
  // The header and 17 orders q; q = 1 is the third of them, hence index 3 below.
  ASSERT_EQ(spectrum.size(), 18u);
  EXPECT_EQ(spectrum[0], (std::vector<std::string>{"q", "tau", "tau_stderr", "dq", "dq_stderr",
                                                   "alpha", "alpha_stderr", "f", "f_stderr"}));
  EXPECT_EQ(spectrum[3][0], "1.0");
  // The probabilities add up to 1 at every box size, so the sum for q = 1 has no slope. The text
  // must be exactly 0.0, not a tiny remainder or a negative zero.
  EXPECT_EQ(spectrum[3][1], "0.0");  // τ(1) = 0
}

TEST_F(DlaHarmonic, CountsEachParticleOffTheLatticeInTheFilesOrder) {
  const auto run = dla({"disks/positions.csv", "--probes", "4000", "--out", "disks-out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4000 probes (seed 1) on 500 particles"), std::string::npos) << run.out;
  const auto particles = csv_rows(*read_file(*dir_ / "disks" / "positions.csv"));
  const auto rows = csv_rows(*read_file(*dir_ / "disks-out" / "harmonic.csv"));
  // Both files have a header, so equal sizes mean one row per particle, including particles that
  // no probe touched.
  ASSERT_EQ(rows.size(), particles.size());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"x", "y", "hits", "probability"}));
  long long hits = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 4u);
    // The coordinates as the positions file writes them, to the byte.
    EXPECT_EQ(rows[i][0], particles[i][0]) << "row " << i;
    // Fields are compared as text, so a coordinate that is merely rounded or formatted differently
    // fails.
    EXPECT_EQ(rows[i][1], particles[i][1]) << "row " << i;
    hits += std::stoll(rows[i][2]);
  }
  EXPECT_EQ(hits, 4000);
  // Without --out the JSON alone must give the same count: off the lattice the sites are the 500
  // particles.
  const auto again = dla({"disks/positions.csv", "--probes", "4000", "--json"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\"sites\": 500,"), std::string::npos) << again.out;
}

TEST_F(DlaHarmonic, JsonReportsTheRangeAndTheRowsOfQOneAndThree) {
  const auto run = dla({"square.csv", "--probes", "2000", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Values that are fixed for this input are spelled out in full; for measured ones only the key
  // is looked for, so that a change in the estimates does not break the test.
  for (const char* key :
       {"{\"input\": \"square.csv\"", "\"probes\": 2000", "\"sites\": ", "\"range\": [2.0, 16.0]",
        "\"box_dimension\": ", "{\"q\": 1.0, \"tau\": 0.0",
        "{\"q\": 3.0, \"tau\": ", "\"stderr\": ", "\"warnings\": ["}) {
    EXPECT_NE(run.out.find(key), std::string::npos) << key << " in " << run.out;
  }
  EXPECT_EQ(run.out.back(), '\n');
}

TEST_F(DlaHarmonic, SameSeedSameCountsAnotherSeedOthers) {
  ASSERT_EQ(dla({"square.csv", "--probes", "1500", "--seed", "9", "--out", "a"}).status, 0);
  // Two runs with equal arguments must agree byte for byte, and the third differs from them in its
  // seed alone. The statuses are asserted first because read_file gives an optional, and two empty
  // optionals would compare equal.
  ASSERT_EQ(dla({"square.csv", "--probes", "1500", "--seed", "9", "--out", "b"}).status, 0);
  ASSERT_EQ(dla({"square.csv", "--probes", "1500", "--seed", "10", "--out", "c"}).status, 0);
  EXPECT_EQ(read_file(*dir_ / "a" / "harmonic.csv"), read_file(*dir_ / "b" / "harmonic.csv"));
  EXPECT_EQ(read_file(*dir_ / "a" / "spectrum.csv"), read_file(*dir_ / "b" / "spectrum.csv"));
  EXPECT_NE(read_file(*dir_ / "a" / "harmonic.csv"), read_file(*dir_ / "c" / "harmonic.csv"));
}

TEST_F(DlaHarmonic, ProbesTheCubicLatticeToo) {
  const auto run = dla({"cubic.csv", "--probes", "1000", "--walk", "steps", "--out", "cubic"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = csv_rows(*read_file(*dir_ / "cubic" / "harmonic.csv"));
  // Three coordinate columns, named as `model` names them in its positions file, come before the
  // same two columns as in the plane.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"r0", "r1", "r2", "hits", "probability"}));
}

TEST_F(DlaHarmonic, PlotDrawsTheSpectrumAndImageThePerimeter) {
  ASSERT_EQ(dla({"square.csv", "--probes", "3000", "--out", "drawn"}).status, 0);
  const auto plotted =
      run_program("dla", {"plot", "drawn/spectrum.csv", "drawn/spectrum.svg"}, in(*dir_));
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  const std::string svg = *read_file(*dir_ / "drawn" / "spectrum.svg");
  const auto texts = testsupport::svg_texts(svg);
  // Each label has to be the whole text of an element, not a part of one. The title ends in the
  // name of the directory that holds the table.
  for (const char* want :
       {"spectrum f(α)", "mass exponent τ(q)", "growth probabilities of drawn"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  }
  const auto drawn = run_program(
      "dla", {"image", "square.csv", "drawn/growth.png", "--harmonic", "drawn/harmonic.csv"},
      in(*dir_));
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(read_file(*dir_ / "drawn" / "growth.png")->substr(1, 3), "PNG");

  struct bad {
    std::vector<std::string> args;
    std::string message;
  };
  // These runs must fail with status 1 and name the reason. In the last case the aggregate has the
  // same lattice and particle count as the table's own, so the mismatch has to be found from the
  // positions.
  for (const bad& b : std::vector<bad>{
           {{"plot", "drawn/spectrum.csv", "x.png", "--method", "gyration"}, "drawn whole"},
           {{"image", "square.csv", "x.ply", "--harmonic", "drawn/harmonic.csv"}, ".png"},
           {{"image", "cubic.csv", "x.png", "--harmonic", "drawn/harmonic.csv"},
            "a table of the square lattice, but cubic.csv lies on the cubic lattice"},
           {{"image", "square.csv", "x.png", "--harmonic", "drawn/spectrum.csv"}, "header"},
           {{"image", "other.csv", "x.png", "--harmonic", "drawn/harmonic.csv"},
            "not the harmonic table of other.csv"},
       }) {
    const auto run = run_program("dla", b.args, in(*dir_));
    EXPECT_EQ(run.status, 1) << b.args[1];
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
    // Holds for the whole suite only as long as no test writes an x.png in the shared directory.
    EXPECT_FALSE(fs::exists(*dir_ / "x.png"));
  }
}

// A pixel of a decoded picture.
dla::image::rgb pixel(const dla::image::testing::decoded_png& png, std::uint32_t x,
                      std::uint32_t y) {
  // Three channel bytes in the order red, green, blue; rows are counted from the top of the
  // picture.
  const std::uint8_t* c = png.at(x, y);
  return {c[0], c[1], c[2]};
}

// Whether a shaded sphere's pixel shows viridis entry `entry` (the light
// scales all three channels alike, so the channels keep their order).
bool shows(const dla::image::rgb& c, std::size_t entry) {
  // Compares which channel is larger in each pair, not the values, so shading does not matter.
  // Entry 0 (purple) has blue > red > green, entry 127 (teal) green > blue > red and entry 255
  // (yellow) red > green > blue. Neighbouring entries mostly share an order, so this tells the
  // ends and the middle apart but not close entries.
  const dla::image::rgb v = dla::image::viridis()[entry];
  // Gives the sign of the difference: 1, 0 or -1.
  const auto order = [](int a, int b) { return (a > b) - (a < b); };
  return order(c.r, c.g) == order(v.r, v.g) && order(c.g, c.b) == order(v.g, v.b) &&
         order(c.r, c.b) == order(v.r, v.b) && c.r + c.g + c.b > 0;
}

TEST_F(DlaHarmonic, ImageColoursCubicPerimetersAndOffLatticeParticles) {
  namespace img = dla::image::testing;
  // On the cubic lattice, seen along z: two particles, (0, 0, 0) behind the
  // site (0, 0, 1) of the largest probability, the sites (1, 0, 0) of the
  // smallest and (0, −1, 0) halfway between in log10, and the unhit site
  // (0, 0, −1) left out. 10 pixels a cell: sphere centres at pixels 5, 15
  // (x = 0, 1) and rows 5, 15, 25 (y = 1, 0, −1).
  write_file(*dir_ / "pair3.csv", "r0,r1,r2\n0,0,0\n0,1,0\n");
  // The colour scale runs over log10 of the probabilities that are above zero: 0.5, 0.05 and 0.005
  // give about -0.3, -1.3 and -2.3. The middle one lies at half the range, 0.5 × 255 = 127.5,
  // which is why entry 127 is expected for it.
  write_file(*dir_ / "pair3-harmonic.csv",
             "r0,r1,r2,hits,probability\n0,0,1,100,0.5\n1,0,0,1,0.005\n0,-1,0,10,0.05\n"
             "0,0,-1,0,0\n");
  auto run = run_program(
      "dla",
      {"image", "pair3.csv", "pair3.png", "--size", "30", "--harmonic", "pair3-harmonic.csv"},
      in(*dir_));
  ASSERT_EQ(run.status, 0) << run.err;
  auto png = img::read_png((*dir_ / "pair3.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  // Two cells in x and three in y at 10 pixels each; --size 30 sets the longer side.
  ASSERT_EQ(png.width, 20u);
  ASSERT_EQ(png.height, 30u);
  EXPECT_TRUE(shows(pixel(png, 5, 15), 255));  // (0, 0, 1) in front of the particle
  // The order of the channels would also hold for a nearly black pixel, so this makes sure that
  // the sphere is lit.
  EXPECT_GT(pixel(png, 5, 15).r, 150);
  EXPECT_TRUE(shows(pixel(png, 15, 15), 0));      // (1, 0, 0)
  EXPECT_TRUE(shows(pixel(png, 5, 25), 127));     // (0, −1, 0)
  // Particles are drawn with three equal channels, which sets them apart from the coloured sites;
  // the lower limit of 40 tells them from the black background.
  const dla::image::rgb grey = pixel(png, 5, 5);  // the particle (0, 1, 0)
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  EXPECT_GT(grey.r, 40);
  // The cell x = 1, y = 1 holds neither a particle nor a site, so the background shows through.
  EXPECT_EQ(pixel(png, 15, 5), (dla::image::rgb{0, 0, 0}));
  // Seen along x the site (1, 0, 0) comes to the front, over the seed.
  run = run_program("dla",
                    {"image", "pair3.csv", "pair3-x.png", "--size", "30", "--axis", "x",
                     "--harmonic", "pair3-harmonic.csv"},
                    in(*dir_));
  ASSERT_EQ(run.status, 0) << run.err;
  png = img::read_png((*dir_ / "pair3-x.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  // Along x: u = y (−1 … 1), v = z (0 … 1); the seed's column y = 0 is
  // pixel 15, its row z = 0 pixel 15.
  ASSERT_EQ(png.width, 30u);
  // The smallest probability keeps entry 0 in this view too. Were the seed drawn in front, the
  // pixel would be grey and fail.
  EXPECT_TRUE(shows(pixel(png, 15, 15), 0));

  // Off the lattice, in the plane: three disks in a row, each coloured by its
  // own hits, the one never touched grey.
  write_file(*dir_ / "row.csv", "x,y\n0.0,0.0\n1.0,0.0\n2.0,0.0\n");
  // Zero has no logarithm, so the untouched disk stays off the scale. The smallest probability
  // above zero is then 0.4, which gets entry 0, while 0.6 gets entry 255.
  write_file(*dir_ / "row-harmonic.csv",
             "x,y,hits,probability\n0.0,0.0,6,0.6\n1.0,0.0,0,0.0\n2.0,0.0,4,0.4\n");
  run = run_program(
      "dla", {"image", "row.csv", "row.png", "--size", "30", "--harmonic", "row-harmonic.csv"},
      in(*dir_));
  ASSERT_EQ(run.status, 0) << run.err;
  png = img::read_png((*dir_ / "row.png").string());
  ASSERT_TRUE(png.ok) << png.message;
  ASSERT_EQ(png.width, 30u);
  // Three disks of diameter 1 side by side are three units wide and one high, so their centres
  // fall at pixels 5, 15 and 25 of row 5.
  ASSERT_EQ(png.height, 10u);
  EXPECT_TRUE(shows(pixel(png, 5, 5), 255));
  const dla::image::rgb middle = pixel(png, 15, 5);
  EXPECT_EQ(middle.r, middle.g);
  EXPECT_EQ(middle.g, middle.b);
  EXPECT_TRUE(shows(pixel(png, 25, 5), 0));

  // What dla harmonic writes for a grown aggregate, in space and off the
  // lattice, draws: coloured sites or particles and grey ones.
  ASSERT_EQ(dla({"cubic.csv", "--probes", "2000", "--out", "cubic-drawn"}).status, 0);
  ASSERT_EQ(dla({"disks/positions.csv", "--probes", "2000", "--out", "disks-drawn"}).status, 0);
  struct drawn {
    std::vector<std::string> args;
  };
  for (const drawn& d : std::vector<drawn>{
           {{"cubic.csv", "cubic-drawn/growth.png", "--harmonic", "cubic-drawn/harmonic.csv",
             "--view", "30,20"}},
           {{"disks/positions.csv", "disks-drawn/growth.png", "--harmonic",
             "disks-drawn/harmonic.csv"}},
       }) {
    std::vector<std::string> args = d.args;
    // After this insertion args[1] is the aggregate and args[2] the picture, the positions that
    // the reads below rely on.
    args.insert(args.begin(), "image");
    args.insert(args.end(), {"--size", "200"});
    run = run_program("dla", args, in(*dir_));
    ASSERT_EQ(run.status, 0) << run.err;
    png = img::read_png((*dir_ / args[2]).string());
    ASSERT_TRUE(png.ok) << png.message;
    std::size_t coloured = 0, greys = 0;
    for (std::uint32_t y = 0; y < png.height; ++y) {
      for (std::uint32_t x = 0; x < png.width; ++x) {
        const dla::image::rgb c = pixel(png, x, y);
        // Black also has three equal channels and would be counted as grey, so the background is
        // skipped first.
        if (c.r == 0 && c.g == 0 && c.b == 0) continue;
        (c.r == c.g && c.g == c.b ? greys : coloured) += 1;
      }
    }
    EXPECT_GT(coloured, 100u) << args[1];
    EXPECT_GT(greys, 100u) << args[1];
  }

  // A table that is not the aggregate's is refused by name.
  write_file(*dir_ / "row-short.csv", "x,y,hits,probability\n0.0,0.0,6,0.6\n1.0,0.0,0,0.0\n");
  // The second particle is moved by half a unit while the row count stays right, so only a
  // comparison of coordinates can find it. The message counts the header as row 1, which makes
  // particle 2 row 3.
  write_file(*dir_ / "row-moved.csv",
             "x,y,hits,probability\n0.0,0.0,6,0.6\n1.0,0.5,0,0.0\n2.0,0.0,4,0.4\n");
  // The site it lists is one of the particles of pair3.csv, whereas a table on a lattice holds
  // free sites.
  write_file(*dir_ / "pair3-other.csv", "r0,r1,r2,hits,probability\n0,1,0,1,1\n");
  struct bad {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case is an aggregate followed by a table that does not belong to it. The last one passes
  // the picture drawn earlier in this test as the table, so this loop has to stay after that
  // drawing.
  for (const bad& b : std::vector<bad>{
           {{"row.csv", "row-short.csv"}, "not the harmonic table of row.csv: 2 rows for 3"},
           {{"row.csv", "row-moved.csv"}, "row 3 is not the centre of particle 2"},
           {{"row.csv", "pair3-harmonic.csv"}, "not the header of an off-lattice harmonic table"},
           {{"pair3.csv", "pair3-other.csv"}, "it lists the particle at 0,1,0"},
           {{"pair3.csv", "cubic-drawn/growth.png"}, "not the header"},
       }) {
    run = run_program("dla", {"image", b.args[0], "x.png", "--harmonic", b.args[1]}, in(*dir_));
    EXPECT_EQ(run.status, 1) << b.args[1];
    // The error must begin with the table's name rather than the aggregate's, since the table is
    // the file at fault.
    EXPECT_EQ(run.err.rfind("error: " + b.args[1] + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(*dir_ / "x.png"));
  }
}

TEST_F(DlaHarmonic, RefusesBadInputWithOneLine) {
  struct bad {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Status 2 marks a mistake in the options and status 1 an input or output that cannot be used. A
  // --walk with an off-lattice aggregate still counts as 2, although it takes the positions file
  // to know that. The path square.csv/inside fails because a regular file cannot hold a directory.
  const std::vector<bad> cases = {
      {{"missing.csv", "--probes", "10"}, 1, "error: missing.csv: "},
      {{"fd.csv", "--probes", "10"}, 1, "error: fd.csv: a box-count table holds no particles"},
      {{"small.csv", "--probes", "10"}, 1, "error: small.csv: too small for a spectrum"},
      {{"square.csv"}, 2, "--probes <M>"},
      {{"square.csv", "--probes", "0"}, 2, "error: --probes 0"},
      {{"square.csv", "--probes", "10", "--walk", "flights"}, 2, "flights"},
      {{"square.csv", "--probes", "10", "--out", "square.csv/inside"}, 1, "error: "},
      {{"disks/positions.csv", "--probes", "10", "--walk", "steps"},
       2,
       "error: --walk steps: off the lattice the walk is the Brownian one of exact jumps"},
      {{"disks/positions.csv", "--probes", "10", "--walk", "jumps"}, 2, "leave --walk out"},
      {{"overlap.csv", "--probes", "10"},
       1,
       "error: overlap.csv: particles 1 and 2 overlap (centres 0.75 apart"},
  };
  for (const bad& c : cases) {
    const auto run = dla(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << ' ' << run.err;
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST_F(DlaHarmonic, ProgressIsDrawnOnATerminalOnlyAndClearedBeforeTheSummary) {
  // The path is absolute because these runs are not started in the shared directory.
  const std::vector<std::string> args = {
      "harmonic", (*dir_ / "square.csv").string(), "--probes", "20000", "--walk", "steps"};
  const auto on_terminal = testsupport::run_on_terminal("dla", args);
  ASSERT_EQ(on_terminal.status, 0) << on_terminal.out;
  // One redraw of the line: a carriage return, the counts, a bar of 24 characters, the percentage,
  // the rate and the times. The closing escape erases to the end of the row, so a shorter line
  // leaves nothing of a longer one behind.
  const std::regex line(
      "\r[0-9]+/20000 probes \\[[#.]{24}\\] +[0-9.]+%  [0-9.]+ k probes/s  [0-9:]+ elapsed  "
      "[0-9:-]+ left\033\\[K");
  EXPECT_TRUE(std::regex_search(on_terminal.out, line)) << on_terminal.out;
  // The return and the erase must come directly before the summary, or the remains of the progress
  // line would share its row.
  EXPECT_NE(on_terminal.out.find("\r\033[K" + (*dir_ / "square.csv").string() + ": 20000 probes"),
            std::string::npos)
      << on_terminal.out;
  // The same arguments without a terminal must leave standard error empty.
  const auto piped = run_program("dla", args);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

TEST_F(DlaHarmonic, SigtermStopsTheProbesAndWritesNothing) {
  // Keeps the child's log apart from the inputs that the tests share.
  const TempDir logs;
  const std::string exe = (testsupport::bin_dir() / "dla").string();
  const fs::path out = *dir_ / "stopped";
  // The probe count is huge so that the run is still busy when the signal arrives. --progress asks
  // for the line even though standard error is a file here, and that line is what the test waits
  // for.
  std::vector<std::string> words = {exe,          "harmonic",  (*dir_ / "square.csv").string(),
                                    "--probes",   "100000000", "--out",
                                    out.string(), "--progress"};
  std::vector<char*> argv;
  // These are pointers into the strings of words, so words must not be changed or destroyed before
  // the spawn. The list has to end in a null pointer.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const fs::path err = logs / "err";
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // The child is started directly because the test needs its process id while it runs. posix_spawn
  // returns the error number itself, so 0 means success.
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The progress line is drawn after the first chunk, once the handlers are in place.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The log may not exist yet, hence the empty default. If the line has not appeared after 20
  // seconds the signal is sent anyway, and the checks below decide.
  while (read_file(err).value_or("").find("probes [") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sent any earlier, before the handler is installed, SIGTERM would kill the process by default
  // and the check for a normal exit would fail.
  kill(pid, SIGTERM);
  int status = 0;
  // Blocks until the child has ended and collects it, so no process is left over and the log is
  // complete when it is read below.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // True only if the program ended by exiting and was not killed by the signal.
  ASSERT_TRUE(WIFEXITED(status));
  // 128 plus 15, the number of SIGTERM, as shells report a process ended by that signal.
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_NE(read_file(err)->find("dla harmonic: stopped by SIGTERM after "), std::string::npos);
  EXPECT_NE(read_file(err)->find("probes; nothing written"), std::string::npos);
  // Neither table may be there, not even in part; the check does not cover the directory itself.
  EXPECT_FALSE(fs::exists(out / "harmonic.csv"));
  EXPECT_FALSE(fs::exists(out / "spectrum.csv"));
}

}  // namespace
