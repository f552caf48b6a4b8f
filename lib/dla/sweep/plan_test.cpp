// The plan: task order and run folders, the plan.tsv bytes and their
// parsing, and what an existing plan in the folder does to a new sweep.
#include "dla/sweep/plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dla/sweep/plan_file.hpp"
#include "dla/sweep/test_folder.hpp"

namespace dla::sweep {
namespace {

using testing::slurp;
using testing::test_folder;

// Checks plans in memory and on disk against exact strings: folder names, whole plan texts and a
// full error message. space_of builds lattice sweeps through parse_space and throws on a bad
// argument, so a mistake in a test's own input is not taken for a plan failure. The text tests
// render, parse back and compare, then alter the text and expect a refusal. The file tests call
// make_plan repeatedly on one folder, so their steps depend on the plan left by the earlier ones
// and cannot be reordered.
sweep_space space_of(const char* seeds, const char* particles, const char* stick, int dim = 2,
                     const char* release = "sphere", const char* walk = "steps") {
  auto space = parse_space(*space::lattice_of_dim(dim), release, seeds, particles, stick, walk);
  if (!space) throw std::runtime_error(space.error().message);
  return *space;
}

// Counts and sticks are passed in descending order, so the expected list also shows that they are
// sorted before plan_tasks loops over them.
TEST(Plan, OrdersByParticlesThenStickThenSeed) {
  const auto tasks = plan_tasks(space_of("7..8", "5000,1000", "1,0.25"));
  std::vector<std::string> folders;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    EXPECT_EQ(tasks[k].index, k);
    folders.push_back(run_folder(tasks[k]));
  }
  EXPECT_EQ(folders, (std::vector<std::string>{
                         "runs/d2-n1000-p0.25-sphere/seed-7", "runs/d2-n1000-p0.25-sphere/seed-8",
                         "runs/d2-n1000-p1-sphere/seed-7", "runs/d2-n1000-p1-sphere/seed-8",
                         "runs/d2-n5000-p0.25-sphere/seed-7", "runs/d2-n5000-p0.25-sphere/seed-8",
                         "runs/d2-n5000-p1-sphere/seed-7", "runs/d2-n5000-p1-sphere/seed-8"}));
  // Task 5 is the one with 5000 particles, stick 0.25 and seed 8; its log name carries none of
  // that, just the index.
  EXPECT_EQ(log_file(tasks[5]), "logs/5.log");
  // The last u64 seed ends the loop instead of wrapping around to 0.
  const auto top =
      plan_tasks(space_of("18446744073709551614..18446744073709551615", "10", "0.1", 3, "octant"));
  // Stops the test here if the count is wrong, since top[1] is read next.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(run_folder(top[1]), "runs/d3-n10-p0.1-octant/seed-18446744073709551615");
}

// A three-dimensional lattice plan still has seven columns: the dimension alone does not bring in
// a space column.
TEST(PlanText, RendersExactBytesAndParsesBack) {
  const auto tasks = plan_tasks(space_of("1..2", "1000", "0.5", 3, "octant"));
  const std::string text = render_plan(tasks);
  EXPECT_EQ(text,
            "index\tdim\tparticles\tstick\trelease\tseed\trun\n"
            "0\t3\t1000\t0.5\toctant\t1\truns/d3-n1000-p0.5-octant/seed-1\n"
            "1\t3\t1000\t0.5\toctant\t2\truns/d3-n1000-p0.5-octant/seed-2\n");
  auto back = parse_plan(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, tasks);
}

TEST(PlanText, AJumpWalkPlanHasItsWalkColumnAndFolders) {
  const auto tasks = plan_tasks(space_of("1..2", "1000", "0.5", 3, "sphere", "jumps"));
  const std::string text = render_plan(tasks);
  EXPECT_EQ(text,
            "index\tdim\tparticles\tstick\trelease\twalk\tseed\trun\n"
            "0\t3\t1000\t0.5\tsphere\tjumps\t1\truns/d3-n1000-p0.5-sphere-jumps/seed-1\n"
            "1\t3\t1000\t0.5\tsphere\tjumps\t2\truns/d3-n1000-p0.5-sphere-jumps/seed-2\n");
  auto back = parse_plan(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, tasks);
  // The identity is taken from the parsed tasks, so this also shows that the walk survives the
  // round trip.
  EXPECT_EQ(describe(identity_of(*back)),
            "dim 3, release sphere, walk jumps, particles 1000, stick 0.5");
  // The walk column holds jumps on every line, under its own header only.
  std::string steps_in_walk_plan = text;
  // The surrounding tabs make the search hit the walk field of the first task and not the "-jumps"
  // in its folder name. The 7 is the five letters plus two tabs.
  steps_in_walk_plan.replace(steps_in_walk_plan.find("\tjumps\t"), 7, "\tsteps\t");
  EXPECT_FALSE(parse_plan(steps_in_walk_plan));
  const std::string seven_columns =
      "index\tdim\tparticles\tstick\trelease\tseed\trun\n"
      "0\t3\t1000\t0.5\tsphere\tjumps\t1\truns/d3-n1000-p0.5-sphere-jumps/seed-1\n";
  // Eight fields under the seven-column header fail on the field count, before a value is looked
  // at.
  EXPECT_FALSE(parse_plan(seven_columns));
}

TEST(PlanText, AContinuumPlanHasItsSpaceColumnAndFolders) {
  // Calls parse_space directly because space_of can build lattice kinds only. The range 4..4 is a
  // single seed, which gives index 0 with seed 4.
  auto space = parse_space(space::kind::continuum_3d, "sphere", "4..4", "300", "1");
  ASSERT_TRUE(space) << space.error().message;
  const auto tasks = plan_tasks(*space);
  const std::string text = render_plan(tasks);
  EXPECT_EQ(text,
            "index\tdim\tparticles\tstick\trelease\tspace\tseed\trun\n"
            "0\t3\t300\t1\tsphere\tcontinuum\t4\truns/d3-n300-p1-sphere-continuum/seed-4\n");
  auto back = parse_plan(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, tasks);
  EXPECT_EQ(describe(identity_of(*back)),
            "dim 3, release sphere, space continuum, particles 300, stick 1");
  // A lattice sweep of the same numbers is another sweep.
  EXPECT_FALSE(extend_plan(*back, space_of("4..4", "300", "1", 3)));
  std::string lattice_word = text;
  // The 11 is the nine letters of the word plus two tabs. The folder name keeps its suffix, but
  // the space field is checked first and refuses the line.
  lattice_word.replace(lattice_word.find("\tcontinuum\t"), 11, "\tlattice\t");
  EXPECT_FALSE(parse_plan(lattice_word));
}

TEST(PlanText, RefusesWhatItWouldNotWrite) {
  const std::string header = "index\tdim\tparticles\tstick\trelease\tseed\trun\n";
  const std::string line0 = "0\t2\t10\t0.5\tsphere\t1\truns/d2-n10-p0.5-sphere/seed-1\n";
  // Several cases keep the rest of the line consistent so that one check alone can refuse it. The
  // repeated task has the right next index and a matching folder, which leaves the duplicate
  // check; the stick of 2 has a folder that says p2, which leaves the range check.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"header only", header},
      {"no final newline", header + line0.substr(0, line0.size() - 1)},
      {"wrong header", "index\tdim\n" + line0},
      {"index gap", header + line0 + "2\t2\t10\t0.5\tsphere\t2\truns/d2-n10-p0.5-sphere/seed-2\n"},
      {"folder of other parameters",
       header + "0\t2\t10\t0.5\tsphere\t1\truns/d2-n10-p0.25-sphere/seed-1\n"},
      {"repeated task",
       header + line0 + "1\t2\t10\t0.5\tsphere\t1\truns/d2-n10-p0.5-sphere/seed-1\n"},
      {"stick out of range", header + "0\t2\t10\t2\tsphere\t1\truns/d2-n10-p2-sphere/seed-1\n"},
      {"six fields", header + "0\t2\t10\t0.5\tsphere\t1\n"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(parse_plan(text)) << name;
  }
}

TEST(PlanFile, ReusesExtendsAndRefuses) {
  test_folder dir;
  // One count, two sticks and two seeds make four tasks, indices 0 to 3, the base for the steps
  // below.
  auto first = make_plan(dir.path(), space_of("1..2", "100", "0.5,1"));
  ASSERT_TRUE(first) << first.error().message;
  const std::string written = slurp(plan_path(dir.path()));

  // The same sweep spelled another way reuses the plan unchanged.
  auto again = make_plan(dir.path(), space_of("1..2", "100", "1.0,0.50"));
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, *first);
  // Equal bytes follow from "1.0,0.50" parsing to the same sorted values as "0.5,1", so no task is
  // new.
  EXPECT_EQ(slurp(plan_path(dir.path())), written);

  // More seeds: the planned tasks keep their indices, the new ones follow.
  auto grown = make_plan(dir.path(), space_of("1..3", "100", "0.5,1"));
  ASSERT_TRUE(grown) << grown.error().message;
  // Guards the accesses to elements 4 and 5 and the four-element prefix below.
  ASSERT_EQ(grown->size(), 6u);
  EXPECT_EQ(std::vector<task>(grown->begin(), grown->begin() + 4), *first);
  // The new tasks follow plan order among themselves: same seed, lower stick first.
  EXPECT_EQ(run_folder((*grown)[4]), "runs/d2-n100-p0.5-sphere/seed-3");
  EXPECT_EQ(run_folder((*grown)[5]), "runs/d2-n100-p1-sphere/seed-3");
  auto read = read_plan(dir.path());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, *grown);

  // A sweep over seeds the plan already holds leaves it as it is.
  auto subset = make_plan(dir.path(), space_of("2..2", "100", "0.5,1"));
  ASSERT_TRUE(subset);
  // The result is the whole plan with its six tasks, not just the two that the smaller sweep asks
  // for.
  EXPECT_EQ(*subset, *grown);

  // Another sweep is refused in one line, and the plan is left untouched.
  const std::string grown_bytes = slurp(plan_path(dir.path()));
  // The seeds stay the same throughout, so each refusal comes from another property: fewer sticks,
  // more counts, the dimension, dimension and release together, or the walk.
  for (const sweep_space& other :
       {space_of("1..3", "100", "0.5"), space_of("1..3", "100,200", "0.5,1"),
        space_of("1..3", "100", "0.5,1", 3), space_of("1..3", "100", "0.5,1", 3, "octant"),
        space_of("1..3", "100", "0.5,1", 2, "sphere", "jumps")}) {
    auto refused = make_plan(dir.path(), other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message.find('\n'), std::string::npos);
    EXPECT_NE(refused.error().message.find("another sweep"), std::string::npos);
  }
  // Compared after the whole loop, so a write by one of the refused calls would show here.
  EXPECT_EQ(slurp(plan_path(dir.path())), grown_bytes);
  // Pins the full text: make_plan adds the folder, extend_plan the sentence, and describe the two
  // identities, with the existing plan's first.
  EXPECT_EQ(make_plan(dir.path(), space_of("1..3", "100", "0.5")).error().message,
            dir.path().string() +
                ": the folder holds the plan of another sweep (dim 2, release sphere, particles "
                "100, stick 0.5,1), not of this one (dim 2, release sphere, particles 100, stick "
                "0.5); use another --out folder");
}

TEST(PlanFile, ReadRefusesAMissingOrDamagedPlan) {
  test_folder dir;
  // The folder has no plan yet, which is an error for read_plan although make_plan would start a
  // new one.
  EXPECT_FALSE(read_plan(dir.path()));
  // The text ends with a newline, so it passes the completeness check and is refused for its
  // header.
  testing::put(plan_path(dir.path()), "not a plan\n");
  auto damaged = read_plan(dir.path());
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().message.find("plan.tsv is damaged"), std::string::npos);
  // A damaged plan stops make_plan as well, instead of being replaced by a new one.
  EXPECT_FALSE(make_plan(dir.path(), space_of("1..2", "100", "0.5")));
}

}  // namespace
}  // namespace dla::sweep
