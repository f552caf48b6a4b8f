// End-to-end tests of `dla sweep` with the real `dla grow`: a small sweep
// (2 sticking probabilities x 3 seeds x 1,000 particles) run here, run again
// after being killed at a random moment, and run through a private Slurm
// cluster gives the same summary.csv byte for byte; a task that fails is
// listed with its log and a re-run finishes only what is missing; bad input
// is refused in one line before anything is created.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_on_terminal.hpp"
#include "run_program.hpp"
#include "slurm_cluster.hpp"
#include "text_lines.hpp"

namespace {

using testsupport::first_line;
using testsupport::lines_of;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::SlurmCluster;
using testsupport::TempDir;

// The sweep every test runs, into `dir`, with `more` options.
std::vector<std::string> sweep_args(const std::filesystem::path& dir,
                                    std::vector<std::string> more = {"--jobs", "2"}) {
  std::vector<std::string> args = {"sweep",       "--out", dir.string(), "--seeds", "1..3",
                                   "--particles", "1000",  "--stick",    "0.5,1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The one run folder of the sweep, relative to DIR: stick 0.5, seed 2.
const char* const kSecondRun = "runs/d2-n1000-p0.5-sphere/seed-2";

// The sweep's report of what ran ("dla sweep: 6 tasks in DIR: ..."), after
// its plan line and its tasks' lines.
std::string report_line(const std::string& out) {
  for (const std::string& line : lines_of(out)) {
    if (line.find(" run now, ") != std::string::npos) return line;
  }
  return {};
}

// The names in a run's folder, sorted.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The sweep run once on this machine, uninterrupted: the summary every other
// way of running it must reproduce, and how long it took.
class DlaSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference_dir_ = new TempDir;
    const auto start = std::chrono::steady_clock::now();
    reference_run_ = new RunResult(run_program("dla", sweep_args(dir())));
    reference_seconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reference_summary_ = new std::string(read_file(dir() / "summary.csv").value_or(""));
  }
  static void TearDownTestSuite() {
    delete reference_summary_;
    delete reference_run_;
    delete reference_dir_;
  }
  static std::filesystem::path dir() { return reference_dir_->path() / "sweep"; }
  static const std::string& reference() { return *reference_summary_; }

  static TempDir* reference_dir_;
  static RunResult* reference_run_;
  static double reference_seconds_;
  static std::string* reference_summary_;
};

TempDir* DlaSweep::reference_dir_ = nullptr;
RunResult* DlaSweep::reference_run_ = nullptr;
double DlaSweep::reference_seconds_ = 0;
std::string* DlaSweep::reference_summary_ = nullptr;

TEST_F(DlaSweep, LocalSweepSummarizesEveryRunWithItsFigure) {
  const RunResult& r = *reference_run_;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no terminal: no progress line
  // The plan with its cost, a line per task as it ended (two at a time, so
  // in either order within a pair), then what ran and where the summary is.
  const auto out = lines_of(r.out);
  ASSERT_EQ(out.size(), 9u) << r.out;
  EXPECT_EQ(out[0], "dla sweep: plan of 6 tasks in " + dir().string() +
                        " (0 already done): about 1 core-second at stick 1 and 0.09 MB on disk "
                        "for the rest");
  std::set<std::string> ended(out.begin() + 1, out.begin() + 7), expected_ended;
  for (int k = 0; k < 6; ++k) {
    expected_ended.insert("task " + std::to_string(k) + " (runs/d2-n1000-p" +
                          (k < 3 ? "0.5" : "1") + "-sphere/seed-" + std::to_string(k % 3 + 1) +
                          "): done");
  }
  EXPECT_EQ(ended, expected_ended);
  EXPECT_EQ(out[7], "dla sweep: 6 tasks in " + dir().string() + ": 6 run now, 0 already done");
  EXPECT_EQ(out[8], "summary: " + (dir() / "summary.csv").string() + ", " +
                        (dir() / "summary.png").string());

  // The runs keep their data, not pictures: what the summary reads, the
  // box counts and the record of the files; grow's last line says so.
  const std::set<std::string> data = {"positions.csv", "boxcount.csv", "dimension.json", "run.json",
                                      "done"};
  EXPECT_EQ(names_in(dir() / kSecondRun), data);
  const auto log = lines_of(read_file(dir() / "logs/1.log").value_or(""));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "files in " + (dir() / kSecondRun).string() +
                            ": positions.csv boxcount.csv dimension.json run.json");
  const auto record = read_file(dir() / kSecondRun / "run.json").value_or("");
  EXPECT_NE(record.find("\"positions.csv\""), std::string::npos) << record;
  EXPECT_EQ(record.find(".png"), std::string::npos) << record;

  // One row per stick and method, each from the three seeds; correlation
  // measured by the summary from the positions.
  const auto rows = lines_of(reference());
  ASSERT_EQ(rows.size(), 9u) << reference();
  EXPECT_EQ(rows[0],
            "dim,particles,stick,release,method,runs,mean,stddev,stderr,ci95_low,ci95_high,"
            "curve_dimension,curve_ci95_low,curve_ci95_high");
  const std::vector<std::string> expected_keys = {
      "2,1000,0.5,sphere,gyration,3,",     "2,1000,0.5,sphere,mass-radius,3,",
      "2,1000,0.5,sphere,box-counting,3,", "2,1000,0.5,sphere,correlation,3,",
      "2,1000,1,sphere,gyration,3,",       "2,1000,1,sphere,mass-radius,3,",
      "2,1000,1,sphere,box-counting,3,",   "2,1000,1,sphere,correlation,3,"};
  for (std::size_t k = 0; k < expected_keys.size(); ++k) {
    EXPECT_EQ(rows[k + 1].rfind(expected_keys[k], 0), 0u) << rows[k + 1];
  }
  const auto fields_of = [](const std::string& row) {
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    if (!row.empty() && row.back() == ',') out.emplace_back();
    return out;
  };
  // Square-lattice DLA has D near 1.71; at 1,000 particles the radius of
  // gyration gives a little less, and lower sticking makes denser clusters.
  // The ensemble curves of gyration and correlation give a dimension inside
  // their bootstrap interval; the other methods have none.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const auto f = fields_of(rows[k]);
    ASSERT_EQ(f.size(), 14u) << rows[k];
    const bool curve = f[4] == "gyration" || f[4] == "correlation";
    if (f[4] == "gyration") {
      EXPECT_GT(std::stod(f[6]), 1.5) << rows[k];
      EXPECT_LT(std::stod(f[6]), 1.85) << rows[k];
    }
    if (!curve) {
      EXPECT_EQ(f[11] + f[12] + f[13], "") << rows[k];
      continue;
    }
    const double d = std::stod(f[11]), lo = std::stod(f[12]), hi = std::stod(f[13]);
    EXPECT_LE(lo, d) << rows[k];
    EXPECT_GE(hi, d) << rows[k];
    EXPECT_GT(d, 1.5) << rows[k];
    EXPECT_LT(d, 1.9) << rows[k];
  }
  EXPECT_FALSE(std::filesystem::exists(dir() / "missing.tsv"));
  const auto png = read_file(dir() / "summary.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");

  // Everything is there: a second run starts nothing and changes nothing.
  const RunResult again = run_program("dla", sweep_args(dir()));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(lines_of(again.out).at(0).rfind(
                "dla sweep: plan of 6 tasks in " + dir().string() + " (6 already done): ", 0),
            0u)
      << again.out;
  EXPECT_EQ(lines_of(again.out).at(1),
            "dla sweep: 6 tasks in " + dir().string() + ": 0 run now, 6 already done");
  EXPECT_EQ(read_file(dir() / "summary.csv"), reference());
  // And the summary alone, as the Slurm summary job runs it.
  const RunResult summary = run_program("dla", {"sweep", "summarize", dir().string()});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(read_file(dir() / "summary.csv"), reference());
}

// Waits (up to ten seconds) until no live process is left in process group
// `group`. Killing a group does not wait for its members: a task or drawing
// child of a killed sweep may still be running, and holding the folder's lock,
// for a moment after the sweep itself has been reaped. Members that are
// zombies already hold nothing, so only live ones count.
void wait_for_group_to_end(pid_t group) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    bool alive = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const auto stat = read_file(entry.path() / "stat");
      if (!stat || stat->find(')') == std::string::npos) continue;
      // pid (comm) state ppid pgrp ...: the command may hold spaces, so read
      // after its closing parenthesis.
      std::istringstream rest(stat->substr(stat->rfind(')') + 1));
      char state = 0;
      pid_t ppid = 0, pgrp = 0;
      rest >> state >> ppid >> pgrp;
      if (pgrp == group && state != 'Z' && state != 'X') alive = true;
    }
    if (!alive) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Starts `dla args` as the leader of a process group of its own, as a shell
// starts a job, its standard error into `err` and its output thrown away;
// returns its pid.
pid_t start_as_group(const std::vector<std::string>& args, const std::filesystem::path& err) {
  std::vector<std::string> strings = {(testsupport::bin_dir() / "dla").string()};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv = testsupport::argv_of(strings);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // also here, so the group exists before any kill
  return pid;
}

// A sweep of the jump walk: its runs are jump-walk runs in folders of their
// own, its plan says so, and the reference sweep's folder refuses it.
TEST_F(DlaSweep, AJumpWalkSweepRunsTheJumpWalk) {
  const TempDir tmp;
  const std::filesystem::path jumps = tmp.path() / "jumps";
  const RunResult r =
      run_program("dla", {"sweep", "--out", jumps.string(), "--seeds", "1..2", "--particles",
                          "5000", "--stick", "1", "--walk", "jumps"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto run_json = read_file(jumps / "runs/d2-n5000-p1-sphere-jumps/seed-2/run.json");
  ASSERT_TRUE(run_json);
  EXPECT_NE(run_json->find(R"("release": "sphere", "walk": "jumps"})"), std::string::npos);
  EXPECT_EQ(first_line(read_file(jumps / "plan.tsv").value_or("")),
            "index\tdim\tparticles\tstick\trelease\twalk\tseed\trun");
  const auto rows = lines_of(read_file(jumps / "summary.csv").value_or(""));
  ASSERT_EQ(rows.size(), 5u);  // the header and four methods
  EXPECT_EQ(rows[1].rfind("2,5000,1,sphere,gyration,2,", 0), 0u) << rows[1];

  const RunResult refused = run_program("dla", sweep_args(dir(), {"--walk", "jumps"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the folder holds the plan of another sweep (dim 2, release sphere, "
                             "particles 1000, stick 0.5,1), not of this one (dim 2, release "
                             "sphere, walk jumps, particles 1000, stick 0.5,1)"),
            std::string::npos)
      << refused.err;
}

// A sweep off the lattice: continuum runs in folders of their own, a space
// column in its plan, the continuum report's estimates in its summary, and a
// second run finds them done.
TEST_F(DlaSweep, AContinuumSweepRunsContinuumRuns) {
  const TempDir tmp;
  const std::filesystem::path cont = tmp.path() / "continuum";
  const std::vector<std::string> args = {"sweep",   "--out", cont.string(), "--space", "continuum",
                                         "--seeds", "1..2",  "--particles", "1000",    "--stick",
                                         "1"};
  const RunResult r = run_program("dla", args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(cont / "plan.tsv").value_or(""),
            "index\tdim\tparticles\tstick\trelease\tspace\tseed\trun\n"
            "0\t2\t1000\t1\tsphere\tcontinuum\t1\truns/d2-n1000-p1-sphere-continuum/seed-1\n"
            "1\t2\t1000\t1\tsphere\tcontinuum\t2\truns/d2-n1000-p1-sphere-continuum/seed-2\n");
  const auto run_json = read_file(cont / "runs/d2-n1000-p1-sphere-continuum/seed-2/run.json");
  ASSERT_TRUE(run_json);
  EXPECT_NE(run_json->find(R"("space": "continuum", "dim": 2, "seed": 2, "particles": 1000)"),
            std::string::npos)
      << *run_json;
  // Gyration and correlation also get the ensemble curve's dimension inside
  // its bootstrap interval, as on the lattice (off-lattice DLA in 2D has D
  // near 1.71); the sandbox has none.
  const auto rows = lines_of(read_file(cont / "summary.csv").value_or(""));
  ASSERT_EQ(rows.size(), 4u) << r.out;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const char* const method[] = {"", "gyration", "correlation", "sandbox"};
    EXPECT_EQ(rows[k].rfind("2,1000,1,sphere," + std::string(method[k]) + ",2,", 0), 0u) << rows[k];
    std::vector<std::string> f;
    std::istringstream in(rows[k]);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    if (rows[k].back() == ',') f.emplace_back();
    ASSERT_EQ(f.size(), 14u) << rows[k];
    if (k == 3) {
      EXPECT_EQ(f[11] + f[12] + f[13], "") << rows[k];
      continue;
    }
    ASSERT_NE(f[11], "") << rows[k];
    const double d = std::stod(f[11]), lo = std::stod(f[12]), hi = std::stod(f[13]);
    EXPECT_LE(lo, d) << rows[k];
    EXPECT_GE(hi, d) << rows[k];
    EXPECT_GT(d, 1.5) << rows[k];
    EXPECT_LT(d, 1.9) << rows[k];
  }

  const RunResult again = run_program("dla", args);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("2 tasks in " + cont.string() + ": 0 run now, 2 already done"),
            std::string::npos)
      << again.out;

  // The lattice sweep's folder is another sweep's.
  const RunResult refused = run_program("dla", sweep_args(dir(), {"--space", "continuum"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not of this one (dim 2, release sphere, space continuum, particles "
                             "1000, stick 0.5,1)"),
            std::string::npos)
      << refused.err;
}

// What `dla grow --space continuum` refuses, the sweep refuses in the same
// words, status 2, before its folder exists.
TEST(DlaSweepContinuum, RefusesWhatGrowRefuses) {
  const struct {
    std::vector<std::string> more;
    std::string message;
  } cases[] = {
      {{"--dim", "3", "--release", "octant"},
       "error: --release octant: off the lattice walkers start all round the circle or sphere; "
       "leave --release out or give sphere\n"},
      {{"--walk", "steps"},
       "error: --walk steps: off the lattice the walk is the Brownian one of exact jumps; leave "
       "--walk out\n"},
      {{"--walk", "jumps"},
       "error: --walk jumps: off the lattice the walk is the Brownian one of exact jumps; leave "
       "--walk out\n"},
  };
  for (const auto& c : cases) {
    const TempDir tmp;
    std::vector<std::string> sweep = {
        "sweep",   "--out", (tmp / "s").string(), "--space", "continuum",
        "--seeds", "1..2",  "--particles",        "300",     "--stick",
        "1"};
    std::vector<std::string> grow = {"grow", "--out", (tmp / "g").string(), "--space", "continuum"};
    sweep.insert(sweep.end(), c.more.begin(), c.more.end());
    grow.insert(grow.end(), c.more.begin(), c.more.end());
    for (const auto& args : {sweep, grow}) {
      const RunResult r = run_program("dla", args);
      EXPECT_EQ(r.status, 2) << args[0] << ' ' << c.more.back();
      EXPECT_EQ(first_line(r.err) + "\n", c.message) << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "s"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "g"));
  }
}

TEST_F(DlaSweep, KilledAtARandomMomentAndRunAgainGivesTheSameSummary) {
  ASSERT_EQ(reference_run_->status, 0) << reference_run_->err;
  std::random_device entropy;
  std::mt19937 pick(entropy());
  for (const int signal : {SIGTERM, SIGKILL}) {
    TempDir temp;
    const auto dir = temp / "sweep";
    // Somewhere in an uninterrupted sweep from its first runs (the program
    // has caught the signal by then) to four fifths of its length.
    std::uniform_real_distribution<double> moment(0.15 * reference_seconds_,
                                                  0.8 * reference_seconds_);
    const double delay = moment(pick);
    SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " s");

    const pid_t pid = start_as_group(sweep_args(dir), temp / "stderr");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    ASSERT_EQ(killpg(pid, signal), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    wait_for_group_to_end(pid);
    if (signal == SIGTERM) {
      // The sweep outlives the signal: it waits for its tasks and reports.
      ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
      const std::string err = read_file(temp / "stderr").value_or("");
      if (WEXITSTATUS(wstatus) == 143) {
        // Each stopped task, then what is unfinished and how to go on.
        const auto lines = lines_of(err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("dla sweep: stopped by SIGTERM: ", 0), 0u) << err;
        EXPECT_TRUE(lines.back().ends_with("; run the same command again to finish them")) << err;
        const std::regex stopped("task [0-5] \\(runs/.*\\) stopped; log: .*");
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
          EXPECT_TRUE(std::regex_match(lines[k], stopped)) << lines[k];
        }
      } else {
        EXPECT_EQ(WEXITSTATUS(wstatus), 0) << err;  // the signal came after the end
      }
    }

    const RunResult rerun = run_program("dla", sweep_args(dir));
    if (rerun.status != 0) {
      // What the failed tasks said, to tell why.
      for (const auto& log : std::filesystem::directory_iterator(dir / "logs")) {
        ADD_FAILURE() << log.path().string() << ":\n" << read_file(log.path()).value_or("");
      }
    }
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_EQ(read_file(dir / "summary.csv"), reference());
  }
}

TEST_F(DlaSweep, ProgressIsDrawnOnATerminalAndClearedBeforeTheReport) {
  ASSERT_EQ(reference_run_->status, 0) << reference_run_->err;
  // Finished tasks count as they are found (a pipe got nothing: see above).
  const RunResult on_terminal = testsupport::run_on_terminal("dla", sweep_args(dir()));
  EXPECT_EQ(on_terminal.status, 0) << on_terminal.out;
  const std::string& shown = on_terminal.out;
  for (int done = 1; done <= 6; ++done) {
    EXPECT_NE(shown.find("\rdla sweep: " + std::to_string(done) + " of 6 tasks done\033[K"),
              std::string::npos)
        << shown;
  }
  EXPECT_TRUE(std::regex_search(shown, std::regex("done\033\\[K\r\033\\[Kdla sweep: 6 tasks in ")))
      << shown;
}

TEST_F(DlaSweep, AFailedTaskIsListedWithItsLogAndTheRerunFinishesIt) {
  ASSERT_EQ(reference_run_->status, 0) << reference_run_->err;
  TempDir temp;
  const auto dir = temp / "sweep";
  // A file where the second run's folder belongs: grow refuses the folder.
  std::filesystem::create_directories((dir / kSecondRun).parent_path());
  testsupport::write_file(dir / kSecondRun, "in the way\n");

  const RunResult failed = run_program("dla", sweep_args(dir));
  EXPECT_EQ(failed.status, 1);
  const auto err = lines_of(failed.err);
  ASSERT_EQ(err.size(), 2u) << failed.err;
  EXPECT_EQ(err[0], std::string("task 1 (") + kSecondRun +
                        ") failed: dla grow ended with exit status 1; log: " +
                        (dir / "logs/1.log").string());
  EXPECT_EQ(err[1], "error: 1 task of 6 failed; " + (dir / "summary.csv").string() +
                        " holds the other 5 runs (" + (dir / "missing.tsv").string() +
                        " lists the missing); run the same command again to retry them");
  EXPECT_NE(read_file(dir / "logs/1.log").value_or("").find("error: "), std::string::npos);
  // The point of the failed run is summarized from the two runs there are.
  const auto rows = lines_of(read_file(dir / "summary.csv").value_or(""));
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1].rfind("2,1000,0.5,sphere,gyration,2,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[5].rfind("2,1000,1,sphere,gyration,3,", 0), 0u) << rows[5];
  EXPECT_EQ(first_line(read_file(dir / "missing.tsv").value_or("")), "index\trun\treason");

  std::filesystem::remove(dir / kSecondRun);
  const RunResult rerun = run_program("dla", sweep_args(dir));
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(report_line(rerun.out),
            "dla sweep: 6 tasks in " + dir.string() + ": 1 run now, 5 already done");
  EXPECT_EQ(read_file(dir / "summary.csv"), reference());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.tsv"));
}

TEST_F(DlaSweep, BadInputIsRefusedInOneLineAndNothingIsCreated) {
  ASSERT_EQ(reference_run_->status, 0) << reference_run_->err;
  struct Case {
    std::vector<std::string> args;  // after `sweep --out DIR`
    int status;
    std::string first_line;
    std::string path = {};  // PATH for the run, when not the test's own
  };
  const std::vector<std::string> good = {"--particles", "100", "--stick", "0.5"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = good;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<Case> cases = {
      {with({"--seeds", "1-3"}), 2, "error: --seeds: '1-3' is not a range A..B"},
      {with({"--seeds", "3..1"}), 2, "error: --seeds: '3..1' is empty (A is larger than B)"},
      {with({"--seeds", "1..x"}), 2,
       "error: --seeds: '1..x' is not a range A..B of whole numbers from 0 to "
       "18446744073709551615"},
      {{"--seeds", "1..2", "--particles", "100,", "--stick", "0.5"},
       2,
       "error: --particles: '' is not a particle count (2 or more)"},
      {{"--seeds", "1..2", "--particles", "100", "--stick", "0.5,0.50"},
       2,
       "error: --stick: 0.50 is given twice (as 0.5)"},
      {{"--seeds", "1..2", "--particles", "100", "--stick", "0.5,x"},
       2,
       "error: --stick: 'x' is not a stick probability (a number above 0, at most 1)"},
      {with({"--seeds", "0..18446744073709551615"}), 2,
       "error: the sweep would hold more than 18446744073709551615 tasks; at most 1000000 are "
       "allowed"},

      {with({"--seeds", "1..2", "--slurm"}), 1, "error: --slurm: sbatch is not on the PATH",
       "/nonexistent"},
      {with({"--seeds", "1..2", "--slurm", "--jobs", "2"}), 1,
       "error: --jobs and --slurm exclude each other"},
      {with({"--seeds", "1..2", "--sbatch-arg=--partition=short"}), 1,
       "error: --sbatch-arg needs --slurm"},
      {with({"--seeds", "1..2", "--jobs", "0"}), 2,
       "error: invalid value '0' for '--jobs <J>': a number of runs from 1 to 100000"},
      {with({"--seeds", "1..2", "--dim", "4"}), 2, "error: invalid value '4' for '--dim <DIM>'"},
      {with({}), 2, "error: the following required arguments were not provided:"},
      {with({"--seeds", "1..2", "task", "d", "0"}), 2,
       "error: the subcommand 'task' cannot be used with '--out <DIR>'"},
  };
  for (const Case& c : cases) {
    TempDir temp;
    const auto dir = temp / "sweep";
    std::vector<std::string> args = {"sweep", "--out", dir.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions options;
    if (!c.path.empty()) options.env = {{"PATH", c.path}};
    const RunResult r = run_program("dla", args, options);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(first_line(r.err), c.first_line);
    if (c.status == 1) {
      EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
  }

  // Another sweep into the reference's folder: refused, the folder as it was.
  const auto plan = read_file(dir() / "plan.tsv");
  const RunResult other = run_program("dla", {"sweep", "--out", dir().string(), "--seeds", "1..3",
                                              "--particles", "1000", "--stick", "0.5"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "error: " + dir().string() +
                           ": the folder holds the plan of another sweep (dim 2, release sphere, "
                           "particles 1000, stick 0.5,1), not of this one (dim 2, release "
                           "sphere, particles 1000, stick 0.5); use another --out folder\n");
  EXPECT_EQ(read_file(dir() / "plan.tsv"), plan);
  EXPECT_EQ(read_file(dir() / "summary.csv"), reference());

  // One task or the summary of a folder that holds no plan, a task not in it.
  TempDir empty;
  for (const auto& [args, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"sweep", "summarize", empty.path().string()},
            "error: " + (empty.path() / "plan.tsv").string() + " does not exist"},
           {{"sweep", "task", empty.path().string(), "0"},
            "error: " + (empty.path() / "plan.tsv").string() + " does not exist"},
           {{"sweep", "task", dir().string(), "6"},
            "error: task '6' is not in the plan of " + dir().string() + " (0 to 5)"},
       }) {
    const RunResult r = run_program("dla", args);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.err, line + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST_F(DlaSweep, ThroughSlurmTheSameSummaryAndFailuresListedWithTheirLogs) {
  ASSERT_EQ(reference_run_->status, 0) << reference_run_->err;
  SlurmCluster cluster;
  DLA_REQUIRE_SLURM(cluster);
  RunOptions options;
  options.env = cluster.env();
  options.env.emplace_back("PATH", cluster.client_dir.string() + ":" + std::getenv("PATH"));
  options.timeout_seconds = 60;
  const auto dir = cluster.work_dir() / "sweep";

  // First with one run blocked: its element fails, Slurm drops the summary
  // job, and the sweep lists the task with its logs.
  std::filesystem::create_directories((dir / kSecondRun).parent_path());
  testsupport::write_file(dir / kSecondRun, "in the way\n");
  const RunResult failed = run_program("dla", sweep_args(dir, {"--slurm", "--wait"}), options);
  EXPECT_EQ(failed.status, 1) << failed.err;
  const auto out = lines_of(failed.out);
  ASSERT_EQ(out.size(), 9u) << failed.out;
  EXPECT_EQ(
      out[0].rfind("dla sweep: plan of 6 tasks in " + dir.string() + " (0 already done): ", 0), 0u)
      << out[0];
  EXPECT_EQ(out[1], "dla sweep: 6 tasks in " + dir.string() + " submitted to Slurm");
  const std::string array = out[2].substr(10, out[2].find(' ', 10) - 10);
  EXPECT_EQ(out[2], "array job " + array + " (tasks 0-5)") << out[2];
  EXPECT_EQ(out[3].rfind("summary job ", 0), 0u) << out[3];
  // While it waited, each task that finished on the cluster, in any order.
  std::set<std::string> finished(out.begin() + 4, out.end()), expected_finished;
  for (int k : {0, 2, 3, 4, 5}) {
    expected_finished.insert("task " + std::to_string(k) + " (runs/d2-n1000-p" +
                             (k < 3 ? "0.5" : "1") + "-sphere/seed-" + std::to_string(k % 3 + 1) +
                             "): done");
  }
  EXPECT_EQ(finished, expected_finished);
  const auto err = lines_of(failed.err);
  ASSERT_EQ(err.size(), 2u) << failed.err;
  EXPECT_EQ(err[0], std::string("task 1 (") + kSecondRun +
                        ") did not finish; logs: " + (dir / "logs/1.log").string() + ", " +
                        (dir / ("logs/slurm-" + array + "_1.out")).string());
  EXPECT_EQ(err[1],
            "error: 1 task of 6 did not finish, so the summary job did not run; run the same "
            "command again to submit them");

  // Then unblocked: the same command finishes the sweep, with sbatch options
  // passed through (a time limit sbatch checks, a job name of its own), and
  // --pictures through to the one task that runs now.
  std::filesystem::remove(dir / kSecondRun);
  const RunResult rerun =
      run_program("dla",
                  sweep_args(dir, {"--slurm", "--wait", "--pictures", "--sbatch-arg",
                                   "--time=00:05:00", "--sbatch-arg=--job-name=e2e-sweep"}),
                  options);
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  const auto again = lines_of(rerun.out);
  ASSERT_EQ(again.size(), 6u) << rerun.out;
  EXPECT_EQ(again[4], std::string("task 1 (") + kSecondRun + "): done");
  EXPECT_EQ(again[5],
            "summary: " + (dir / "summary.csv").string() + ", " + (dir / "summary.png").string());
  EXPECT_EQ(read_file(dir / "summary.csv"), reference());
  const auto drawn = names_in(dir / kSecondRun);
  EXPECT_TRUE(drawn.count("aggregate.png") && drawn.count("dimension.png")) << kSecondRun;
  EXPECT_FALSE(names_in(dir / "runs/d2-n1000-p0.5-sphere/seed-1").count("aggregate.png"));
}

// Reads `fd` up to `lines` more whole lines (all of it when 0, to its end),
// giving up after `seconds` without a byte.
std::string read_lines(int fd, std::size_t lines, double seconds) {
  std::string text;
  std::size_t seen = 0;
  while (lines == 0 || seen < lines) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) break;
    char c = 0;
    if (::read(fd, &c, 1) != 1) break;
    text += c;
    if (c == '\n') ++seen;
  }
  return text;
}

// A process of group `group` that runs with `word` among its arguments (0
// when there is none).
pid_t group_member_running(pid_t group, const std::string& word) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto stat = read_file(entry.path() / "stat");
    const auto cmdline = read_file(entry.path() / "cmdline");
    if (!stat || !cmdline || stat->find(')') == std::string::npos) continue;
    std::istringstream rest(stat->substr(stat->rfind(')') + 1));
    char state = 0;
    pid_t ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && cmdline->find(word + '\0') != std::string::npos) {
      return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
  }
  return 0;
}

// `dla args` started as the leader of a process group of its own, its
// output into a pipe the test reads and its errors into `err`; killed with
// its group, if still there, when it goes away.
struct piped_run {
  pid_t pid = -1;
  int out = -1;
  piped_run(std::vector<std::string> args, const std::filesystem::path& err) {
    args.insert(args.begin(), (testsupport::bin_dir() / "dla").string());
    std::vector<char*> argv = testsupport::argv_of(args);
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      const int null = open("/dev/null", O_RDONLY);
      const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(fds[1], 1);
      dup2(log, 2);
      close(fds[0]);
      close(fds[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    close(fds[1]);
    out = fds[0];
  }
  // The exit status (or 128 + the signal) once it has ended.
  int wait() {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ~piped_run() {
    if (out >= 0) close(out);
    if (pid <= 0) return;
    ::killpg(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  piped_run(const piped_run&) = delete;
  piped_run& operator=(const piped_run&) = delete;
};

// Waits (up to 20 s) for a member of `group` running with `word`; its pid.
pid_t wait_for_member(pid_t group, const std::string& word) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t member = group_member_running(group, word);
  while (member == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    member = group_member_running(group, word);
  }
  return member;
}

// Output to a pipe comes a line per task as each task ends, not at the end of
// the sweep. The second task is held for as long as the test likes: its
// checkpoint is a FIFO nobody writes, so its `dla grow --resume` blocks
// opening it. The first task's line must be through the pipe meanwhile; a
// SIGTERM then ends the held grow, and the sweep reports it stopped.
TEST(DlaSweepOutput, APipeGetsEachTasksLineAsTheTaskEnds) {
  const TempDir temp;
  const auto dir = temp / "sweep";
  const auto held = dir / "runs/d2-n200-p1-sphere/seed-2";
  std::filesystem::create_directories(held);
  ASSERT_EQ(::mkfifo((held / "checkpoint").c_str(), 0600), 0);
  piped_run sweep({"sweep", "--out", dir.string(), "--seeds", "1..2", "--particles", "200",
                   "--stick", "1", "--jobs", "1"},
                  "/dev/null");
  ASSERT_GT(sweep.pid, 0);

  const auto first = lines_of(read_lines(sweep.out, 2, 20));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(
      first[0].rfind("dla sweep: plan of 2 tasks in " + dir.string() + " (0 already done)", 0), 0u)
      << first[0];
  EXPECT_EQ(first[1], "task 0 (runs/d2-n200-p1-sphere/seed-1): done");
  // Held: the sweep has not ended, and its second grow is waiting.
  int status = 0;
  EXPECT_EQ(::waitpid(sweep.pid, &status, WNOHANG), 0);
  ASSERT_GT(wait_for_member(sweep.pid, held.string()), 0) << "the second task's grow did not start";
  EXPECT_EQ(read_lines(sweep.out, 1, 0.2), "");  // nothing more until it ends

  ASSERT_EQ(::killpg(sweep.pid, SIGTERM), 0);
  const auto rest = lines_of(read_lines(sweep.out, 0, 20));
  EXPECT_EQ(sweep.wait(), 143);
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0], "task 1 (runs/d2-n200-p1-sphere/seed-2): stopped");
  EXPECT_EQ(rest[1], "dla sweep: 2 tasks in " + dir.string() + ": 1 run now, 0 already done");
  EXPECT_EQ(rest[2].rfind("summary: " + (dir / "summary.csv").string(), 0), 0u) << rest[2];
}

// A plan that grows while the sweep runs (written past the folder's lock, as
// no dla does) is reported against the plan the summary read: each task it
// lacks named with its folder and log, the counts of that plan, no read
// beyond the plan the sweep started with. The second task is held as above
// while the plan grows by two seeds, then killed.
TEST(DlaSweepOutput, APlanThatGrewMeanwhileIsReportedAsTheSummaryReadIt) {
  const TempDir temp;
  const auto dir = temp / "sweep";
  const auto held = dir / "runs/d2-n200-p1-sphere/seed-2";
  std::filesystem::create_directories(held);
  ASSERT_EQ(::mkfifo((held / "checkpoint").c_str(), 0600), 0);
  piped_run sweep({"sweep", "--out", dir.string(), "--seeds", "1..2", "--particles", "200",
                   "--stick", "1", "--jobs", "1"},
                  temp / "err");
  ASSERT_GT(sweep.pid, 0);
  const pid_t grow = wait_for_member(sweep.pid, held.string());
  ASSERT_GT(grow, 0) << "the second task's grow did not start";

  std::string plan = read_file(dir / "plan.tsv").value_or("");
  ASSERT_EQ(lines_of(plan).size(), 3u) << plan;
  for (int seed = 3; seed <= 4; ++seed) {
    plan += std::to_string(seed - 1) + "\t2\t200\t1\tsphere\t" + std::to_string(seed) +
            "\truns/d2-n200-p1-sphere/seed-" + std::to_string(seed) + "\n";
  }
  testsupport::write_file(dir / "plan.tmp", plan);
  std::filesystem::rename(dir / "plan.tmp", dir / "plan.tsv");
  ASSERT_EQ(::kill(grow, SIGKILL), 0);

  read_lines(sweep.out, 0, 20);
  EXPECT_EQ(sweep.wait(), 1);
  const auto err = lines_of(read_file(temp / "err").value_or(""));
  ASSERT_EQ(err.size(), 4u) << read_file(temp / "err").value_or("");
  EXPECT_EQ(err[0].rfind("task 1 (runs/d2-n200-p1-sphere/seed-2) failed: dla grow ended with ", 0),
            0u)
      << err[0];
  for (int k = 2; k <= 3; ++k) {
    EXPECT_EQ(err[k - 1],
              "task " + std::to_string(k) + " (runs/d2-n200-p1-sphere/seed-" +
                  std::to_string(k + 1) +
                  ") is missing from the summary: not finished (no done marker); log: " +
                  (dir / ("logs/" + std::to_string(k) + ".log")).string());
  }
  EXPECT_EQ(err[3], "error: 1 task of 4 failed, 2 runs unusable; " +
                        (dir / "summary.csv").string() + " holds the other 1 run (" +
                        (dir / "missing.tsv").string() +
                        " lists the missing); run the same command again to retry them");
}

// A reader that is gone before the first line does not end the sweep by
// SIGPIPE: every task runs, the summary is written, and the sweep says it
// could not write its output (status 1).
TEST(DlaSweepOutput, AReaderThatGoesAwayDoesNotEndTheSweep) {
  const TempDir temp;
  const auto dir = temp / "sweep";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::vector<std::string> strings = {(testsupport::bin_dir() / "dla").string(),
                                      "sweep",
                                      "--out",
                                      dir.string(),
                                      "--seeds",
                                      "1..2",
                                      "--particles",
                                      "200",
                                      "--stick",
                                      "1"};
  std::vector<char*> argv = testsupport::argv_of(strings);
  const int err = ::open((temp / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err, 0);
  close(out[0]);  // no reader from the start
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(out[1]);
  close(err);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file(temp / "err"), "error: cannot write standard output\n");
  for (const char* run : {"runs/d2-n200-p1-sphere/seed-1", "runs/d2-n200-p1-sphere/seed-2"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / run / "done")) << run;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "summary.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.tsv"));
}

// A sweep's runs keep their data; --pictures adds what `dla grow` draws, on
// each kind of space, and the run's record names exactly the files there.
// One case a test, each a one-run sweep.
struct PicturesCase {
  std::string name;
  std::vector<std::string> more;  // the sweep's options after its fixed ones
  std::string run;                // the run's folder
  std::set<std::string> names;    // what it holds
};

class DlaSweepPictures : public ::testing::TestWithParam<PicturesCase> {};

TEST_P(DlaSweepPictures, RunsKeepTheirDataAndDrawOnlyWhenAsked) {
  const PicturesCase& c = GetParam();
  const TempDir temp;
  std::vector<std::string> args = {"sweep",   "--out",   (temp / "s").string(),
                                   "--seeds", "1..1",    "--particles",
                                   "1000",    "--stick", "1"};
  args.insert(args.end(), c.more.begin(), c.more.end());
  const RunResult r = run_program("dla", args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto run = temp / "s" / c.run;
  EXPECT_EQ(names_in(run), c.names);
  const auto record = read_file(run / "run.json").value_or("");
  for (const std::string& name : c.names) {
    const bool recorded = record.find('"' + name + '"') != std::string::npos;
    EXPECT_EQ(recorded, name != "run.json" && name != "done") << name << '\n' << record;
  }
  for (const char* drawn : {"aggregate.png", "dimension.png", "aggregate.ply"}) {
    EXPECT_EQ(record.find(drawn) != std::string::npos, c.names.count(drawn) == 1) << drawn;
  }
  // What grow said it wrote is what is there.
  const auto log = lines_of(read_file(temp / "s" / "logs/0.log").value_or(""));
  ASSERT_FALSE(log.empty());
  std::istringstream words(log.back().substr(log.back().find(": ") + 2));
  std::set<std::string> said = {"done"};
  for (std::string w; words >> w;) said.insert(w);
  EXPECT_EQ(said, c.names) << log.back();
}

const std::set<std::string> kSquareData = {"positions.csv", "boxcount.csv", "dimension.json",
                                           "run.json", "done"};
const std::set<std::string> kData = {"positions.csv", "dimension.json", "run.json", "done"};

std::set<std::string> with(std::set<std::string> names, std::set<std::string> more) {
  names.insert(more.begin(), more.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, DlaSweepPictures,
    ::testing::Values(
        PicturesCase{"square", {}, "runs/d2-n1000-p1-sphere/seed-1", kSquareData},
        PicturesCase{"square_pictures",
                     {"--pictures"},
                     "runs/d2-n1000-p1-sphere/seed-1",
                     with(kSquareData, {"aggregate.png", "dimension.png"})},
        PicturesCase{"cubic", {"--dim", "3"}, "runs/d3-n1000-p1-sphere/seed-1", kData},
        PicturesCase{"cubic_pictures",
                     {"--dim", "3", "--pictures"},
                     "runs/d3-n1000-p1-sphere/seed-1",
                     with(kData, {"aggregate.png", "dimension.png", "aggregate.ply"})},
        PicturesCase{"balls",
                     {"--space", "continuum", "--dim", "3"},
                     "runs/d3-n1000-p1-sphere-continuum/seed-1",
                     kData},
        PicturesCase{"balls_pictures",
                     {"--space", "continuum", "--dim", "3", "--pictures"},
                     "runs/d3-n1000-p1-sphere-continuum/seed-1",
                     with(kData, {"aggregate.png", "dimension.png", "aggregate.ply"})}),
    [](const ::testing::TestParamInfo<PicturesCase>& info) { return info.param.name; });

// A summary job that leaves Slurm without the exit status its script
// records, while every task has finished: the sweep says what squeue last
// showed of it, and how to make the summary, not a guess at the cause. Fake
// sbatch (job ids 41, 42) and squeue over a sweep already run here.
TEST(DlaSweepSlurmEnd, ASummaryJobGoneWithoutAStatusIsReportedAsSeen) {
  const TempDir temp;
  const auto dir = temp / "s";
  const std::vector<std::string> sweep = {"sweep",       "--out", dir.string(), "--seeds", "1..2",
                                          "--particles", "200",   "--stick",    "1"};
  ASSERT_EQ(run_program("dla", sweep).status, 0);
  const auto bin = temp / "bin";
  std::filesystem::create_directories(bin);
  testsupport::write_file(bin / "sbatch",
                          "#!/bin/sh\nn=$(cat \"$0.next\" 2>/dev/null || echo 41)\n"
                          "echo $((n + 1)) > \"$0.next\"\necho \"$n\"\n");
  const struct {
    std::string squeue;  // the fake's script after #!/bin/sh
    std::string seen;    // how the error line says the job ended
  } cases[] = {
      {"echo CANCELLED\n", " ended CANCELLED"},
      {"echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1\n", " left the queue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    std::filesystem::remove(bin / "sbatch.next");
    testsupport::write_file(bin / "squeue", "#!/bin/sh\n" + c.squeue);
    for (const char* name : {"sbatch", "squeue"}) {
      std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
    }
    RunOptions options;
    options.env = {{"PATH", bin.string() + ":/usr/bin:/bin"}};
    std::vector<std::string> args = sweep;
    args.insert(args.end(), {"--slurm", "--wait"});
    const RunResult r = run_program("dla", args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: the summary job 42" + c.seen +
                         " without recording an exit status in " +
                         (dir / "slurm/summary-42.status").string() +
                         "; every task finished: run `dla sweep summarize " + dir.string() + "`\n");
    EXPECT_EQ(r.err.find('?'), std::string::npos);
  }
}

}  // namespace
