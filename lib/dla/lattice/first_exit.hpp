// The first-exit law of the simple random walk from the centre of a square
// (D = 2) or cube (D = 3) of half-side k: where on the boundary the walk first
// stands, the discrete harmonic measure of the boundary seen from the centre.
// A walker with an empty square (cube) around it can jump straight to its
// boundary by one draw from this law instead of taking the steps one by one.
//
// The law is exact: the discrete Dirichlet problem on the box has the sine
// series solution (shift the box to [0, N]^D, N = 2k, with the exit face at
// x_0 = N)
//   D = 2:  H(j)    = 1/N   Σ_{m odd}   sin(mπj/N) (−1)^((m−1)/2) / cosh(β_m k),
//           cosh β_m = 2 − cos(mπ/N);
//   D = 3:  H(j, l) = 2/N²  Σ_{m,n odd} sin(mπj/N) sin(nπl/N) (−1)^((m+n)/2−1)
//                                      / cosh(β_mn k),
//           cosh β_mn = 3 − cos(mπ/N) − cos(nπ/N),
// for the face points 1 ≤ j, l ≤ N − 1 (edges and corners are never the first
// boundary point). β is computed as 2 asinh(sqrt(Σ sin²(·/2))), which keeps
// full precision where cos(mπ/N) is close to 1, and the series stops where
// 1 / cosh(β k) falls below 1e-22 (it decreases in m and n), so every
// probability is exact to about 1e-16. Every face has the same law; a face's
// probabilities sum to 1 / (2D).
//
// Sampling: up to a size (kAliasLimit) one alias table over the sites of a
// face, the face folded into one uniform integer draw: 2 raw outputs per jump
// (plus the uniform integer draw's rare rejections). Above it, where a table
// would be too large, a rejection sampler over bins of the face whose
// envelope is the law at the bin's point nearest the face centre (the law
// decreases away from the centre along each axis): a face draw, an alias draw
// over the bins, a uniform site in the bin and one acceptance draw against
// the series evaluated there (only when the draw lies between the law's
// smallest and largest values in the bin, and on the cube mostly settled by
// the series' largest terms: face_exit_law::is_above), about 5 outputs per
// attempt with more than 90 % of attempts accepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dla/random/directions.hpp"

namespace dla::lattice {

// One uniform double in [0, 1) from the top 53 bits of one raw output: the
// random library's draw.
using random::unit_double;

// Walker's alias table over n outcomes (Vose's construction): one uniform
// integer draw and one unit double per sample.
class alias_table {
 public:
  alias_table() = default;
  // `weights` are non-negative with a positive sum; they need not be
  // normalised.
  explicit alias_table(const std::vector<double>& weights);

  std::uint32_t size() const { return static_cast<std::uint32_t>(accept_.size()); }

  // The outcome for a uniform index i and a unit double u.
  std::uint32_t pick(std::uint32_t i, double u) const { return u < accept_[i] ? i : alias_[i]; }
  // Slot i's acceptance and alias: pick(i, u) is i when u < accept(i), else
  // alias(i).
  double accept(std::uint32_t i) const { return accept_[i]; }
  std::uint32_t alias(std::uint32_t i) const { return alias_[i]; }

  template <typename R>
  std::uint32_t sample(R& rng) const {
    const std::uint32_t i = rng.uniform_int(0, size());
    return pick(i, unit_double(rng));
  }

 private:
  std::vector<double> accept_;
  std::vector<std::uint32_t> alias_;
};

// The exit law on one face of the box of half-side k, as the series above.
// Face coordinates run over −(k−1) … k−1 on each of the D − 1 free axes,
// 0 being the face's centre.
template <std::size_t D>
class face_exit_law {
  static_assert(D == 2 || D == 3);

 public:
  using face_point = std::array<std::int32_t, D - 1>;

  explicit face_exit_law(std::int32_t k);

  std::int32_t half_side() const { return k_; }

  // The probability that the walk leaves through this point of the face.
  double probability(const face_point& q) const;

  // Whether u < probability(q), decided exactly as probability(q) decides
  // it. On the cube's faces mostly from the largest few terms of the series:
  // the terms left are bounded through |sin(mθ)| ≤ min(1, m |sin θ|), with
  // room for every rounding of either sum, and only a u that close to the
  // sum (about 1e-12 of the face's scale) takes the whole series.
  bool is_above(const face_point& q, double u) const;

  // Every probability of the face, the first free axis fastest.
  std::vector<double> all_probabilities() const;

 private:
  void square_terms();
  void cube_terms();
  double square_probability(std::int32_t q0) const;
  double cube_probability(std::int32_t q0, std::int32_t q1) const;
  std::vector<double> cube_probabilities() const;

  std::int32_t k_;
  // D = 2: the coefficient of each odd m in order; D = 3: the coefficients
  // of the odd pairs (m, n) kept, with their indices.
  std::vector<double> coefficient_;
  std::vector<std::array<std::uint32_t, 2>> pair_;
  std::uint32_t odd_terms_ = 0;  // the largest (m + 1) / 2 kept
  // D = 3: the same terms by decreasing size, and after each the sums over
  // the terms that follow of |c|, |c| m, |c| n and |c| m n (m, n the odd
  // wave numbers), for is_above.
  struct sized_term {
    double coefficient;
    std::uint32_t m;  // the indices into the sines, as in pair_
    std::uint32_t n;
  };
  std::vector<sized_term> by_size_;
  std::vector<std::array<double, 4>> rest_;
  double size_ = 0;  // Σ |c|
};

// The ladder of box sizes a walker can jump by, each with its sampler, built
// once per program run (`shared`) and only read afterwards.
template <std::size_t D>
class first_exit_tables {
 public:
  using offset = std::array<std::int32_t, D>;

  // The largest half-side with a full alias table; above it, binned
  // rejection. The ladder's top: no jump is larger.
  static constexpr std::int32_t kAliasLimit = D == 2 ? 2048 : 96;
  static constexpr std::int32_t kLargest = D == 2 ? (1 << 28) : (1 << 24);

  first_exit_tables();

  // The tables of this program run, built on first use.
  static const first_exit_tables& shared();

  // The half-sides of the ladder, increasing: every k from 2 to 16, then
  // steps of about 1/8.
  const std::vector<std::int32_t>& rungs() const { return rungs_; }

  // The largest rung not above `k` (k ≥ 2).
  std::int32_t rung_at_most(std::int64_t k) const;

  // The exit point, relative to the centre, of a walk from the centre of the
  // box of half-side `rung_at_most(k)`: one of its faces' sites, each with its
  // exact probability.
  template <typename R>
  offset sample(std::int64_t k, R& rng) const;

 private:
  // Bins per free axis of the binned rungs.
  static constexpr std::uint32_t kBinsPerAxis = D == 2 ? 64 : 16;
  static constexpr int kBinBits = D == 2 ? 6 : 4;
  static_assert(kBinsPerAxis == 1u << kBinBits);

  using face_point = typename face_exit_law<D>::face_point;
  // The face points of an alias rung's sites fit 16 bits (|q| < kAliasLimit).
  using short_point = std::array<std::int16_t, D - 1>;

  // One slot of an alias rung's table: the alias table's acceptance and the
  // face points of the slot's own site and of its alias, side by side, so
  // that a jump reads one slot of 16 bytes and divides nothing.
  struct alias_slot {
    double accept;
    short_point own;
    short_point other;
  };
  // Per bin: the envelope (a hair above the law's largest value in it) and a
  // hair below the law's smallest value in it: draws under the latter are
  // accepted without evaluating the series.
  struct bin_bounds {
    double envelope;
    double floor;
  };
  struct binned {
    face_exit_law<D> law;
    // Each bin's first coordinate along a free axis (one more: the end).
    std::vector<std::int32_t> edge;
    std::vector<bin_bounds> bounds;  // per bin, first free axis fastest
    alias_table bins;
  };
  // i / n for the uniform index i < 2^24 of an alias rung's draw, n < 2^16
  // its face's sites: the high bits of i × ceil(2^40 / n), exact in that
  // range (Lemire, Kaser and Kurz, "Faster remainder by direct computation",
  // 2019: 2^40 ≥ 2^24 n).
  static constexpr int kQuotientShift = 40;
  struct rung {
    std::int32_t k;
    std::uint32_t face_sites;       // (2k − 1)^(D − 1) for the alias rungs, 1 above them
    std::uint64_t reciprocal;       // ceil(2^40 / face_sites) for the alias rungs
    std::vector<alias_slot> slots;  // rungs up to kAliasLimit
    std::vector<binned> big;        // one entry above it
  };

  std::size_t rung_index(std::int64_t k) const;
  template <typename Q>
  static offset place(std::uint32_t face, std::int32_t k, const Q& q);
  template <typename R>
  offset sample_binned(const rung& r, R& rng) const;

  std::vector<std::int32_t> rungs_;
  std::vector<rung> table_;
  // rung index of each k up to kAliasLimit, for the common small jumps.
  std::vector<std::uint16_t> small_index_;
  // Above it, per bit length b of k, the index of the largest rung below
  // 2^(b − 1): the search for k's rung starts there.
  std::array<std::uint16_t, 64> octave_index_{};
};

template <std::size_t D>
template <typename Q>
auto first_exit_tables<D>::place(std::uint32_t face, std::int32_t k, const Q& q) -> offset {
  offset o{};
  const std::uint32_t axis = face >> 1;
  o[axis] = (face & 1u) != 0 ? -k : k;
  std::size_t free = 0;
  for (std::size_t a = 0; a < D; ++a) {
    if (a != axis) o[a] = q[free++];
  }
  return o;
}

template <std::size_t D>
template <typename R>
auto first_exit_tables<D>::sample(std::int64_t k, R& rng) const -> offset {
  const rung& r = table_[k <= kAliasLimit ? small_index_[static_cast<std::size_t>(k < 2 ? 2 : k)]
                                          : rung_index(k)];
  if (!r.big.empty()) [[unlikely]] {
    return sample_binned(r, rng);
  }
  // One draw picks the face and the site's alias slot together.
  const std::uint32_t n = r.face_sites;
  const std::uint32_t i = rng.uniform_int(0, 2 * static_cast<std::uint32_t>(D) * n);
  const auto face = static_cast<std::uint32_t>((i * r.reciprocal) >> kQuotientShift);
  const alias_slot& s = r.slots[i - face * n];
  return place(face, r.k, unit_double(rng) < s.accept ? s.own : s.other);
}

template <std::size_t D>
template <typename R>
auto first_exit_tables<D>::sample_binned(const rung& r, R& rng) const -> offset {
  const binned& b = r.big.front();
  const std::uint32_t face = rng.uniform_int(0, 2 * static_cast<std::uint32_t>(D));
  for (;;) {
    const std::uint32_t bin = b.bins.sample(rng);
    const bin_bounds bounds = b.bounds[bin];
    face_point q;
    for (std::size_t a = 0; a < D - 1; ++a) {
      const std::uint32_t i = (bin >> (kBinBits * a)) & (kBinsPerAxis - 1);
      const auto width = static_cast<std::uint32_t>(b.edge[i + 1] - b.edge[i]);
      q[a] = b.edge[i] + static_cast<std::int32_t>(rng.uniform_int(0, width));
    }
    const double u = unit_double(rng) * bounds.envelope;
    if (u < bounds.floor || b.law.is_above(q, u)) return place(face, r.k, q);
  }
}

extern template class face_exit_law<2>;
extern template class face_exit_law<3>;
extern template class first_exit_tables<2>;
extern template class first_exit_tables<3>;

}  // namespace dla::lattice
