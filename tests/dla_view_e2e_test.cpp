// End-to-end tests of `dla view` in a real browser: pages written by the
// program are opened from disk in headless Chromium (support/headless_browser)
// and checked the way a user would see them: the canvas is not blank, the
// replay slider and play button change how many particles are drawn, a drag
// turns the picture, a million-particle page is drawn within 3 s of opening,
// and nothing reaches the console as an error. Screenshots are decoded and
// their pixels counted. Failures of the command itself are one line, status
// 1, and leave no page behind.
//
// Where no Chromium is found the page tests fail, unless
// DLA_BROWSER_TESTS=OFF says they may be skipped.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "headless_browser.hpp"
#include "run_program.hpp"

namespace {

using testsupport::HeadlessBrowser;
using testsupport::in;
using testsupport::run_program;
using testsupport::TempDir;

constexpr int kWidth = 800, kHeight = 600;

struct picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgb.data() + (std::size_t{y} * width + x) * 3;
  }
};

picture decode(const std::string& png) {
  picture out;
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&info, png.data(), png.size())) return out;
  info.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(info));
  if (!png_image_finish_read(&info, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = info.width;
  out.height = info.height;
  return out;
}

// What the canvas shows below the control panel (the panel covers the top
// left; everything from y = 200 down is picture): pixels that are not the
// black background, and how many distinct colours, in 32-level bins, they use.
struct lit_pixels {
  std::size_t count = 0;
  std::size_t colours = 0;
};

lit_pixels lit(const picture& p) {
  lit_pixels out;
  std::set<int> bins;
  for (std::uint32_t y = 200; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = p.at(x, y);
      if (px[0] + px[1] + px[2] < 24) continue;
      ++out.count;
      bins.insert(px[0] / 32 * 64 + px[1] / 32 * 8 + px[2] / 32);
    }
  }
  out.colours = bins.size();
  return out;
}

// A cloud of `n` cubic sites in join order: a cluster that grows outwards,
// each particle next to an earlier one (a deterministic random tree).
void write_tree_csv(const std::filesystem::path& path, std::size_t n) {
  std::ofstream out(path);
  out << "x,y,z\n";
  std::vector<std::array<int, 3>> sites = {{0, 0, 0}};
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  static constexpr int steps[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                      {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  out << "0,0,0\n";
  while (sites.size() < n) {
    const std::size_t from = sites.size() - 1 - next() % std::min<std::size_t>(sites.size(), 64);
    const int* s = steps[next() % 6];
    const std::array<int, 3> site = {sites[from][0] + s[0], sites[from][1] + s[1],
                                     sites[from][2] + s[2]};
    sites.push_back(site);
    out << site[0] << ',' << site[1] << ',' << site[2] << '\n';
  }
}

class DlaView : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    ASSERT_EQ(run_program("model", {"5", "2000", "1", "square.csv"}, in(*dir_)).status, 0);
    ASSERT_EQ(run_program("clustra-d3-face", {"3", "2000", "1", "cubic.csv"}, in(*dir_)).status, 0);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    auto chromium = testsupport::find_chromium();
    if (!chromium) {
      if (testsupport::browser_tests_optional())
        GTEST_SKIP() << "no Chromium found (DLA_CHROMIUM, or chromium on PATH) and "
                        "DLA_BROWSER_TESTS=OFF";
      FAIL() << "no Chromium found: install it with scripts/install-deps, name it in "
                "DLA_CHROMIUM, or set DLA_BROWSER_TESTS=OFF to skip the page tests";
    }
    browser_ = std::make_unique<HeadlessBrowser>(*chromium, kWidth, kHeight);
    ASSERT_TRUE(browser_->failure().empty()) << browser_->failure();
  }

  // `dla view INPUT NAME` run in the fixture's folder; the page's file URL.
  std::string make_page(const std::string& input, const std::string& name) {
    auto r = run_program("dla", {"view", input, name}, in(*dir_));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    return "file://" + (dir_->path() / name).string();
  }

  void open(const std::string& url) {
    ASSERT_TRUE(browser_->navigate(url)) << browser_->failure();
    ASSERT_TRUE(browser_->wait_for("document.body.dataset.ready", std::chrono::seconds(20)))
        << browser_->failure();
  }

  // Waits until the frames already asked for are drawn.
  void settle() {
    ASSERT_TRUE(
        browser_->evaluate("new Promise(done => requestAnimationFrame(() => "
                           "requestAnimationFrame(() => done(true))))"))
        << browser_->failure();
  }

  long drawn() {
    auto v = browser_->evaluate("Number(document.getElementById('view').dataset.drawn)");
    return v && v->is_number() ? static_cast<long>(v->to_number<double>()) : -1;
  }

  picture shot() {
    auto png = browser_->screenshot();
    EXPECT_TRUE(png) << browser_->failure();
    picture p = png ? decode(*png) : picture{};
    EXPECT_EQ(p.width, static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(p.height, static_cast<std::uint32_t>(kHeight));
    return p;
  }

  // The centre of an element, in CSS pixels, and its width.
  std::array<double, 3> box(const std::string& id) {
    auto v = browser_->evaluate("(() => { const r = document.getElementById('" + id +
                                "').getBoundingClientRect(); return [r.x + r.width / 2, "
                                "r.y + r.height / 2, r.width]; })()");
    if (!v || !v->is_array()) return {-1, -1, 0};
    const auto& a = v->as_array();
    return {a[0].to_number<double>(), a[1].to_number<double>(), a[2].to_number<double>()};
  }

  void expect_no_page_errors() {
    EXPECT_TRUE(browser_->page_errors().empty()) << testing::PrintToString(browser_->page_errors());
  }

  static std::unique_ptr<TempDir> dir_;
  std::unique_ptr<HeadlessBrowser> browser_;
};

std::unique_ptr<TempDir> DlaView::dir_;

TEST_F(DlaView, DrawsEveryKindOfInputInColour) {
  // A run's folder, as `dla grow` leaves it, stands for its positions.csv.
  std::filesystem::create_directory(dir_->path() / "run");
  std::filesystem::copy_file(dir_->path() / "cubic.csv", dir_->path() / "run" / "positions.csv");
  struct test_case {
    const char* input;
    const char* title;
  };
  for (const test_case& c : {test_case{"square.csv", "square.csv"},
                             test_case{"cubic.csv", "cubic.csv"}, test_case{"run", "run"}}) {
    SCOPED_TRACE(c.input);
    open(make_page(c.input, std::string(c.input) + ".html"));
    EXPECT_EQ(drawn(), 2000);
    const lit_pixels seen = lit(shot());
    // The aggregate covers a good part of the window, in many colours.
    EXPECT_GT(seen.count, 5000u);
    EXPECT_GE(seen.colours, 6u);
    auto title = browser_->evaluate("document.title");
    ASSERT_TRUE(title && title->is_string());
    EXPECT_EQ(std::string(title->as_string()), c.title);
    expect_no_page_errors();
  }
}

TEST_F(DlaView, TheSliderAndPlayReplayTheGrowth) {
  open(make_page("cubic.csv", "replay.html"));
  const lit_pixels whole = lit(shot());
  const auto [x, y, width] = box("replay");
  ASSERT_GT(width, 50);
  // A click a fifth of the way along the track moves the thumb there.
  ASSERT_TRUE(browser_->click(x - width * 0.3, y)) << browser_->failure();
  ASSERT_TRUE(browser_->wait_for("Number(document.getElementById('view').dataset.drawn) < 2000",
                                 std::chrono::seconds(5)))
      << browser_->failure();
  const long part = drawn();
  EXPECT_GT(part, 100);
  EXPECT_LT(part, 1000);
  auto label = browser_->evaluate("document.getElementById('shown').textContent");
  ASSERT_TRUE(label && label->is_string());
  EXPECT_EQ(std::string(label->as_string()), std::to_string(part) + " of 2,000");
  EXPECT_LT(lit(shot()).count, whole.count);

  // Play goes on from there, pause stops it.
  const auto [px, py, pw] = box("play");
  ASSERT_TRUE(browser_->click(px, py));
  ASSERT_TRUE(browser_->wait_for(
      "Number(document.getElementById('view').dataset.drawn) > " + std::to_string(part + 50),
      std::chrono::seconds(5)))
      << browser_->failure();
  ASSERT_TRUE(browser_->click(px, py));
  settle();
  auto paused = browser_->evaluate("document.getElementById('play').textContent");
  ASSERT_TRUE(paused && paused->is_string());
  EXPECT_EQ(std::string(paused->as_string()), "play");
  const long stopped = drawn();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(drawn(), stopped);
  expect_no_page_errors();
}

TEST_F(DlaView, DraggingTurnsACubicAggregateAndTheWheelZooms) {
  open(make_page("cubic.csv", "turn.html"));
  const picture before = shot();
  ASSERT_TRUE(browser_->drag(400, 400, 520, 430, 6)) << browser_->failure();
  settle();
  const picture turned = shot();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.rgb.size(); i += 3)
    changed += before.rgb[i] != turned.rgb[i] || before.rgb[i + 1] != turned.rgb[i + 1];
  EXPECT_GT(changed, 2000u);
  EXPECT_EQ(drawn(), 2000);
  // Zooming in makes the particles larger on the screen.
  const std::size_t far = lit(turned).count;
  ASSERT_TRUE(browser_->wheel(400, 400, -600));
  settle();
  EXPECT_GT(lit(shot()).count, far * 5 / 4);
  expect_no_page_errors();
}

TEST_F(DlaView, AMillionParticlesAreDrawnWithinThreeSeconds) {
  write_tree_csv(dir_->path() / "million.csv", 1000000);
  const std::string url = make_page("million.csv", "million.html");
  open(url);
  EXPECT_EQ(drawn(), 1000000);
  // From the start of the navigation to the first frame, by the page's clock.
  auto ms = browser_->evaluate("Number(document.body.dataset.loadMs)");
  ASSERT_TRUE(ms && ms->is_number());
  const double load_ms = ms->to_number<double>();
  std::printf("a page of 1,000,000 particles: first frame %.0f ms after navigation\n", load_ms);
  EXPECT_LE(load_ms, 3000);
  EXPECT_GT(lit(shot()).count, 20000u);
  // The frame rate while the view changes: 10 wheel steps, each drawn before
  // the next, by the page's clock. Printed for the record (the software
  // WebGL of a headless browser is far slower than a graphics card), not
  // held to a bound.
  ASSERT_TRUE(browser_->evaluate(R"((() => {
    const canvas = document.querySelector('canvas');
    let left = 10, start = 0;
    const next = (now) => {
      if (start === 0) start = now;
      if (left-- === 0) { window.framesPerSecond = 10000 / (now - start); return; }
      canvas.dispatchEvent(new WheelEvent('wheel', {deltaY: left % 2 ? 30 : -30,
                                                    cancelable: true}));
      requestAnimationFrame(next);
    };
    requestAnimationFrame(next);
    return true;
  })())"));
  ASSERT_TRUE(browser_->wait_for("window.framesPerSecond !== undefined", std::chrono::seconds(60)))
      << browser_->failure();
  auto fps = browser_->evaluate("window.framesPerSecond");
  ASSERT_TRUE(fps && fps->is_number());
  std::printf("a page of 1,000,000 particles: %.1f frames a second while zooming\n",
              fps->to_number<double>());
  expect_no_page_errors();
}

TEST(DlaViewCommand, RefusesWithOneLineAndWritesNothing) {
  TempDir dir;
  {
    std::ofstream(dir / "table.csv") << "w,n_occupied\n1,4\n";
    std::ofstream(dir / "empty.csv") << "";
    std::ofstream(dir / "ok.csv") << "x,y\n0,0\n1,0\n";
  }
  std::filesystem::create_directory(dir / "norun");
  struct test_case {
    std::vector<std::string> args;
    std::string err;
  };
  const test_case cases[] = {
      {{"view", "ok.csv", "page.png"},
       "error: page.png: unknown page type; the name must end in .html\n"},
      {{"view", "missing.csv", "page.html"},
       "error: missing.csv: No such file or directory (os error 2, kind NotFound)\n"},
      {{"view", "norun", "page.html"},
       "error: norun/positions.csv: No such file or directory (os error 2, kind NotFound)\n"},
      {{"view", "table.csv", "page.html"},
       "error: table.csv: a box-count table holds no particles; expected a positions file or a "
       "full-data JSON history\n"},
      {{"view", "empty.csv", "page.html"}, "error: empty.csv: empty file\n"},
  };
  for (const test_case& c : cases) {
    auto r = run_program("dla", c.args, in(dir));
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "page.html"));
    EXPECT_FALSE(std::filesystem::exists(dir / "page.png"));
  }
  // An output folder that does not exist: the file layer's error, nothing left.
  auto r = run_program("dla", {"view", "ok.csv", "gone/page.html"}, in(dir));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("error: cannot ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
