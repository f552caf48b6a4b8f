// PLplot sessions: a fresh stream per figure, aborts captured, nothing printed.
#include "dla/plot/session.hpp"

#include <plplot.h>

#include <array>
#include <cstring>

namespace dla::plot::detail {
namespace {

// PLplot reports recoverable errors through the abort handler (by default a
// line on stderr); the session collects the first instead.
std::string& abort_message() {
  static std::string message;
  return message;
}

void on_abort(PLCHAR_VECTOR message) {
  if (abort_message().empty()) abort_message() = message ? message : "PLplot failed";
}

bool device_installed(const char* name) {
  // Far more entries than any PLplot build has drivers.
  std::array<PLCHAR_VECTOR, 128> menu{}, names{};
  int count = static_cast<int>(names.size());
  PLCHAR_VECTOR* menu_p = menu.data();
  PLCHAR_VECTOR* names_p = names.data();
  plgDevs(&menu_p, &names_p, &count);
  for (int i = 0; i < count; ++i) {
    if (names[i] && std::strcmp(names[i], name) == 0) return true;
  }
  return false;
}

constexpr std::array<std::array<int, 3>, series_count> kSeries = {{
    {31, 119, 180},   // blue
    {214, 39, 40},    // red
    {44, 160, 44},    // green
    {148, 103, 189},  // purple
    {255, 127, 14},   // orange
    {140, 86, 75},    // brown
    {23, 190, 207},   // cyan
    {127, 127, 127},  // grey
}};

PLINT stream_before = 0;

}  // namespace

dla::expected<void> begin(format f, const std::string& path, int width, int height) {
  // Without its driver PLplot would ask for a device on standard input.
  const char* device = f == format::png ? "pngcairo" : "svg";
  if (!device_installed(device))
    return dla::unexpected(dla::error(std::string("PLplot has no '") + device +
                                      "' device (Debian: plplot-driver-cairo)"));
  abort_message().clear();
  plsabort(on_abort);
  plgstrm(&stream_before);
  PLINT stream = 0;
  plmkstrm(&stream);
  plsdev(device);
  // PLplot ends the process when it cannot open its output file; the pending
  // temporary already exists and is writable, so it opens.
  plsfnam(path.c_str());
  plspage(0, 0, width, height, 0, 0);
  plscmap0n(first_series + series_count);
  plscolbg(255, 255, 255);
  plscol0(ink, 0, 0, 0);
  plscol0(points, 31, 119, 180);
  plscol0(fit, 214, 39, 40);
  plscol0(shade, 222, 231, 244);
  plscol0(guide, 110, 110, 110);
  for (int i = 0; i < series_count; ++i)
    plscol0(first_series + i, kSeries[i][0], kSeries[i][1], kSeries[i][2]);
  plinit();
  plsfont(PL_FCI_SANS, PL_FCI_UPRIGHT, PL_FCI_MEDIUM);
  pladv(0);
  return {};
}

dla::expected<void> end() {
  plend1();
  plsstrm(stream_before);
  if (!abort_message().empty())
    return dla::unexpected(dla::error("PLplot could not draw the figure: " + abort_message()));
  return {};
}

page_size page() {
  PLFLT x0 = 0, x1 = 0, y0 = 0, y1 = 0, def = 0, ht = 0;
  plgspa(&x0, &x1, &y0, &y1);
  plgchr(&def, &ht);
  return {x1 - x0, y1 - y0, ht};
}

page_size text_height(double fraction) {
  plschr(fraction * page().height, 1.0);
  return page();
}

std::size_t glyphs(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    out += c;
    if (c == '#') out += '#';
  }
  return out;
}

}  // namespace dla::plot::detail
