// End-to-end tests of `dla` where its results are at risk: a full disk, the
// limits a host or a batch system sets (address space, file size, open
// files). Each run either succeeds or exits 1 with one `error:` line, never by
// a signal, and leaves no figure that is not whole and no temporary behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the shadow memory alone is terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

std::string dla() {
  return (testsupport::bin_dir() / "dla").string();
}

// `dla args...` under the shell's `ulimit` words, in `cwd`.
RunResult run_limited(const std::string& limits, const std::vector<std::string>& args,
                      const fs::path& cwd) {
  std::vector<std::string> words = {"-c", limits + "; exec \"$0\" \"$@\"", dla()};
  words.insert(words.end(), args.begin(), args.end());
  testsupport::RunOptions options;
  options.cwd = cwd;
  return run_program("/bin/bash", words, options);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool has_temporary(const fs::path& dir) {
  const std::vector<std::string> names = names_in(dir);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& n) { return n.ends_with(".tmp"); });
}

// A failed run: status 1, one line on stderr beginning "error: " and holding
// `says`.
void expect_one_error(const RunResult& r, const std::string& says) {
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// A small tmpfs of its own, mounted while the value lives; needs the
// privilege to mount.
struct small_disk {
  fs::path at;
  bool mounted = false;
  small_disk(const fs::path& where, const std::string& size) : at(where) {
    fs::create_directories(at);
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~small_disk() {
    if (mounted) ::umount2(at.c_str(), MNT_DETACH);
  }
};

// A 3,000-particle square aggregate and its folder, grown once for the suite.
class DlaResults : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    testsupport::RunOptions options;
    options.cwd = dir_->path();
    const RunResult r =
        run_program("dla", {"grow", "--particles", "3000", "--out", "ref"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path ref() { return dir_->path() / "ref"; }
  static TempDir* dir_;
};
TempDir* DlaResults::dir_ = nullptr;

TEST_F(DlaResults, AFullDiskLeavesNoPartOfAFigure) {
  struct Case {
    const char* name;
    const char* size;  // of the disk
    std::vector<std::string> args;
    std::string missing;  // the file that does not fit
    std::string says;
  };
  const std::string positions = (ref() / "positions.csv").string();
  const Case cases[] = {
      {"SVG figure",
       "100k",
       {"plot", positions, "d/fit.svg"},
       "fit.svg",
       "cannot write 'd/fit.svg': No space left on device"},
      {"PNG figure",
       "100k",
       {"plot", positions, "d/fit.png"},
       "fit.png",
       "cannot write 'd/fit.png': No space left on device"},
      {"grow's fit figure",
       "124k",
       {"grow", "--particles", "3000", "--out", "d"},
       "dimension.png",
       "cannot write d/dimension.png: cannot write 'd/dimension.png': No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const small_disk disk(dir / "d", c.size);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    const RunResult r = run_limited("true", c.args, dir.path());
    expect_one_error(r, c.says);
    EXPECT_FALSE(fs::exists(dir / "d" / c.missing));
    EXPECT_FALSE(has_temporary(dir / "d"));
  }
}

// Memory, file size and descriptors a host or a batch system may withhold:
// drawing needs threads and memory PLplot, fontconfig and GLib take on their
// own, and they die by a signal or exit when refused.
TEST_F(DlaResults, LimitsEndARunWithOneErrorLineAndTheResultsBeforeThemWhole) {
  struct Case {
    const char* name;
    std::string limits;
    bool not_sanitized;  // not applicable under the sanitizers
    std::vector<std::string> args;
    std::string figure;  // absent afterwards
    std::string says;
  };
  const std::string positions = (ref() / "positions.csv").string();
  const Case cases[] = {
      {"cubic grow in 64 MiB",
       "ulimit -v 65536",
       true,
       {"grow", "--dim", "3", "--particles", "3000", "--out", "g"},
       "g/dimension.png",
       "cannot write g/dimension.png: cannot draw the figure"},
      {"square grow in 64 MiB",
       "ulimit -v 65536",
       true,
       {"grow", "--particles", "3000", "--out", "g"},
       "g/dimension.png",
       "cannot write g/dimension.png: cannot draw the figure"},
      {"plot in 64 MiB", "ulimit -v 65536", true, {"plot", positions, "x.png"}, "x.png", "draw"},
      {"plot in 32 MiB", "ulimit -v 32768", true, {"plot", positions, "x.png"}, "x.png", "draw"},
      {"grow with 40 KiB of file size",
       "ulimit -f 40",
       false,
       {"grow", "--particles", "3000", "--out", "g"},
       "g/dimension.png",
       "cannot write g/dimension.png: cannot draw the figure: the drawing library wrote an "
       "incomplete file"},
      // The sanitizers' runtime needs descriptors of its own: the two cases
      // of a few descriptors are left out under them, as the address-space
      // cases are.
      {"plot with 5 descriptors",
       "ulimit -n 5",
       true,
       {"plot", positions, "x.png"},
       "x.png",
       "cannot draw the figure: Too many open files"},
      {"plot with 7 descriptors",
       "ulimit -n 7",
       true,
       {"plot", positions, "x.png"},
       "x.png",
       "cannot draw the figure: Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.not_sanitized && kSanitized) continue;
    const TempDir dir;
    const RunResult r = run_limited(c.limits, c.args, dir.path());
    expect_one_error(r, c.says);
    EXPECT_FALSE(fs::exists(dir / c.figure));
    EXPECT_FALSE(has_temporary(dir.path()));
    if (fs::exists(dir / "g")) {
      EXPECT_FALSE(has_temporary(dir / "g"));
      if (c.args[2] == "--particles") {
        // The positions written before the figure failed are the run's own.
        EXPECT_EQ(read_file(dir / "g" / "positions.csv"), read_file(ref() / "positions.csv"));
      }
    }
  }
}

// `dla args...` started in the background in its own process group, its
// standard output in `out`.
struct background_run {
  pid_t pid = -1;
  background_run(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out,
                 const fs::path& err = "/dev/null") {
    std::vector<std::string> words = {dla()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = testsupport::argv_of(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  // Stops the whole group and waits for the process.
  ~background_run() {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

// Waits (at most 30 s) until `ready` holds.
template <typename Ready>
bool eventually(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A second run into a folder a run is using is refused, naming the first
// one's pid, and writes nothing there: two grows would mix their files, two
// sweeps their plans and summaries.
TEST(DlaFolderLock, ASecondRunIntoABusyFolderIsRefusedWithTheHoldersPid) {
  struct Case {
    const char* name;
    std::vector<std::string> first, second;
    std::string folder;   // as the refusal names it, relative to the test's folder
    std::string started;  // a file whose presence shows the first run under way
  };
  const Case cases[] = {
      {"grow",
       {"grow", "--particles", "100000", "--out", "d"},
       {"grow", "--seed", "2", "--particles", "100", "--out", "d"},
       "d",
       "out.txt"},
      {"sweep",
       {"sweep", "--out", "s", "--seeds", "1..6", "--particles", "100000", "--stick", "1", "--jobs",
        "1"},
       {"sweep", "--out", "s", "--seeds", "1..8", "--particles", "100000", "--stick", "1"},
       "s",
       "s/plan.tsv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const background_run first(c.first, dir.path(), dir / "out.txt");
    ASSERT_GT(first.pid, 0);
    ASSERT_TRUE(eventually([&] {
      return fs::exists(dir / c.started) && fs::exists(dir / c.folder / ".lock") &&
             read_file(dir / c.folder / ".lock").value_or("").ends_with("\n");
    }));
    const std::string plan_before = read_file(dir / c.folder / "plan.tsv").value_or("");
    testsupport::RunOptions options;
    options.cwd = dir.path();
    const RunResult second = run_program("dla", c.second, options);
    const std::string named = c.folder == "s" ? (dir / "s").string() : c.folder;
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "error: " + named + " is in use by another run (pid " +
                              std::to_string(first.pid) +
                              "); wait for it to end, or give another folder\n");
    EXPECT_EQ(read_file(dir / c.folder / "plan.tsv").value_or(""), plan_before);
  }
}

// Temporaries a killed run left are removed when the folder is next used;
// other hidden files stay.
TEST(DlaFolderLock, StaleTemporariesAreRemovedWhenTheFolderIsNextUsed) {
  const TempDir dir;
  fs::create_directories(dir / "d");
  for (const char* name :
       {".positions.csv.99999.0.tmp", ".dimension.png.12.3.tmp", ".notes.tmp", ".keep.1.tmp"}) {
    testsupport::write_file(dir / "d" / name, "x");
  }
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const RunResult r = run_program("dla", {"grow", "--particles", "200", "--out", "d"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = names_in(dir / "d");
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("."); }),
            2);
  EXPECT_TRUE(fs::exists(dir / "d" / ".notes.tmp"));
  EXPECT_TRUE(fs::exists(dir / "d" / ".keep.1.tmp"));
}

// A folder holding another run: refused as it stands, emptied of that run's
// results first with --force, so no file of the old run stays beside the new.
TEST(DlaRunRecord, ANewRunIntoAnotherRunsFolderNeedsForceAndLeavesNothingOfIt) {
  struct Case {
    const char* name;
    std::vector<std::string> first, second;
    std::vector<std::string> gone;  // files of the first run that must not stay
  };
  const Case cases[] = {
      {"square, then cubic",
       {"grow", "--seed", "1", "--particles", "300", "--out", "d"},
       {"grow", "--dim", "3", "--particles", "300", "--out", "d"},
       {"boxcount.csv"}},
      {"cubic, then a smaller square run",
       {"grow", "--dim", "3", "--particles", "300", "--out", "d"},
       {"grow", "--particles", "3", "--out", "d"},
       {"aggregate.ply", "dimension.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    testsupport::RunOptions options;
    options.cwd = dir.path();
    ASSERT_EQ(run_program("dla", c.first, options).status, 0);
    const auto before = read_file(dir / "d" / "run.json");
    const RunResult refused = run_program("dla", c.second, options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("error: d holds another run's results (run.json, "))
        << refused.err;
    EXPECT_EQ(read_file(dir / "d" / "run.json"), before);
    std::vector<std::string> forced = c.second;
    forced.push_back("--force");
    const RunResult r = run_program("dla", forced, options);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : c.gone) EXPECT_FALSE(fs::exists(dir / "d" / name)) << name;
    // The positions are the new run's, as its record says.
    const RunResult measured = run_program("dla", {"dimension", "d/positions.csv"}, options);
    EXPECT_EQ(measured.err.find("recorded"), std::string::npos) << measured.err;
  }
}

// A file of a run's folder that is not the one its run.json records (a kill
// between the renames of a new run, a file copied in from another run) is
// refused by the readers and left out of a sweep's summary, whose next run
// grows it again.
TEST_F(DlaResults, AFileTheRunDidNotRecordIsRefused) {
  const TempDir dir;
  testsupport::RunOptions options;
  options.cwd = dir.path();
  ASSERT_EQ(
      run_program("dla", {"grow", "--seed", "2", "--particles", "300", "--out", "other"}, options)
          .status,
      0);
  struct Case {
    const char* name;
    std::vector<std::string> args;  // on the folder "d", a copy of the 3,000-particle run
    std::string file;               // replaced by the other run's
  };
  const Case cases[] = {
      {"positions measured", {"dimension", "d/positions.csv"}, "positions.csv"},
      {"box counts measured", {"dimension", "d/boxcount.csv"}, "boxcount.csv"},
      {"positions drawn", {"image", "d/positions.csv", "x.png"}, "positions.csv"},
      {"positions plotted", {"plot", "d/positions.csv", "x.svg"}, "positions.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "d");
    fs::copy(ref(), dir / "d");
    ASSERT_EQ(run_program("dla", c.args, options).status, 0);
    fs::remove(dir / "x.png");
    fs::remove(dir / "x.svg");
    fs::copy_file(dir / "other" / c.file, dir / "d" / c.file, fs::copy_options::overwrite_existing);
    const RunResult r = run_program("dla", c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: d/" + c.file + " is not the file its run recorded in d/run.json " +
                         "(changed or left by another run)\n");
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_FALSE(fs::exists(dir / "x.svg"));
  }
  // A file the record does not name at all.
  fs::copy_file(dir / "other" / "dimension.png", dir / "d" / "stray.csv");
  EXPECT_EQ(run_program("dla", {"dimension", "d/stray.csv"}, options).err,
            "error: d/stray.csv is not among the files its run recorded in d/run.json (left by "
            "another run)\n");
}

TEST(DlaRunRecord, ASweepLeavesOutARunWhoseFilesAreNotTheRecordedOnesAndRegrowsIt) {
  const TempDir dir;
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const std::vector<std::string> sweep = {"sweep",       "--out", "s",       "--seeds", "1..2",
                                          "--particles", "300",   "--stick", "1"};
  ASSERT_EQ(run_program("dla", sweep, options).status, 0);
  const auto summary = read_file(dir / "s" / "summary.csv");
  const fs::path runs = dir / "s" / "runs" / "d2-n300-p1-sphere";
  ASSERT_TRUE(fs::exists(runs / "seed-1" / "dimension.json"));
  fs::copy_file(runs / "seed-2" / "dimension.json", runs / "seed-1" / "dimension.json",
                fs::copy_options::overwrite_existing);
  const RunResult summarized = run_program("dla", {"sweep", "summarize", "s"}, options);
  EXPECT_EQ(summarized.status, 1);
  EXPECT_NE(summarized.err.find("task 0 (runs/d2-n300-p1-sphere/seed-1) is missing from the "
                                "summary: " +
                                (fs::absolute(runs) / "seed-1" / "dimension.json").string() +
                                " is not the file its run recorded"),
            std::string::npos)
      << summarized.err;
  const RunResult again = run_program("dla", sweep, options);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("1 run now, 1 already done"), std::string::npos) << again.out;
  EXPECT_EQ(read_file(dir / "s" / "summary.csv"), summary);
}

// A Slurm sweep told to wait, against a fake sbatch (job ids 41, 42) and a
// squeue that shows the jobs pending for ever: stopped by SIGTERM or by
// --wait-timeout, it names the jobs it leaves queued and how to cancel them.
TEST(DlaSlurmWait, AStoppedWaitNamesTheQueuedJobsAndHowToCancelThem) {
  const TempDir dir;
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  testsupport::write_file(bin / "sbatch",
                          "#!/bin/sh\nn=$(cat \"$0.next\" 2>/dev/null || echo 41)\n"
                          "echo $((n + 1)) > \"$0.next\"\necho \"$n\"\n");
  testsupport::write_file(bin / "squeue", "#!/bin/sh\necho PENDING\n");
  for (const char* name : {"sbatch", "squeue"}) {
    fs::permissions(bin / name, fs::perms::owner_all, fs::perm_options::add);
  }
  const std::string path = bin.string() + ":/usr/bin:/bin";
  const std::vector<std::string> sweep = {"sweep", "--out",       "s",     "--seeds",
                                          "1..2",  "--particles", "100",   "--stick",
                                          "1",     "--slurm",     "--wait"};
  const std::string ids =
      "array job 41 (tasks 0-1)\nsummary job 42 (once every task has succeeded)\n";

  // Timed out: one error line, the job ids already out.
  testsupport::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"PATH", path}};
  std::vector<std::string> timed = sweep;
  timed.insert(timed.end(), {"--wait-timeout", "0.5"});
  const RunResult r = run_program("dla", timed, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(ids), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "error: gave up waiting after 0:00 (--wait-timeout); the jobs stay queued (array job "
            "41, summary job 42): cancel them with `scancel 41 42`, or run the same command "
            "again later\n");

  // Stopped by SIGTERM: status 143, the job ids in the file its output goes to.
  fs::remove(bin / "sbatch.next");
  const char* saved = std::getenv("PATH");
  const std::string old_path = saved ? saved : "";
  ::setenv("PATH", path.c_str(), 1);
  std::optional<background_run> waiting;
  waiting.emplace(sweep, dir.path(), dir / "log", dir / "err");
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_GT(waiting->pid, 0);
  ASSERT_TRUE(eventually([&] {
    return read_file(dir / "log").value_or("").find("summary job 42") != std::string::npos;
  }));
  ::kill(waiting->pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(waiting->pid, &status, 0), waiting->pid);
  waiting->pid = -1;
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_NE(read_file(dir / "log").value_or("").find(ids), std::string::npos);
  EXPECT_EQ(read_file(dir / "err"),
            "dla sweep: stopped by SIGTERM while waiting; the jobs stay queued (array job 41, "
            "summary job 42); cancel them with: scancel 41 42\n");
}

// A results folder named by a symbolic link to nothing is refused with what
// it is, not with "File exists".
TEST(DlaRunRecord, ALinkToNothingAsTheFolderIsNamedAsSuch) {
  const TempDir dir;
  fs::create_symlink("nowhere", dir / "ln");
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const RunResult grown = run_program("dla", {"grow", "--particles", "10", "--out", "ln"}, options);
  EXPECT_EQ(grown.status, 1);
  EXPECT_EQ(grown.err,
            "error: cannot create ln: it is a symbolic link to nowhere, which does not "
            "exist\n");
  const RunResult swept = run_program(
      "dla", {"sweep", "--out", "ln", "--seeds", "1..1", "--particles", "10", "--stick", "1"},
      options);
  EXPECT_EQ(swept.status, 1);
  EXPECT_EQ(swept.err, "error: cannot create folder " + (dir / "ln").string() +
                           ": it is a symbolic link to nowhere, which does not exist\n");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// --dry-run states what a sweep would ask (tasks, core-time, disk) and
// touches nothing: a million seeds cost a line, not a disk.
TEST(DlaSweepPlan, ADryRunPrintsThePlanAndWritesNothing) {
  const TempDir dir;
  testsupport::RunOptions options;
  options.cwd = dir.path();
  const RunResult huge = run_program("dla",
                                     {"sweep", "--out", "s", "--seeds", "1..1000000", "--particles",
                                      "10000", "--stick", "1", "--dry-run"},
                                     options);
  EXPECT_EQ(huge.status, 0) << huge.err;
  EXPECT_EQ(huge.out, "dla sweep: plan of 1000000 tasks in " + (dir / "s").string() +
                          " (0 already done): about 463 core-hours at stick 1 and 87 GB on "
                          "disk for the rest\n");
  // Pictures of every run cost 200 KB a run more.
  const RunResult drawn = run_program("dla",
                                      {"sweep", "--out", "s", "--seeds", "1..1000", "--particles",
                                       "10000", "--stick", "1", "--dry-run", "--pictures"},
                                      options);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(drawn.out, "dla sweep: plan of 1000 tasks in " + (dir / "s").string() +
                           " (0 already done): about 28 core-minutes at stick 1 and 287 MB on "
                           "disk with pictures for the rest\n");
  EXPECT_FALSE(fs::exists(dir / "s"));
  // Each walk and space at its own measured cost: a million-particle run
  // takes about 6.3 s with jumps on the square lattice, 22 s on the cubic
  // one, 4.7 s and 17 s off the lattice in 2D and 3D; unit steps would take
  // hours.
  const struct {
    std::vector<std::string> more;
    std::string cost;
  } kinds[] = {
      {{"--walk", "jumps"}, "about 10 core-minutes at stick 1 and 801 MB on disk"},
      {{"--walk", "jumps", "--dim", "3"}, "about 37 core-minutes at stick 1 and 1 GB on disk"},
      {{"--space", "continuum"}, "about 8 core-minutes at stick 1 and 3.8 GB on disk"},
      {{"--space", "continuum", "--dim", "3"},
       "about 29 core-minutes at stick 1 and 5.7 GB on disk"},
      {{}, "about 463 core-hours at stick 1 and 801 MB on disk"},
  };
  for (const auto& k : kinds) {
    std::vector<std::string> args = {"sweep",       "--out",   "s",       "--seeds", "1..100",
                                     "--particles", "1000000", "--stick", "1",       "--dry-run"};
    args.insert(args.end(), k.more.begin(), k.more.end());
    const RunResult r = run_program("dla", args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "dla sweep: plan of 100 tasks in " + (dir / "s").string() +
                         " (0 already done): " + k.cost + " for the rest\n");
  }
  // At 10^7 particles, as measured there too: about 91 s a run with jumps on
  // the square lattice, 79 s off the lattice in 2D.
  const struct {
    std::vector<std::string> more;
    std::string cost;
  } large[] = {{{"--walk", "jumps"}, "about 15 core-minutes"},
               {{"--space", "continuum"}, "about 13 core-minutes"}};
  for (const auto& k : large) {
    std::vector<std::string> args = {"sweep",       "--out",    "s",       "--seeds", "1..10",
                                     "--particles", "10000000", "--stick", "1",       "--dry-run"};
    args.insert(args.end(), k.more.begin(), k.more.end());
    const RunResult r = run_program("dla", args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(0 already done): " + k.cost + " at stick 1"), std::string::npos)
        << r.out;
  }
  // A real run states the same plan first, before it starts a task.
  const std::vector<std::string> small = {"sweep",       "--out", "s",       "--seeds", "1..2",
                                          "--particles", "300",   "--stick", "1"};
  std::vector<std::string> small_dry = small;
  small_dry.push_back("--dry-run");
  const RunResult planned = run_program("dla", small_dry, options);
  EXPECT_EQ(planned.status, 0) << planned.err;
  const RunResult ran = run_program("dla", small, options);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.substr(0, ran.out.find('\n') + 1), planned.out);
  // Over a folder with runs done, those are counted apart.
  const auto plan = read_file(dir / "s" / "plan.tsv");
  const RunResult wider = run_program(
      "dla",
      {"sweep", "--out", "s", "--seeds", "1..4", "--particles", "300", "--stick", "1", "--dry-run"},
      options);
  EXPECT_EQ(wider.status, 0) << wider.err;
  EXPECT_TRUE(wider.out.starts_with("dla sweep: plan of 4 tasks in " + (dir / "s").string() +
                                    " (2 already done): about 1 core-second"))
      << wider.out;
  EXPECT_EQ(read_file(dir / "s" / "plan.tsv"), plan);
}

}  // namespace
