// The first-exit laws against what they must be: the discrete Dirichlet
// problem solved directly (GSL's LU), the symmetries of the box, a total of
// one, brute-force walks on small boxes (χ² at fixed seeds), and the
// samplers' draws against the exact law, the binned rejection sampler of
// large boxes included.
#include "dla/lattice/first_exit.hpp"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "dla/random/random_source.hpp"

namespace dla::lattice {
namespace {

using random::RandomSource;

// The exit probability of every point of the face x_0 = +k, by solving
// (I − P) h = b on the box's interior for each face point's indicator b,
// all at once through one LU decomposition: the straightforward method the
// series must agree with.
template <std::size_t D>
std::vector<double> dirichlet_solution(std::int32_t k) {
  const std::int32_t side = 2 * k - 1;  // interior points per axis
  std::size_t n = 1;
  for (std::size_t a = 0; a < D; ++a) n *= static_cast<std::size_t>(side);
  gsl_matrix* m = gsl_matrix_calloc(n, n);
  const auto index = [&](const std::array<std::int32_t, D>& p) {
    std::size_t i = 0;
    for (std::size_t a = D; a-- > 0;) i = i * side + static_cast<std::size_t>(p[a] + k - 1);
    return i;
  };
  std::size_t face = 1;
  for (std::size_t a = 0; a + 1 < D; ++a) face *= static_cast<std::size_t>(side);
  // Right-hand sides: column f is the probability of stepping straight onto
  // face point f (only from the interior points next to the face).
  gsl_matrix* rhs = gsl_matrix_calloc(n, face);
  for (std::size_t i = 0; i < n; ++i) {
    std::array<std::int32_t, D> p;
    std::size_t rest = i;
    for (std::size_t a = 0; a < D; ++a) {
      p[a] = static_cast<std::int32_t>(rest % side) - (k - 1);
      rest /= side;
    }
    gsl_matrix_set(m, i, i, 1.0);
    for (std::size_t a = 0; a < D; ++a) {
      for (int s : {1, -1}) {
        auto q = p;
        q[a] += s;
        if (q[a] == k && a == 0) {
          std::size_t f = 0;
          for (std::size_t b = D; b-- > 1;) f = f * side + static_cast<std::size_t>(q[b] + k - 1);
          gsl_matrix_set(rhs, i, f, 1.0 / (2.0 * D));
        } else if (q[a] > -k && q[a] < k) {
          gsl_matrix_set(m, i, index(q), gsl_matrix_get(m, i, index(q)) - 1.0 / (2.0 * D));
        }
      }
    }
  }
  gsl_permutation* perm = gsl_permutation_alloc(n);
  int sign = 0;
  gsl_linalg_LU_decomp(m, perm, &sign);
  std::vector<double> out(face);
  gsl_vector* x = gsl_vector_alloc(n);
  for (std::size_t f = 0; f < face; ++f) {
    gsl_vector_const_view b = gsl_matrix_const_column(rhs, f);
    gsl_linalg_LU_solve(m, perm, &b.vector, x);
    out[f] = gsl_vector_get(x, index({}));  // from the centre
  }
  gsl_vector_free(x);
  gsl_permutation_free(perm);
  gsl_matrix_free(rhs);
  gsl_matrix_free(m);
  return out;
}

TEST(FirstExitLaw, SeriesEqualsTheDirectSolutionOfTheDirichletProblem) {
  for (std::int32_t k : {1, 2, 3, 4, 5, 7, 9}) {
    const auto series = face_exit_law<2>(k).all_probabilities();
    const auto direct = dirichlet_solution<2>(k);
    ASSERT_EQ(series.size(), direct.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
      EXPECT_NEAR(series[i], direct[i], 1e-13) << "square k=" << k << " site " << i;
    }
  }
  for (std::int32_t k : {1, 2, 3, 4}) {
    const auto series = face_exit_law<3>(k).all_probabilities();
    const auto direct = dirichlet_solution<3>(k);
    ASSERT_EQ(series.size(), direct.size());
    for (std::size_t i = 0; i < series.size(); ++i) {
      EXPECT_NEAR(series[i], direct[i], 1e-13) << "cube k=" << k << " site " << i;
    }
  }
}

TEST(FirstExitLaw, FacesSumToOneOverTheFaceCountAndAreSymmetric) {
  for (std::int32_t k : {2, 3, 10, 64, 500, 2048, 5000}) {
    const face_exit_law<2> law(k);
    const auto p = law.all_probabilities();
    double sum = 0;
    for (double v : p) sum += v;
    EXPECT_NEAR(4 * sum, 1.0, 1e-12) << "square k=" << k;
    for (std::int32_t j = 0; j < k; ++j) {
      EXPECT_NEAR(p[k - 1 + j], p[k - 1 - j], 1e-15);
      // Decreasing away from the face centre: the rejection sampler's
      // envelope relies on it.
      if (j > 0) {
        EXPECT_LT(p[k - 1 + j], p[k - 2 + j]) << "k=" << k << " j=" << j;
      }
      EXPECT_GT(p[k - 1 + j], 0.0);
    }
    EXPECT_NEAR(law.probability({k - 3}), p[2 * k - 4], 1e-16);
  }
  for (std::int32_t k : {2, 3, 8, 30, 48, 100}) {
    const face_exit_law<3> law(k);
    const auto p = law.all_probabilities();
    const std::int32_t side = 2 * k - 1;
    double sum = 0;
    for (double v : p) sum += v;
    EXPECT_NEAR(6 * sum, 1.0, 1e-12) << "cube k=" << k;
    const auto at = [&](std::int32_t j, std::int32_t l) {
      return p[(l + k - 1) * side + j + k - 1];
    };
    for (std::int32_t j = -(k - 1); j < k; ++j) {
      for (std::int32_t l = -(k - 1); l < k; ++l) {
        EXPECT_NEAR(at(j, l), at(l, j), 1e-15);
        EXPECT_NEAR(at(j, l), at(-j, l), 1e-15);
        if (j > 0) {
          EXPECT_LT(at(j, l), at(j - 1, l));
        }
      }
    }
    EXPECT_NEAR(law.probability({1 - k, k - 1}), at(1 - k, k - 1), 1e-16);  // a corner
  }
}

// The χ² statistic's upper tail probability for observed counts against
// expected probabilities, merging nothing: the cases keep every expected
// count above 5. An outcome of probability 0 must never be seen (it returns
// 0 if it is) and adds no degree of freedom.
double chi_square_p(const std::vector<std::uint64_t>& observed, const std::vector<double>& p,
                    std::uint64_t total) {
  double chi2 = 0;
  double cells = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == 0) {
      if (observed[i] != 0) return 0;
      continue;
    }
    const double e = p[i] * static_cast<double>(total);
    const double d = static_cast<double>(observed[i]) - e;
    chi2 += d * d / e;
    cells += 1;
  }
  return gsl_cdf_chisq_Q(chi2, cells - 1);
}

// Walks from the centre by unit steps until the box's boundary, counting
// where they leave on every face folded onto one: the law by brute force.
template <std::size_t D>
std::vector<std::uint64_t> brute_force_exits(std::int32_t k, std::uint64_t walks,
                                             std::uint64_t seed) {
  auto rng = RandomSource::seeded(seed);
  const std::int32_t side = 2 * k - 1;
  std::size_t face = 1;
  for (std::size_t a = 0; a + 1 < D; ++a) face *= static_cast<std::size_t>(side);
  std::vector<std::uint64_t> count(face, 0);
  for (std::uint64_t w = 0; w < walks; ++w) {
    std::array<std::int32_t, D> p{};
    for (;;) {
      const std::uint32_t d = rng.uniform_int(0, 2 * D);
      p[d / 2] += (d & 1) != 0 ? -1 : 1;
      if (p[d / 2] == k || p[d / 2] == -k) {
        std::size_t f = 0;
        for (std::size_t a = D; a-- > 0;) {
          if (a != d / 2) f = f * side + static_cast<std::size_t>(p[a] + k - 1);
        }
        ++count[f];
        break;
      }
    }
  }
  return count;
}

TEST(FirstExitLaw, BruteForceWalksLeaveWhereTheLawSays) {
  struct Case {
    std::size_t dim;
    std::int32_t k;
    std::uint64_t seed;
  };
  for (const Case c : {Case{2, 2, 1}, Case{2, 3, 2}, Case{2, 6, 3}, Case{3, 2, 4}, Case{3, 3, 5}}) {
    constexpr std::uint64_t kWalks = 200000;
    std::vector<std::uint64_t> observed;
    std::vector<double> p;
    if (c.dim == 2) {
      observed = brute_force_exits<2>(c.k, kWalks, c.seed);
      p = face_exit_law<2>(c.k).all_probabilities();
    } else {
      observed = brute_force_exits<3>(c.k, kWalks, c.seed);
      p = face_exit_law<3>(c.k).all_probabilities();
    }
    for (double& v : p) v *= 2.0 * static_cast<double>(c.dim);  // the faces folded onto one
    EXPECT_GT(chi_square_p(observed, p, kWalks), 1e-3) << "D=" << c.dim << " k=" << c.k;
  }
}

TEST(FirstExitLaw, AWrongLawFailsTheSameBruteForceTest) {
  // The test has the power to see a law off by a little: the k = 3 square's
  // law with 2 % moved from its face centre to its ends.
  constexpr std::uint64_t kWalks = 200000;
  auto p = face_exit_law<2>(3).all_probabilities();
  for (double& v : p) v *= 4.0;
  p[2] -= 0.02;
  p[0] += 0.01;
  p[4] += 0.01;
  EXPECT_LT(chi_square_p(brute_force_exits<2>(3, kWalks, 2), p, kWalks), 1e-6);
}

// The early decision from the largest terms must agree with the whole
// series for every u, the hardest being those within a few ulps of it, on
// boxes of the binned rungs (centre, edges and corners of the face alike).
TEST(FirstExitLaw, EarlyDecisionAgreesWithTheWholeSeries) {
  auto rng = RandomSource::seeded(5);
  for (std::int32_t k : {3, 40, 97, 1000, 123457, 1 << 24}) {
    const face_exit_law<3> law(k);
    for (int i = 0; i < 400; ++i) {
      typename face_exit_law<3>::face_point q;
      for (auto& v : q) {
        // Half the points near an edge of the face, where the law is small.
        const auto span = static_cast<std::uint32_t>(2 * k - 1);
        const auto near_edge = std::min<std::uint32_t>(span, 4);
        const std::uint32_t r =
            i % 2 == 0 ? rng.uniform_int(0, span) : rng.uniform_int(0, near_edge);
        v = static_cast<std::int32_t>(r) - (k - 1);
      }
      const double p = law.probability(q);
      for (const double u :
           {p, std::nextafter(p, 0.0), std::nextafter(p, 1.0), p * (1 - 1e-14), p * (1 + 1e-14),
            p * 0.999, p * 1.001, 0.0, 2 * p, random::unit_double(rng) * 2 * p}) {
        EXPECT_EQ(law.is_above(q, u), u < p) << "k=" << k << " q=" << q[0] << "," << q[1];
      }
    }
  }
}

TEST(FirstExitTables, LadderRungsAndTheirChoice) {
  const auto& t = first_exit_tables<2>::shared();
  ASSERT_GE(t.rungs().size(), 20u);
  EXPECT_EQ(t.rungs().front(), 2);
  EXPECT_EQ(t.rungs().back(), first_exit_tables<2>::kLargest);
  struct Case {
    std::int64_t k;
    std::int32_t rung;
  };
  for (const Case c : {Case{2, 2}, Case{16, 16}, Case{17, 16}, Case{18, 18}, Case{19, 18},
                       Case{2048, t.rung_at_most(2048)}, Case{std::int64_t{1} << 40, 1 << 28}}) {
    EXPECT_EQ(t.rung_at_most(c.k), c.rung) << c.k;
  }
  for (std::int64_t k = 2; k < 100000; k += 7) {
    const std::int32_t r = t.rung_at_most(k);
    EXPECT_LE(r, k);
    EXPECT_GE(r, k * 8 / 10) << "rungs are at most an eighth apart";
  }
}

// Draws from the ladder's sampler for half-side k, binned by face and by
// `bins` equal groups of face coordinates, against the exact bin totals.
template <std::size_t D>
void expect_sampler_follows_law(std::int64_t k, std::uint64_t draws, std::uint64_t seed) {
  const auto& tables = first_exit_tables<D>::shared();
  const std::int32_t rung = tables.rung_at_most(k);
  const face_exit_law<D> law(rung);
  const std::int32_t side = 2 * rung - 1;
  constexpr std::int32_t kGroups = 6;
  const auto group = [&](std::int32_t coordinate) {
    return static_cast<std::size_t>(std::int64_t{coordinate + rung - 1} * kGroups / side);
  };
  std::size_t per_face = 1;
  for (std::size_t a = 0; a + 1 < D; ++a) per_face *= kGroups;
  std::vector<double> p(2 * D * per_face, 0.0);
  // Exact totals of each group (summed over sites: the series at each).
  const auto face_all = rung <= 2048 ? law.all_probabilities() : std::vector<double>{};
  if constexpr (D == 2) {
    for (std::int32_t j = -(rung - 1); j < rung; ++j) {
      const double v = face_all.empty() ? law.probability({j}) : face_all[j + rung - 1];
      for (std::size_t f = 0; f < 4; ++f) p[f * per_face + group(j)] += v;
    }
  } else {
    const auto all = law.all_probabilities();
    for (std::int32_t l = 0; l < side; ++l) {
      for (std::int32_t j = 0; j < side; ++j) {
        const std::size_t g = group(j - rung + 1) + kGroups * group(l - rung + 1);
        for (std::size_t f = 0; f < 6; ++f) p[f * per_face + g] += all[l * side + j];
      }
    }
  }
  auto rng = RandomSource::seeded(seed);
  std::vector<std::uint64_t> observed(p.size(), 0);
  for (std::uint64_t i = 0; i < draws; ++i) {
    const auto o = tables.sample(k, rng);
    std::size_t face = D;  // the face's axis has |o| = rung, the others less
    for (std::size_t a = 0; a < D; ++a) {
      if (o[a] == rung || o[a] == -rung) face = 2 * a + (o[a] < 0 ? 1 : 0);
    }
    ASSERT_LT(face, 2 * D);
    std::size_t g = 0;
    std::size_t scale = 1;
    for (std::size_t a = 0; a < D; ++a) {
      if (a == face / 2) continue;
      ASSERT_LT(o[a] < 0 ? -o[a] : o[a], rung);
      g += scale * group(o[a]);
      scale *= kGroups;
    }
    ++observed[face * per_face + g];
  }
  EXPECT_GT(chi_square_p(observed, p, draws), 1e-3) << "D=" << D << " k=" << k;
}

TEST(FirstExitTables, SamplesFollowTheExactLaw) {
  expect_sampler_follows_law<2>(2, 200000, 11);
  expect_sampler_follows_law<2>(7, 200000, 12);
  expect_sampler_follows_law<2>(1000, 200000, 13);
  expect_sampler_follows_law<2>(5000, 200000, 14);     // binned rejection
  expect_sampler_follows_law<2>(1 << 18, 200000, 15);  // binned rejection, far walkers
  expect_sampler_follows_law<3>(3, 200000, 16);
  expect_sampler_follows_law<3>(40, 200000, 17);
  expect_sampler_follows_law<3>(80, 200000, 18);
  expect_sampler_follows_law<3>(200, 200000, 19);  // binned rejection
}

TEST(AliasTable, PicksEachOutcomeWithItsWeight) {
  const std::vector<double> w = {0.5, 0.0, 2.0, 1.0, 0.25, 0.25};
  const alias_table t(w);
  auto rng = RandomSource::seeded(3);
  std::vector<std::uint64_t> count(w.size(), 0);
  constexpr std::uint64_t kDraws = 400000;
  for (std::uint64_t i = 0; i < kDraws; ++i) ++count[t.sample(rng)];
  EXPECT_EQ(count[1], 0u);
  std::vector<std::uint64_t> observed;
  std::vector<double> p;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] == 0) continue;
    observed.push_back(count[i]);
    p.push_back(w[i] / 4.0);
  }
  EXPECT_GT(chi_square_p(observed, p, kDraws), 1e-3);
}

}  // namespace
}  // namespace dla::lattice
