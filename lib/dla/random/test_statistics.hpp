// Goodness-of-fit helpers of the tests of continuous draws and walks: Pearson's chi-square of
// counts against expected probabilities (GSL's upper tail as p-value) and
// the Kolmogorov-Smirnov distance of a sample from a distribution function.
#pragma once

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace dla::random::testing {

// The p-value of counts against cell probabilities (summing to 1).
inline double chi_square_p(const std::vector<std::uint64_t>& counts,
                           const std::vector<double>& probability) {
  double n = 0;
  for (auto c : counts) n += static_cast<double>(c);
  double chi2 = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double e = n * probability[k];
    const double diff = static_cast<double>(counts[k]) - e;
    chi2 += diff * diff / e;
  }
  return gsl_cdf_chisq_Q(chi2, static_cast<double>(counts.size() - 1));
}

inline double chi_square_uniform_p(const std::vector<std::uint64_t>& counts) {
  return chi_square_p(counts, std::vector<double>(counts.size(), 1.0 / counts.size()));
}

// sqrt(n) times the largest gap between the sample's distribution and cdf;
// above 1.95 with probability 0.001 for a sample of the law.
template <typename Cdf>
double ks_statistic(std::vector<double> sample, Cdf cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double gap = 0;
  for (std::size_t k = 0; k < sample.size(); ++k) {
    const double f = cdf(sample[k]);
    gap = std::max({gap, f - static_cast<double>(k) / n, static_cast<double>(k + 1) / n - f});
  }
  return gap * std::sqrt(n);
}

inline constexpr double ks_limit = 1.95;  // the 0.1 % point of the Kolmogorov law

// Cell probabilities of a density on [lo, hi] cut into `cells` equal cells,
// by Simpson's rule on each cell, normalised.
template <typename Density>
std::vector<double> cell_probabilities(Density f, double lo, double hi, std::size_t cells) {
  std::vector<double> p(cells);
  double total = 0;
  const double w = (hi - lo) / static_cast<double>(cells);
  for (std::size_t k = 0; k < cells; ++k) {
    const double a = lo + w * static_cast<double>(k);
    double s = 0;
    constexpr int m = 64;  // even
    for (int j = 0; j <= m; ++j) {
      const double x = a + w * j / m;
      s += f(x) * ((j == 0 || j == m) ? 1.0 : (j % 2 ? 4.0 : 2.0));
    }
    p[k] = s;
    total += s;
  }
  for (double& v : p) v /= total;
  return p;
}

// The cell in [0, cells) of x in [lo, hi).
inline std::size_t cell_of(double x, double lo, double hi, std::size_t cells) {
  const auto k = static_cast<std::size_t>((x - lo) / (hi - lo) * static_cast<double>(cells));
  return std::min(k, cells - 1);
}

}  // namespace dla::random::testing
