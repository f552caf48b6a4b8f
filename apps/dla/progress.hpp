// The progress line of `dla grow` on a terminal: particles joined of N, a
// bar, the update rate, the elapsed time and the estimated time left, one line
// redrawn in place ("\r" and erase to the end of the line).
//
// The time left assumes the cost of growing to n particles rises as a power
// of n (about n^2 on the square lattice: the walks grow longer as the
// aggregate does), with the exponent measured on the run itself between the
// time at half the particles joined so far and now; 2 until half of them
// have had their time recorded.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace dla::app {

class progress_estimate {
 public:
  // Records that `joined` particles took `elapsed` seconds.
  void record(std::uint64_t joined, double elapsed);
  // Seconds left until `total` particles, from the last record; negative
  // when unknown.
  double seconds_left(std::uint64_t total) const;

 private:
  // The elapsed time when each power of two of particles was first reached.
  std::map<std::uint64_t, double> at_power_;
  std::uint64_t joined_ = 0;
  double elapsed_ = 0;
};

// "1:05", "12:00:07"; "--:--" for a negative time.
std::string clock_text(double seconds);

// The line without its carriage return, e.g.
// "  2345/5000 [############............]  46.9%  81.2 M updates/s  0:03 elapsed  0:04 left"
std::string progress_line(std::uint64_t joined, std::uint64_t total, double updates_per_second,
                          double elapsed, double seconds_left);

}  // namespace dla::app
