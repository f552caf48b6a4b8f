// The spectrum table read back: every number as written (NaN included), and
// tables that are not spectra refused with the line at fault.
#include "dla/harmonic/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dla::harmonic {
namespace {

// The values are compared with plain equality, so the text form must carry each double without
// loss; that is why the rows mix a 17-digit value, a small 1e-7 and a NaN.
TEST(SpectrumCsv, ReadsBackWhatItWrites) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  spectrum_estimate s;
  // Each braced row runs q, tau, dq, alpha, f. The errors use the same row type, with q repeated
  // there as a label and not as an error of q.
  s.rows = {{0, -1.7, 1.7, 1.9, 1.7}, {1, 0, 0.98765432109876543, 0.99, 0.97}};
  s.errors = {{0, 0.01, 0.02, 0.03, 0.04}, {1, nan, 1e-7, 0.5, 2.5e-3}};
  const auto back = parse_spectrum_csv(render_spectrum_csv(s));
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_EQ(back->rows.size(), 2u);
  for (std::size_t j = 0; j < 2; ++j) {
    for (auto field : {&spectrum_row::q, &spectrum_row::tau, &spectrum_row::dq,
                       &spectrum_row::alpha, &spectrum_row::f}) {
      EXPECT_EQ(back->rows[j].*field, s.rows[j].*field);
      const double e = s.errors[j].*field;
      // NaN compares unequal even to itself, so an unknown error has to be tested by its class and
      // not by its value.
      if (std::isnan(e)) {
        EXPECT_TRUE(std::isnan(back->errors[j].*field));
      } else {
        EXPECT_EQ(back->errors[j].*field, e);
      }
    }
  }
}

TEST(SpectrumCsv, RefusesWhatIsNotASpectrum) {
  const std::string header = std::string(kSpectrumHeader) + "\n";
  struct bad {
    std::string text, message;
  };
  for (const bad& b : std::vector<bad>{
           {"", "empty"},
           {"x,y\n0,0\n", "line 1: not the header"},
           {header, "without rows"},
           {header + "1,2,3,4,5,6,7,8\n", "line 2: expected 9 fields"},
           {header + "1,2,3,4,5,6,7,8,9,10\n", "line 2: expected 9 fields"},
           {header + "1,2,3,4,five,6,7,8,9\n", "line 2: 'five' is not a number"},
           {header + "1,2,3,4,5,6,7,8,9\n\n", "line 3: an empty line"},
       }) {
    const auto read = parse_spectrum_csv(b.text);
    // This check has to stop the test, because the next line reads the error, which exists only
    // when parsing failed.
    ASSERT_FALSE(read) << b.text;
    EXPECT_NE(read.error().message.find(b.message), std::string::npos) << read.error().message;
  }
}

TEST(HarmonicCsv, ReadsBackTheSitesAndProbabilitiesOfEitherLattice) {
  for (const space::kind kind : {space::kind::square, space::kind::cubic}) {
    const bool solid = space::row(kind).solid;
    probe_counts counts;
    counts.kind = kind;
    // The third coordinate is set only on the cubic lattice: the square table has no column for
    // it, so a nonzero value could not come back.
    counts.sites = {{1, -2, solid ? 5 : 0}, {-3, 4, 0}};
    counts.batches = 2;
    // Hits are stored site by site, one entry per batch. The first site has 1 + 2 = 3 of the 3
    // probes and the second 0 + 0, hence the probabilities 1 and 0 expected below.
    counts.batch_hits = {1, 2, 0, 0};
    counts.probes = 3;
    const std::string table = render_harmonic_csv(counts);
    EXPECT_EQ(table.substr(0, table.find('\n')),
              solid ? "r0,r1,r2,hits,probability" : "x,y,hits,probability");
    const auto back = parse_harmonic_csv(table);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->kind, kind);
    EXPECT_EQ(back->sites, counts.sites);
    EXPECT_EQ(back->probability, (std::vector<double>{1.0, 0.0}));
  }
  // Refused in turn: no text, a header without the hits and probability columns, a row one field
  // short, a coordinate that is not a number, and a probability above 1.
  for (const std::string& bad :
       {std::string(""), std::string("x,y\n1,2\n"), std::string("x,y,hits,probability\n1,2,3\n"),
        std::string("x,y,hits,probability\n1,b,3,0.5\n"),
        std::string("x,y,hits,probability\n1,2,3,1.5\n")}) {
    EXPECT_FALSE(parse_harmonic_csv(bad)) << bad;
  }
}

TEST(HarmonicCsv, ReadsBackTheParticlesOffTheLatticeInEitherDimension) {
  for (const space::kind kind : {space::kind::continuum_2d, space::kind::continuum_3d}) {
    const bool solid = space::row(kind).solid;
    probe_counts counts;
    counts.kind = kind;
    counts.centres = {{0.1, -2.5, solid ? 1e-7 : 0.0}, {-3.0, 4.25, 0.0}, {7.0, 1.0 / 3, 0.0}};
    // The sites get one entry per particle, so their number agrees with the centres and the hits;
    // their values are left at the default, as the table read back is checked against the centres.
    counts.sites.resize(3);
    counts.batches = 1;
    // With a single batch there is one entry per particle: 3, 0 and 1 hits of 4 probes give 0.75,
    // 0 and 0.25, all exact in binary, so equality is a fair test.
    counts.batch_hits = {3, 0, 1};
    counts.probes = 4;
    const std::string table = render_harmonic_csv(counts);
    EXPECT_EQ(table.substr(0, table.find('\n')),
              solid ? "x,y,z,hits,probability" : "x,y,hits,probability");
    const auto back = parse_particle_probabilities(table);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->kind, kind);
    EXPECT_EQ(back->centres, counts.centres);  // shortest round trip: every bit
    EXPECT_EQ(back->probability, (std::vector<double>{0.75, 0.0, 0.25}));
  }
  // The cubic lattice's header is refused here, since it names sites and not centres. The others
  // are a row too short for its three-dimensional header, an infinite coordinate and a negative
  // hit count.
  for (const std::string& bad :
       {std::string(""), std::string("r0,r1,r2,hits,probability\n1,2,3,4,0.5\n"),
        std::string("x,y,z,hits,probability\n1,2,3,0.5\n"),
        std::string("x,y,hits,probability\n1,inf,3,0.5\n"),
        std::string("x,y,hits,probability\n1,2,-3,0.5\n")}) {
    EXPECT_FALSE(parse_particle_probabilities(bad)) << bad;
  }
}

}  // namespace
}  // namespace dla::harmonic
