// Tests of the off-lattice run of `dla grow`: a run resumed from its
// checkpoint ends with the bits of one never stopped (2D and 3D, a start
// aggregate, stick below 1), damaged checkpoints are refused whole, and the
// texts of positions.csv and run.json.
#include "dla/grow/continuum_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dla::grow {
namespace {

// Grows small aggregates from fixed seeds and checks them against each other or against known
// text. The resume test grows each case twice, once straight through and once by way of checkpoint
// bytes, and expects equal results. The damage test changes one valid checkpoint in several ways
// and expects a refusal each time. Everything happens in memory, and this helper fills in the
// parameters for all three tests.
continuum_parameters params(int dim, std::uint64_t seed, std::uint64_t particles, float stick,
                            std::string start = "") {
  continuum_parameters p;
  p.kind = *space::kind_of("continuum", dim);
  p.seed = seed;
  p.particles = particles;
  p.stick = stick;
  p.start = std::move(start);
  return p;
}

// The start particles go beside the parameters because p.start holds only the file's name; begin
// takes the coordinates separately.
struct resume_case {
  continuum_parameters p;
  std::vector<std::array<double, 3>> start;
};

TEST(ContinuumRunTest, AResumedRunEndsAsOneNeverStopped) {
  const std::vector<resume_case> cases = {
      {params(2, 3, 900, 1.0f), {}},
      {params(3, 4, 600, 0.4f), {}},
      {params(2, 5, 500, 1.0f, "line.csv"), {{-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(space::row(c.p.kind).dim);
    auto whole = continuum_run::begin(c.p, c.start);
    // Chunks of 100 here, 250 and then 77 below: equal results also show that chunk bounds leave
    // no trace in the run.
    while (whole.advance(100)) {
    }
    auto first = continuum_run::begin(c.p, c.start);
    first.advance(250);
    const std::string bytes = first.checkpoint_bytes("test", 1.5);
    double elapsed = 0;
    auto resumed = continuum_run::resume(bytes, &elapsed);
    ASSERT_TRUE(resumed) << resumed.error().message;
    EXPECT_EQ(elapsed, 1.5);
    EXPECT_EQ(resumed->params(), c.p);
    EXPECT_EQ(resumed->start_count(), c.start.empty() ? 1u : c.start.size());
    // advance counts added particles, so the start comes on top: 251 from a seed, 253 from the
    // line of three.
    EXPECT_EQ(resumed->particle_count(), 250u + (c.start.empty() ? 1u : c.start.size()));
    while (resumed->advance(77)) {
    }
    EXPECT_EQ(resumed->points(), whole.points());
    EXPECT_EQ(resumed->moves(), whole.moves());
    EXPECT_EQ(continuum_positions_csv(*resumed), continuum_positions_csv(whole));
  }
}

TEST(ContinuumRunTest, DamagedCheckpointsAreRefusedWhole) {
  auto run = continuum_run::begin(params(2, 1, 100, 1.0f), {});
  run.advance(40);
  const std::string bytes = run.checkpoint_bytes("v", 0.0);
  // The untouched bytes must be accepted first, or the refusals below would prove nothing.
  ASSERT_TRUE(continuum_run::resume(bytes, nullptr));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string altered = bytes;
    altered[at] = static_cast<char>(altered[at] ^ 0x10);
    ASSERT_FALSE(continuum_run::resume(altered, nullptr)) << "byte " << at;
  }
  const auto truncated = continuum_run::resume(bytes.substr(0, bytes.size() - 1), nullptr);
  ASSERT_FALSE(truncated);
  EXPECT_NE(truncated.error().message.find("truncated"), std::string::npos);
  EXPECT_FALSE(continuum_run::resume(bytes + "x", nullptr));
  // Eight bytes of another kind, refused at the first comparison.
  EXPECT_FALSE(continuum_run::resume("DLAGROWC", nullptr));
}

TEST(ContinuumRunTest, PositionsAndRunRecordTexts) {
  auto run = continuum_run::begin(params(3, 2, 3, 1.0f), {});
  // With a target of 3 the first call adds two particles and returns false, so one call is enough.
  while (run.advance(10)) {
  }
  const std::string csv = continuum_positions_csv(run);
  EXPECT_EQ(csv.substr(0, 18), "x,y,z\n0.0,0.0,0.0\n");
  // Every later line: three reals, each touching distance from some earlier.
  std::size_t lines = 0;
  for (char ch : csv) lines += ch == '\n';
  EXPECT_EQ(lines, 4u);
  const std::string json = continuum_run_json(run, "1.2.3", 0.5, {});
  EXPECT_NE(json.find("\"space\": \"continuum\", \"dim\": 3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"start\": null"), std::string::npos);
  EXPECT_NE(json.find("\"particles\": 3"), std::string::npos);
}

}  // namespace
}  // namespace dla::grow
