// The run into its folder: the folder's check, checkpoints while running and
// when stopped, the stopped run resumed to the same files, the result files.
#include "dla/grow/folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "dla/io/write_positions.hpp"
#include "run_program.hpp"

namespace dla::grow {
namespace {

using testsupport::read_file;

// Runs real simulations into temporary folders and judges them by what is left on disk. The resume
// test drives grow_into through a helper that, after each stop, reads the checkpoint back and
// builds the next session from it, so only the file carries the run across. The other tests
// inspect the folder during a run, after it, or with an obstacle put in its way. The runs have
// fixed seeds, which is what allows whole files and update counts to be compared for equality.
TEST(GrowFolderTest, AFolderThatCannotHoldFilesIsRefused) {
  const testsupport::TempDir dir;
  EXPECT_TRUE(prepare_folder(dir / "a" / "b").has_value());
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a" / "b"));  // the probe leaves nothing
  testsupport::write_file(dir / "file", "x");
  const auto on_file = prepare_folder(dir / "file");
  ASSERT_FALSE(on_file.has_value());
  EXPECT_NE(on_file.error().message.find((dir / "file").string()), std::string::npos);
  EXPECT_FALSE(prepare_folder(dir / "file" / "sub").has_value());
  // /proc is the kernel's own file system, where nobody can make a directory, so this refusal
  // holds even when the tests run as root.
  EXPECT_FALSE(prepare_folder("/proc/self/no-such-folder").has_value());
}

// Stops after `stop_after` chunks of 2,000 updates (never when 0), then
// resumes from the written checkpoint until the run ends.
std::uint64_t grow_with_stops(const std::filesystem::path& dir, const dla::run::parameters& p,
                              std::vector<int> stops) {
  grow_run run = grow_run::start(p);
  double elapsed = 0;
  int sessions = 0;
  for (;;) {
    int chunks = 0;
    // The chunk counter starts at 1 when compared, so -1 (and a listed 0) never matches and that
    // session runs to the end. With {3, 1, 40} the first three sessions stop after 6,000, 2,000
    // and 80,000 updates, unless the run ends sooner, and the fourth finishes.
    const int stop_at = sessions < static_cast<int>(stops.size()) ? stops[sessions] : -1;
    grow_hooks hooks{.chunk_updates = 2000,
                     .checkpoint_every = 0,
                     .after_chunk = [&](const grow_run&, double) { return ++chunks == stop_at; },
                     .more_results = {}};
    auto result = grow_into(dir, run, elapsed, "test-version", hooks);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    // EXPECT_TRUE does not leave the function, so a failed result must end the loop here, before
    // anything reads its value.
    if (!result || result->end == grow_end::finished) break;
    ++sessions;
    auto saved = read_checkpoint(dir / dla::run::checkpoint_name);
    EXPECT_TRUE(saved.has_value());
    if (!saved) break;
    // The stopping chunk has to be in the checkpoint; otherwise the next session would repeat its
    // updates.
    EXPECT_EQ(saved->updates, run.updates());
    EXPECT_EQ(saved->toolkit_version, "test-version");
    // Handed to the next grow_into, so the time adds up over the sessions.
    elapsed = saved->elapsed_seconds;
    run = std::move(grow_run::resume(*saved)).value();
  }
  return run.updates();
}

TEST(GrowFolderTest, AStoppedAndResumedRunWritesTheSameFiles) {
  const dla::run::parameters p{
      .kind = space::kind::square, .seed = 9, .particles = 250, .stick = 0.6f};
  const testsupport::TempDir whole, stopped;
  // With no stops this is a single session, the reference for the interrupted one.
  const std::uint64_t updates = grow_with_stops(whole.path(), p, {});
  EXPECT_EQ(grow_with_stops(stopped.path(), p, {3, 1, 40}), updates);
  // run.json is left out because it records the elapsed time, which differs between two runs.
  for (const char* name : {"positions.csv", "boxcount.csv"}) {
    EXPECT_EQ(read_file(stopped / name), read_file(whole / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(stopped / dla::run::checkpoint_name));  // removed at the end
}

TEST(GrowFolderTest, CheckpointsAreWrittenWhileTheRunGoesOn) {
  const testsupport::TempDir dir;
  grow_run run = grow_run::start({.kind = space::kind::square, .seed = 1, .particles = 200});
  bool seen = false;
  grow_hooks hooks{.chunk_updates = 500,
                   .checkpoint_every = 1e-9,
                   .after_chunk =
                       [&](const grow_run& r, double) {
                         if (r.updates() > 1000 && !seen) {
                           auto c = read_checkpoint(dir / dla::run::checkpoint_name);
                           // The hook sees the file of the chunk before, since the present chunk's
                           // checkpoint comes after the hook. At 1,500 updates, the first count
                           // above 1,000, the file must say 1,000.
                           seen = c.has_value() && c->updates == r.updates() - 500;
                         }
                         return seen;  // one is enough: each costs an fsync
                       },
                   .more_results = {}};
  const auto result = grow_into(dir.path(), run, 0, "v", hooks);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(seen);
  EXPECT_EQ(result->end, grow_end::stopped);
}

TEST(GrowFolderTest, ResultFilesAreThoseOfModelAndTools) {
  const testsupport::TempDir dir;
  grow_run run = grow_run::start({.kind = space::kind::cubic,
                                  .seed = 3,
                                  .particles = 120,
                                  .release = dla::run::release_rule::octant});
  // The quote in the version checks that run.json escapes it.
  ASSERT_TRUE(grow_into(dir.path(), run, 0, "v\"1", {}).has_value());
  run.visit([&](const auto& system) {
    ASSERT_TRUE(dla::io::write_positions(dir / "direct.csv", std::span(system.particles())));
  });
  EXPECT_EQ(read_file(dir / "positions.csv"), read_file(dir / "direct.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "boxcount.csv"));  // square lattice only
  const std::string json = read_file(dir / "run.json").value();
  EXPECT_NE(json.find("\"parameters\": {\"dim\": 3, \"seed\": 3, \"particles\": 120, \"stick\": "
                      "1.0, \"release\": \"octant\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"toolkit_version\": \"v\\\"1\""), std::string::npos);
  // The comma closes the number, so that 120 could not match a recorded 1205.
  EXPECT_NE(json.find("\"updates\": " + std::to_string(run.updates()) + ","), std::string::npos);
}

TEST(GrowFolderTest, AResultThatCannotBeWrittenLeavesNoPartialFile) {
  const testsupport::TempDir dir;
  // A file cannot be renamed over a directory, whatever the user's rights, so writing boxcount.csv
  // must fail after the run itself has succeeded.
  std::filesystem::create_directory(dir / "boxcount.csv");  // a folder in the file's place
  grow_run run = grow_run::start({.kind = space::kind::square, .seed = 3, .particles = 100});
  const auto result = grow_into(dir.path(), run, 0, "v", {});
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message.find("boxcount.csv"), std::string::npos);
  // No temporary is left behind, and what comes after the failure is not written.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "run.json"));
}

}  // namespace
}  // namespace dla::grow
