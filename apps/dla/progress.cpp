// The progress line's estimate of the time left and its text.
#include "dla/progress.hpp"

#include <cmath>
#include <cstdio>

namespace dla::app {

void progress_estimate::record(std::uint64_t joined, double elapsed) {
  joined_ = joined;
  elapsed_ = elapsed;
  // __builtin_clzll is undefined for 0, so a record without particles updates just the two latest
  // values.
  if (joined == 0) return;
  // The largest power of two not above joined: 1000 has 54 leading zero bits, so the shift is 9
  // and the key 512.
  const std::uint64_t power = std::uint64_t{1} << (63 - __builtin_clzll(joined));
  // emplace leaves an existing key alone, so later records between 512 and 1023 do not overwrite
  // the time first stored for 512.
  at_power_.emplace(power, elapsed);
}

double progress_estimate::seconds_left(std::uint64_t total) const {
  // clock_text shows this negative value as "--:--".
  if (joined_ == 0 || elapsed_ <= 0) return -1;
  if (joined_ >= total) return 0;
  double exponent = 2.0;
  // The largest recorded power of two at or below half of what has joined.
  const auto after = at_power_.upper_bound(joined_ / 2);
  if (after != at_power_.begin()) {
    // With 1000 joined the bound is 500, so the entry before 512 is taken, normally 256. As n is
    // at most half of joined_, the logarithm dividing below is at least log 2 and never zero.
    const auto [n, t] = *std::prev(after);
    if (n >= 64 && t > 0 && elapsed_ > t) {
      exponent = std::log(elapsed_ / t) / std::log(static_cast<double>(joined_) / n);
      // Clamped to 1 to 3, so that uneven early timings cannot throw the forecast far off.
      exponent = exponent < 1.0 ? 1.0 : (exponent > 3.0 ? 3.0 : exponent);
    }
  }
  const double ratio = static_cast<double>(total) / static_cast<double>(joined_);
  // The whole run is expected to take elapsed * ratio^exponent, from which the time already spent
  // is taken off. With 1000 of 4000 joined after 10 s and exponent 2, that is 10 * (16 - 1) = 150
  // s.
  return elapsed_ * (std::pow(ratio, exponent) - 1.0);
}

std::string clock_text(double seconds) {
  // The negated comparison also catches NaN, and the upper limit keeps the conversion to an
  // integer in range.
  if (!(seconds >= 0) || seconds > 1e8) return "--:--";
  const auto s = static_cast<std::uint64_t>(seconds);
  char text[32];
  if (s >= 3600) {
    std::snprintf(
        text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
        static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
  }
  return text;
}

std::string progress_line(std::uint64_t joined, std::uint64_t total, double updates_per_second,
                          double elapsed, double seconds_left) {
  constexpr int kWidth = 24;
  const double fraction =
      total == 0 ? 1.0 : static_cast<double>(joined) / static_cast<double>(total);
  // Rounds down, so 1 of 10 fills 2 of the 24 cells. joined must not exceed total, or the count of
  // dots below turns negative and converts to a huge size.
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  char text[200];
  std::snprintf(text, sizeof text, "%llu/%llu [%s] %5.1f%%  %.1f M updates/s  %s elapsed  %s left",
                static_cast<unsigned long long>(joined), static_cast<unsigned long long>(total),
                bar.c_str(), 100.0 * fraction, updates_per_second / 1e6,
                clock_text(elapsed).c_str(), clock_text(seconds_left).c_str());
  return text;
}

}  // namespace dla::app
