// The README's walkthrough, run as a user would run it: every ```sh block under
// the "## Walkthrough" heading is run with bash, in order, in one empty folder,
// with the built programs first on PATH and a small N (the blocks read their
// size from N when it is set). Each block must succeed and leave every file it
// names on its "# writes:" lines, and those files must be new. Blocks that
// submit to Slurm (they call sbatch or pass --slurm) run on a private
// cluster of their own, or are skipped where none can run. And the version
// that CITATION.cff and the README's citation give is the project's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "slurm_cluster.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

// Particles of each grown aggregate: enough for every method to apply, few
// enough to stay well under a second a block under the sanitizers.
constexpr const char* kSmallN = "1500";

struct Block {
  std::string heading;              // the "### " heading the block stands under
  std::string script;               // its lines, as bash reads them
  std::vector<std::string> writes;  // the files its "# writes:" lines name
  bool cluster = false;             // it submits to Slurm
};

// The ```sh blocks of the walkthrough section, in their order. A "# writes:"
// line lists files separated by spaces.
std::vector<Block> walkthrough_blocks(const std::string& readme) {
  std::vector<Block> blocks;
  std::istringstream in(readme);
  std::string line;
  bool in_section = false;
  std::string heading;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    if (open != nullptr) {
      if (line.rfind("```", 0) == 0) {
        open = nullptr;
        continue;
      }
      open->script += line + "\n";
      const std::string mark = "# writes:";
      if (line.rfind(mark, 0) == 0) {
        std::istringstream names(line.substr(mark.size()));
        for (std::string name; names >> name;) open->writes.push_back(name);
      }
      if (line.find("sbatch") != std::string::npos || line.find("--slurm") != std::string::npos)
        open->cluster = true;
      continue;
    }
    if (line.rfind("## ", 0) == 0) {
      in_section = line == "## Walkthrough";
      continue;
    }
    if (!in_section) continue;
    if (line.rfind("### ", 0) == 0) heading = line.substr(4);
    if (line == "```sh") open = &blocks.emplace_back(Block{heading, "", {}, false});
  }
  return blocks;
}

std::vector<Block> readme_blocks() {
  const auto readme = testsupport::read_file(DLA_README_PATH);
  if (!readme) return {};
  return walkthrough_blocks(*readme);
}

// Runs one block with bash in `cwd`, with `path_front` before the test's PATH.
RunResult run_block(const Block& block, const fs::path& cwd, const std::string& path_front,
                    std::vector<std::pair<std::string, std::string>> env) {
  const char* path = std::getenv("PATH");
  env.emplace_back("PATH", path_front + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  env.emplace_back("N", kSmallN);
  RunOptions options;
  options.cwd = cwd;
  options.env = std::move(env);
  options.timeout_seconds = 120;
  return testsupport::run_program("/bin/bash", {"-euo", "pipefail", "-c", block.script}, options);
}

// The block ran and wrote each file it names, none of which was there before.
void expect_block_wrote(const Block& block, const fs::path& cwd, const std::string& path_front,
                        std::vector<std::pair<std::string, std::string>> env = {}) {
  SCOPED_TRACE(block.heading + ":\n" + block.script);
  for (const auto& name : block.writes)
    ASSERT_FALSE(fs::exists(cwd / name)) << name << " is there before its block runs";
  const RunResult result = run_block(block, cwd, path_front, std::move(env));
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  for (const auto& name : block.writes) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(cwd / name)) << name << " not written";
    EXPECT_GT(fs::file_size(cwd / name, ec), 0u) << name << " is empty";
  }
}

TEST(ReadmeWalkthrough, EveryBlockNamesWhatItWrites) {
  const auto blocks = readme_blocks();
  ASSERT_FALSE(blocks.empty()) << "no ```sh block under ## Walkthrough in " << DLA_README_PATH;
  std::set<std::string> headings;
  for (const auto& block : blocks) {
    headings.insert(block.heading);
    EXPECT_FALSE(block.writes.empty()) << block.heading << ": no '# writes:' line";
  }
  for (const char* heading :
       {"Grow an aggregate", "Read the dimension and its error bars", "Look at the picture"})
    EXPECT_TRUE(headings.count(heading)) << "no block under ### " << heading;
}

TEST(ReadmeWalkthrough, LocalBlocksRunInOrderAndWriteTheirFiles) {
  const auto blocks = readme_blocks();
  ASSERT_FALSE(blocks.empty());
  TempDir dir;
  for (const auto& block : blocks) {
    if (block.cluster) continue;
    expect_block_wrote(block, dir.path(), testsupport::bin_dir().string());
    if (HasFatalFailure()) return;
  }
}

TEST(ReadmeWalkthrough, ClusterBlocksRunOnAPrivateCluster) {
  std::vector<Block> cluster_blocks;
  for (auto& block : readme_blocks())
    if (block.cluster) cluster_blocks.push_back(block);
  if (cluster_blocks.empty()) GTEST_SKIP() << "the walkthrough submits nothing to Slurm";
  testsupport::SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);
  const fs::path work = cluster.work_dir();
  fs::create_directories(work);
  // Jobs run the programs by the PATH they were submitted with.
  const std::string path_front =
      cluster.client_dir.string() + ":" + testsupport::bin_dir().string();
  for (const auto& block : cluster_blocks) {
    expect_block_wrote(block, work, path_front, cluster.env());
    if (HasFatalFailure()) return;
  }
}

// A release bumps project(... VERSION ...); a citation left behind would name
// a version nobody can find.
TEST(Citation, GivesTheProjectsVersion) {
  const auto cff = testsupport::read_file(fs::path(DLA_README_PATH).parent_path() / "CITATION.cff");
  ASSERT_TRUE(cff.has_value());
  EXPECT_NE(cff->find("\nversion: \"" DLA_PROJECT_VERSION "\"\n"), std::string::npos) << *cff;
  const auto readme = testsupport::read_file(DLA_README_PATH);
  ASSERT_TRUE(readme.has_value());
  EXPECT_NE(readme->find("*DLA toolkit*, version " DLA_PROJECT_VERSION ","), std::string::npos);
}

}  // namespace
