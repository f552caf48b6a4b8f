// The first-exit laws' series, their alias tables and the ladder of sizes.
#include "dla/lattice/first_exit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace dla::lattice {
namespace {

// Terms whose 1 / cosh(β k) is below this are left out: every later term is
// smaller still, and all of them together change no probability by 1e-20.
constexpr double kNegligible = 1e-22;

// sin(π a / N) for an integer a, reduced modulo 2N first so that large
// arguments keep their precision.
double sin_pi_over(std::int64_t a, std::int64_t n) {
  const std::int64_t r = a % (2 * n);
  return std::sin(std::numbers::pi * static_cast<double>(r) / static_cast<double>(n));
}

// sin²(mπ / 2N): half of 1 − cos(mπ / N), computed without the cancellation.
double half_versine(std::int64_t m, std::int64_t n) {
  const double s = std::sin(std::numbers::pi * static_cast<double>(m) / static_cast<double>(2 * n));
  return s * s;
}

// sin((2t + 1) π a / N) for t = 0 … count − 1, by the recurrence
// sin((m + 2)θ) = 2 cos(2θ) sin(mθ) − sin((m − 2)θ) from two library calls:
// its rounding errors grow about linearly with t, to near 1e-15 over the
// few dozen terms a large box keeps. Small boxes, with many terms, take
// every sine from the library.
void odd_sines(std::int64_t a, std::int64_t n, std::size_t count, double* out) {
  if (count > 40) {
    for (std::size_t t = 0; t < count; ++t)
      out[t] = sin_pi_over(static_cast<std::int64_t>(2 * t + 1) * a, n);
    return;
  }
  const double s1 = sin_pi_over(a, n);
  const double c2 = 1.0 - 2.0 * s1 * s1;  // cos 2θ
  double previous = -s1;                  // sin(−θ)
  double current = s1;
  for (std::size_t t = 0; t < count; ++t) {
    out[t] = current;
    const double next = 2.0 * c2 * current - previous;
    previous = current;
    current = next;
  }
}

}  // namespace

alias_table::alias_table(const std::vector<double>& weights) {
  const std::size_t n = weights.size();
  double total = 0;
  for (double w : weights) total += w;
  std::vector<double> scaled(n);
  for (std::size_t i = 0; i < n; ++i) scaled[i] = weights[i] * static_cast<double>(n) / total;
  accept_.assign(n, 1.0);
  alias_.resize(n);
  for (std::size_t i = 0; i < n; ++i) alias_[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> small;
  std::vector<std::uint32_t> large;
  for (std::size_t i = 0; i < n; ++i) {
    (scaled[i] < 1.0 ? small : large).push_back(static_cast<std::uint32_t>(i));
  }
  while (!small.empty() && !large.empty()) {
    const std::uint32_t s = small.back();
    small.pop_back();
    const std::uint32_t l = large.back();
    accept_[s] = scaled[s];
    alias_[s] = l;
    scaled[l] = (scaled[l] + scaled[s]) - 1.0;
    if (scaled[l] < 1.0) {
      large.pop_back();
      small.push_back(l);
    }
  }
  // What is left holds 1 up to rounding: it always keeps its own slot.
  for (std::uint32_t i : small) accept_[i] = 1.0;
  for (std::uint32_t i : large) accept_[i] = 1.0;
}

template <std::size_t D>
face_exit_law<D>::face_exit_law(std::int32_t k) : k_(k) {
  if constexpr (D == 2) {
    square_terms();
  } else {
    cube_terms();
  }
}

template <std::size_t D>
void face_exit_law<D>::square_terms() {
  const std::int32_t k = k_;
  const std::int64_t n = 2 * std::int64_t{k};
  for (std::int64_t m = 1; m < n; m += 2) {
    const double beta = 2.0 * std::asinh(std::sqrt(half_versine(m, n)));
    const double c = 1.0 / std::cosh(beta * static_cast<double>(k));
    if (c < kNegligible) break;
    const double sign = ((m - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
    coefficient_.push_back(sign * c / static_cast<double>(n));
  }
  odd_terms_ = static_cast<std::uint32_t>(coefficient_.size());
}

template <std::size_t D>
void face_exit_law<D>::cube_terms() {
  const std::int32_t k = k_;
  const std::int64_t n = 2 * std::int64_t{k};
  for (std::int64_t m = 1; m < n; m += 2) {
    bool any = false;
    for (std::int64_t q = 1; q < n; q += 2) {
      const double beta = 2.0 * std::asinh(std::sqrt(half_versine(m, n) + half_versine(q, n)));
      const double c = 1.0 / std::cosh(beta * static_cast<double>(k));
      if (c < kNegligible) break;
      any = true;
      const double sign = ((m + q) / 2 - 1) % 2 == 0 ? 1.0 : -1.0;
      coefficient_.push_back(2.0 * sign * c / static_cast<double>(n * n));
      pair_.push_back(
          {static_cast<std::uint32_t>((m - 1) / 2), static_cast<std::uint32_t>((q - 1) / 2)});
      odd_terms_ = std::max(odd_terms_, static_cast<std::uint32_t>((std::max(m, q) + 1) / 2));
    }
    if (!any) break;
  }
  for (std::size_t t = 0; t < coefficient_.size(); ++t) {
    by_size_.push_back({coefficient_[t], pair_[t][0], pair_[t][1]});
  }
  std::stable_sort(by_size_.begin(), by_size_.end(), [](const sized_term& a, const sized_term& b) {
    return std::abs(a.coefficient) > std::abs(b.coefficient);
  });
  rest_.assign(by_size_.size() + 1, {0.0, 0.0, 0.0, 0.0});
  for (std::size_t t = by_size_.size(); t-- > 0;) {
    const double c = std::abs(by_size_[t].coefficient);
    const double m = 2.0 * by_size_[t].m + 1.0;
    const double q = 2.0 * by_size_[t].n + 1.0;
    const std::array<double, 4>& after = rest_[t + 1];
    rest_[t] = {after[0] + c, after[1] + c * m, after[2] + c * q, after[3] + c * m * q};
  }
  size_ = rest_[0][0];
}

template <std::size_t D>
double face_exit_law<D>::probability(const face_point& q) const {
  if constexpr (D == 2) {
    return square_probability(q[0]);
  } else {
    return cube_probability(q[0], q[1]);
  }
}

template <std::size_t D>
double face_exit_law<D>::square_probability(std::int32_t q0) const {
  const std::int64_t n = 2 * std::int64_t{k_};
  const std::int64_t j = std::int64_t{q0} + k_;
  double sum = 0;
  std::array<double, 64> fixed;
  std::vector<double> grown;
  double* sines = fixed.data();
  if (coefficient_.size() > fixed.size()) {
    grown.resize(coefficient_.size());
    sines = grown.data();
  }
  odd_sines(j, n, coefficient_.size(), sines);
  for (std::size_t t = 0; t < coefficient_.size(); ++t) sum += coefficient_[t] * sines[t];
  return sum;
}

template <std::size_t D>
double face_exit_law<D>::cube_probability(std::int32_t q0, std::int32_t q1) const {
  const std::int64_t n = 2 * std::int64_t{k_};
  const std::int64_t j = std::int64_t{q0} + k_;
  const std::int64_t l = std::int64_t{q1} + k_;
  // The rejection sampler calls this once per attempt: no allocation for the
  // few terms of a large box.
  std::array<double, 64> fixed_j;
  std::array<double, 64> fixed_l;
  std::vector<double> grown_j;
  std::vector<double> grown_l;
  double* sj = fixed_j.data();
  double* sl = fixed_l.data();
  if (odd_terms_ > fixed_j.size()) {
    grown_j.resize(odd_terms_);
    grown_l.resize(odd_terms_);
    sj = grown_j.data();
    sl = grown_l.data();
  }
  odd_sines(j, n, odd_terms_, sj);
  odd_sines(l, n, odd_terms_, sl);
  double sum = 0;
  for (std::size_t t = 0; t < coefficient_.size(); ++t) {
    sum += coefficient_[t] * sj[pair_[t][0]] * sl[pair_[t][1]];
  }
  return sum;
}

template <std::size_t D>
bool face_exit_law<D>::is_above(const face_point& q, double u) const {
  if constexpr (D == 2) {
    return u < square_probability(q[0]);
  } else {
    const std::int64_t n = 2 * std::int64_t{k_};
    std::array<double, 64> sj;
    std::array<double, 64> sl;
    if (odd_terms_ > sj.size()) return u < cube_probability(q[0], q[1]);
    odd_sines(std::int64_t{q[0]} + k_, n, odd_terms_, sj.data());
    odd_sines(std::int64_t{q[1]} + k_, n, odd_terms_, sl.data());
    const double a = std::abs(sj[0]);
    const double b = std::abs(sl[0]);
    // What rounding can move: each order of summation by at most
    // (terms + 2) 2^-53 Σ |c|, and the sines' own errors (about 1e-15, and
    // m of them in the bound m |sin θ|, m < 130) by under 3e-13 Σ |c|.
    const double rounding = (1e-12 + 4e-16 * static_cast<double>(by_size_.size())) * size_;
    double sum = 0;
    std::size_t t = 0;
    for (std::size_t check = 2; t < by_size_.size(); check *= 2) {
      for (const std::size_t end = std::min(check, by_size_.size()); t < end; ++t) {
        const sized_term& term = by_size_[t];
        sum += term.coefficient * sj[term.m] * sl[term.n];
      }
      const std::array<double, 4>& r = rest_[t];
      const double left =
          std::min({r[0], a * r[1], b * r[2], a * b * r[3]}) * (1.0 + 1e-9) + rounding;
      if (u < sum - left) return true;
      if (u >= sum + left) return false;
    }
    return u < cube_probability(q[0], q[1]);
  }
}

template <std::size_t D>
std::vector<double> face_exit_law<D>::all_probabilities() const {
  if constexpr (D == 2) {
    std::vector<double> p;
    for (std::int32_t j = -(k_ - 1); j <= k_ - 1; ++j) p.push_back(square_probability(j));
    return p;
  } else {
    return cube_probabilities();
  }
}

template <std::size_t D>
std::vector<double> face_exit_law<D>::cube_probabilities() const {
  // The sines of every face coordinate once, then the double sum as two
  // single ones: Σ_m sin_m(j) Σ_n c_mn sin_n(l).
  const std::int64_t n = 2 * std::int64_t{k_};
  const auto side = static_cast<std::size_t>(n - 1);
  std::vector<double> s(odd_terms_ * side);
  for (std::uint32_t t = 0; t < odd_terms_; ++t) {
    for (std::size_t j = 0; j < side; ++j) {
      s[t * side + j] = sin_pi_over(static_cast<std::int64_t>(2 * t + 1) * std::int64_t(j + 1), n);
    }
  }
  std::vector<double> inner(odd_terms_ * side, 0.0);  // [m][l]: Σ_n c_mn sin_n(l)
  for (std::size_t t = 0; t < coefficient_.size(); ++t) {
    const std::uint32_t m = pair_[t][0];
    const std::uint32_t q = pair_[t][1];
    for (std::size_t l = 0; l < side; ++l) inner[m * side + l] += coefficient_[t] * s[q * side + l];
  }
  std::vector<double> p(side * side, 0.0);
  for (std::size_t l = 0; l < side; ++l) {
    for (std::uint32_t m = 0; m < odd_terms_; ++m) {
      const double w = inner[m * side + l];
      if (w == 0.0) continue;
      for (std::size_t j = 0; j < side; ++j) p[l * side + j] += s[m * side + j] * w;
    }
  }
  return p;
}

template <std::size_t D>
first_exit_tables<D>::first_exit_tables() {
  for (std::int32_t k = 2; k <= 16; ++k) rungs_.push_back(k);
  while (rungs_.back() < kLargest) {
    const std::int32_t last = rungs_.back();
    rungs_.push_back(std::min<std::int64_t>(kLargest, last + last / 8));
  }
  small_index_.assign(static_cast<std::size_t>(kAliasLimit) + 1, 0);
  for (std::size_t i = 0, k = 2; k < small_index_.size(); ++k) {
    while (i + 1 < rungs_.size() && rungs_[i + 1] <= static_cast<std::int32_t>(k)) ++i;
    small_index_[k] = static_cast<std::uint16_t>(i);
  }
  for (std::size_t i = 0, b = 0; b < octave_index_.size(); ++b) {
    const std::int64_t below = b == 0 ? 0 : (std::int64_t{1} << (b - 1)) - 1;
    while (i + 1 < rungs_.size() && rungs_[i + 1] <= below) ++i;
    octave_index_[b] = static_cast<std::uint16_t>(i);
  }
  for (std::int32_t k : rungs_) {
    rung r;
    r.k = k;
    // Only the alias rungs draw by face_sites; above them (2k − 1)^(D − 1)
    // would overflow 32 bits on the cubic lattice, so it is left at 1.
    r.face_sites = 1;
    r.reciprocal = 0;
    if (k <= kAliasLimit) {
      for (std::size_t a = 0; a + 1 < D; ++a) r.face_sites *= static_cast<std::uint32_t>(2 * k - 1);
      // The quotient's exact range (see kQuotientShift): i < 2^24, n ≤ 2^16.
      constexpr std::uint64_t most_sites =
          std::uint64_t{2 * kAliasLimit - 1} * (D == 2 ? 1 : 2 * kAliasLimit - 1);
      static_assert(2 * D * most_sites < (std::uint64_t{1} << 24) &&
                    most_sites <= (std::uint64_t{1} << 16));
      r.reciprocal = ((std::uint64_t{1} << kQuotientShift) + r.face_sites - 1) / r.face_sites;
      const alias_table sites(face_exit_law<D>(k).all_probabilities());
      const auto side = static_cast<std::uint32_t>(2 * k - 1);
      const auto point_of = [&](std::uint32_t site) {
        short_point q;
        for (std::size_t a = 0; a + 1 < D; ++a) {
          q[a] = static_cast<std::int16_t>(static_cast<std::int32_t>(site % side) - (k - 1));
          site /= side;
        }
        return q;
      };
      r.slots.reserve(sites.size());
      for (std::uint32_t i = 0; i < sites.size(); ++i) {
        r.slots.push_back({sites.accept(i), point_of(i), point_of(sites.alias(i))});
      }
    } else {
      binned b{face_exit_law<D>(k), {}, {}, {}};
      const std::int64_t side = 2 * std::int64_t{k} - 1;
      const std::int64_t count = kBinsPerAxis;
      for (std::int64_t i = 0; i <= count; ++i) {
        b.edge.push_back(static_cast<std::int32_t>(-(k - 1) + i * side / count));
      }
      std::vector<double> weight;
      std::size_t bins = 1;
      for (std::size_t a = 0; a + 1 < D; ++a) bins *= static_cast<std::size_t>(count);
      for (std::size_t bin = 0; bin < bins; ++bin) {
        face_point nearest;
        face_point farthest;
        double volume = 1;
        std::size_t rest = bin;
        for (std::size_t a = 0; a + 1 < D; ++a) {
          const std::size_t i = rest % static_cast<std::size_t>(count);
          rest /= static_cast<std::size_t>(count);
          const std::int32_t lo = b.edge[i];
          const std::int32_t hi = b.edge[i + 1] - 1;
          nearest[a] = lo > 0 ? lo : (hi < 0 ? hi : 0);
          farthest[a] = -lo > hi ? lo : hi;
          volume *= static_cast<double>(hi - lo + 1);
        }
        // A hair above the law's largest value in the bin, so that rounding
        // in the series never lets the law poke above its envelope.
        const double envelope = b.law.probability(nearest) * (1.0 + 1e-9);
        b.bounds.push_back({envelope, b.law.probability(farthest) * (1.0 - 1e-9)});
        weight.push_back(envelope * volume);
      }
      b.bins = alias_table(weight);
      r.big.push_back(std::move(b));
    }
    table_.push_back(std::move(r));
  }
}

template <std::size_t D>
const first_exit_tables<D>& first_exit_tables<D>::shared() {
  static const first_exit_tables tables;
  return tables;
}

template <std::size_t D>
std::size_t first_exit_tables<D>::rung_index(std::int64_t k) const {
  if (k <= kAliasLimit) return small_index_[static_cast<std::size_t>(k < 2 ? 2 : k)];
  // The rungs of k's octave and the one below it are a few apart: count
  // them off from the octave's start.
  std::size_t i =
      octave_index_[static_cast<std::size_t>(std::bit_width(static_cast<std::uint64_t>(k)))];
  while (i + 1 < rungs_.size() && rungs_[i + 1] <= k) ++i;
  return i;
}

template <std::size_t D>
std::int32_t first_exit_tables<D>::rung_at_most(std::int64_t k) const {
  return rungs_[rung_index(k)];
}

template class face_exit_law<2>;
template class face_exit_law<3>;
template class first_exit_tables<2>;
template class first_exit_tables<3>;

}  // namespace dla::lattice
