// The local runner and the task, driven with a fake `dla`: a shell script
// that records how it was called, writes a dimension.json like grow's, and
// fails, dies or stops for the seeds the test names.
#include "dla/sweep/local_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dla/sweep/plan_file.hpp"
#include "dla/sweep/summary.hpp"
#include "dla/sweep/sweep.hpp"
#include "dla/sweep/test_folder.hpp"

namespace dla::sweep {
namespace {

using testing::put;
using testing::slurp;
using testing::test_folder;

// The fake grow. Environment: FAKE_FAIL (seed exiting 3), FAKE_KILL (seed
// killing itself with SIGKILL), FAKE_STOP (seed exiting 130 as after SIGINT),
// FAKE_TERM (seed ended by SIGTERM, as before grow catches it),
// FAKE_SLEEP (seconds each run takes). Each call appends its arguments to
// calls.txt and the number of runs alive at its start to alive.txt.
std::string fake_dla_script(const std::filesystem::path& home) {
  const std::string h = home.string();
  return "home='" + h + "'\n" +
         R"(echo "$*" >> "$home/calls.txt"
[ "$1" = grow ] || exit 64
shift
if [ "$1" = --resume ]; then out=$2; seed=resumed; else
  while [ $# -gt 0 ]; do
    case $1 in --seed) seed=$2 ;; --out) out=$2 ;; --force|--no-pictures) shift; continue ;; esac
    shift 2
  done
fi
mkdir -p "$home/alive" "$out"
touch "$home/alive/$$"
ls "$home/alive" | wc -l >> "$home/alive.txt"
sleep "${FAKE_SLEEP:-0}"
rm "$home/alive/$$"
echo "growing seed $seed" >&2
[ "$seed" = "$FAKE_FAIL" ] && { echo "grow: made to fail" >&2; exit 3; }
[ "$seed" = "$FAKE_KILL" ] && kill -9 $$
[ "$seed" = "$FAKE_STOP" ] && exit 130
[ "$seed" = "$FAKE_TERM" ] && kill -TERM $$
printf '{"dim":2,"particles":10,"estimates":[{"method":"gyration","dimension":1.7}]}' > "$out/dimension.json"
)";
}

local_options with_jobs(unsigned jobs) {
  local_options options;
  options.jobs = jobs;
  return options;
}

struct fake_sweep {
  test_folder home;
  std::filesystem::path dla = home / "dla";
  std::filesystem::path dir = home / "sweep dir";  // a space, to catch shell quoting
  std::vector<task> plan;

  explicit fake_sweep(const char* seeds = "1..4") {
    testing::put_script(dla, fake_dla_script(home.path()));
    plan = *make_plan(dir, *parse_space(space::kind::square, "sphere", seeds, "10", "0.5"));
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    const std::string text = slurp(home / "calls.txt");
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  bool done(std::size_t k) const {
    return std::filesystem::exists(dir / run_folder(plan[k]) / done_marker);
  }
};

TEST(LocalRunner, RunsEveryTaskThenSkipsByMarker) {
  fake_sweep s;
  auto report = run_local(s.dla, s.dir, s.plan, with_jobs(2));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->ok());
  EXPECT_EQ(report->succeeded, 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(s.done(k)) << k;
  auto calls = s.calls();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls[0], "grow --dim 2 --seed 1 --particles 10 --stick 0.5 --release sphere --out " +
                          (s.dir / "runs/d2-n10-p0.5-sphere/seed-1").string() +
                          " --force --no-pictures");
  EXPECT_EQ(slurp(s.dir / "logs/0.log"), "growing seed 1\n");

  // A second run finds every marker and starts nothing.
  auto again = run_local(s.dla, s.dir, s.plan, with_jobs(2));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->skipped, 4u);
  EXPECT_EQ(again->succeeded, 0u);
  EXPECT_EQ(s.calls().size(), 4u);
}

TEST(LocalRunner, ListsFailuresWithTheirLogsAndGoesOn) {
  fake_sweep s;
  testing::scoped_env fail("FAKE_FAIL", "2");
  testing::scoped_env kill("FAKE_KILL", "4");
  auto report = run_local(s.dla, s.dir, s.plan, with_jobs(1));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_FALSE(report->ok());
  EXPECT_EQ(report->succeeded, 2u);
  ASSERT_EQ(report->failures.size(), 2u);
  EXPECT_EQ(report->failures[0].index, 1u);
  EXPECT_EQ(report->failures[0].status, (exit_status{3, 0}));
  EXPECT_EQ(report->failures[0].reason, "dla grow ended with exit status 3");
  EXPECT_EQ(report->failures[0].log, s.dir / "logs/1.log");
  EXPECT_EQ(slurp(report->failures[0].log), "growing seed 2\ngrow: made to fail\n");
  EXPECT_EQ(report->failures[1].index, 3u);
  EXPECT_EQ(report->failures[1].status.signal, 9);
  EXPECT_NE(report->failures[1].reason.find("signal 9"), std::string::npos);
  EXPECT_TRUE(s.done(0) && s.done(2));
  EXPECT_FALSE(s.done(1) || s.done(3));
}

TEST(LocalRunner, ResumesFromACheckpointAndAppendsToTheLog) {
  fake_sweep s;
  const auto run = s.dir / run_folder(s.plan[1]);
  put(run / "checkpoint", "state");
  put(s.dir / "logs/1.log", "stopped by SIGTERM\n");
  auto report = run_local(s.dla, s.dir, s.plan, with_jobs(4));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_TRUE(report->ok());
  const auto calls = s.calls();
  EXPECT_EQ(
      std::count(calls.begin(), calls.end(), "grow --resume " + run.string() + " --no-pictures"),
      1);
  EXPECT_EQ(slurp(s.dir / "logs/1.log"), "stopped by SIGTERM\ngrowing seed resumed\n");
}

// Each task that ran is told as it ends, before the count that includes it;
// skipped tasks are not. With pictures the runs are asked for them (grow's
// own default), without they are told to leave them out.
TEST(LocalRunner, TellsEachTaskAsItEndsAndAsksForPicturesOnlyWhenGiven) {
  fake_sweep s;
  testing::scoped_env fail("FAKE_FAIL", "2");
  std::vector<std::string> told;
  local_options options = with_jobs(1);
  options.pictures = true;
  options.on_task_end = [&](const task_result& r) {
    told.push_back(std::to_string(r.index) +
                   (r.state == task_state::succeeded ? " done" : " failed"));
  };
  options.on_progress = [&](const run_report& r) {
    told.push_back(std::to_string(r.succeeded + r.skipped + r.failures.size()) + " counted");
  };
  ASSERT_TRUE(run_local(s.dla, s.dir, s.plan, options));
  EXPECT_EQ(told, (std::vector<std::string>{"0 done", "1 counted", "1 failed", "2 counted",
                                            "2 done", "3 counted", "3 done", "4 counted"}));
  for (const std::string& call : s.calls()) {
    EXPECT_EQ(call.find("pictures"), std::string::npos) << call;
  }

  // Again, without pictures: only the failed task runs, and is told.
  told.clear();
  options.pictures = false;
  testing::scoped_env none("FAKE_FAIL", "none");
  ASSERT_TRUE(run_local(s.dla, s.dir, s.plan, options));
  EXPECT_EQ(told, (std::vector<std::string>{"1 counted", "1 done", "2 counted", "3 counted",
                                            "4 counted"}));
  EXPECT_TRUE(s.calls().back().ends_with(" --force --no-pictures")) << s.calls().back();
}

TEST(LocalRunner, NeverRunsMoreThanJAtOnce) {
  fake_sweep s("1..6");
  testing::scoped_env slow("FAKE_SLEEP", "0.2");
  auto report = run_local(s.dla, s.dir, s.plan, with_jobs(2));
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->succeeded, 6u);
  const std::string alive = slurp(s.home / "alive.txt");
  int most = 0;
  for (char c : alive) {
    if (c >= '0' && c <= '9') most = std::max(most, c - '0');
  }
  EXPECT_EQ(most, 2) << alive;
}

TEST(LocalRunner, StartsNoMoreTasksAfterAStop) {
  // grow's own stop (exit 130), and SIGTERM that ended it before it could
  // catch the signal.
  for (const auto& [variable, end] :
       {std::pair{"FAKE_STOP", exit_status{130, 0}}, std::pair{"FAKE_TERM", exit_status{0, 15}}}) {
    fake_sweep s;
    testing::scoped_env stop(variable, "2");
    auto report = run_local(s.dla, s.dir, s.plan, with_jobs(1));
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->ok());
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(report->failures[0].status.signal, end.signal) << variable;
    if (end.signal == 0) {
      EXPECT_EQ(report->failures[0].status.code, end.code) << variable;
    }
    EXPECT_EQ(report->not_started, 2u) << variable;
    EXPECT_EQ(s.calls().size(), 2u) << variable;
  }
}

TEST(LocalRunner, AStopTheCallerAsksForStartsNothingMoreAndReportsEachEnd) {
  // A stop the caller caught (a signal to the sweep alone) while the first
  // of two running tasks ends: the other one is waited for, none is started.
  fake_sweep s("1..5");
  testing::scoped_env slow("FAKE_SLEEP", "0.1");
  std::vector<std::size_t> ended;  // report.succeeded + skipped at each call
  local_options options = with_jobs(2);
  options.on_progress = [&](const run_report& r) { ended.push_back(r.succeeded + r.skipped); };
  options.stop_requested = [&] { return !ended.empty(); };
  auto report = run_local(s.dla, s.dir, s.plan, options);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_FALSE(report->ok());
  EXPECT_EQ(report->succeeded, 2u);
  EXPECT_EQ(report->not_started, 3u);
  EXPECT_TRUE(report->failures.empty());
  EXPECT_EQ(ended, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(s.calls().size(), 2u);

  // The re-run skips the two, and its reports count them.
  ended.clear();
  options.stop_requested = {};
  auto again = run_local(s.dla, s.dir, s.plan, options);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->ok());
  EXPECT_EQ(ended, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
}

TEST(LocalRunner, AProgramThatCannotStartFailsEachTask) {
  fake_sweep s("1..2");
  auto report = run_local(s.home / "no-such-dla", s.dir, s.plan, with_jobs(2));
  ASSERT_TRUE(report);
  ASSERT_EQ(report->failures.size(), 2u);
  EXPECT_NE(report->failures[0].reason.find("cannot start"), std::string::npos)
      << report->failures[0].reason;
}

TEST(PlannedTask, RunsOneTaskByIndex) {
  fake_sweep s;
  auto result = run_planned_task(s.dla, s.dir, "2");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->state, task_state::succeeded);
  EXPECT_TRUE(s.done(2));
  EXPECT_EQ(s.calls().size(), 1u);
  auto skipped = run_planned_task(s.dla, s.dir, "2");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->state, task_state::skipped);
  for (const char* bad : {"4", "-1", "x", ""}) {
    EXPECT_FALSE(run_planned_task(s.dla, s.dir, bad)) << bad;
  }
}

TEST(Sweep, RunsLocallyThenSummarizes) {
  fake_sweep s;
  testing::scoped_env fail("FAKE_FAIL", "3");
  sweep_options options;
  options.out = s.dir;
  options.seeds = "1..4";
  options.particles = "10";
  options.stick = "0.5";
  options.jobs = 2;
  auto outcome = run_sweep(options, s.dla);
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_FALSE(outcome->ok());
  ASSERT_TRUE(outcome->summary);
  ASSERT_EQ(outcome->summary->missing.size(), 1u);
  EXPECT_EQ(outcome->summary->missing[0].index, 2u);
  EXPECT_EQ(outcome->summary->rows[0].stats.runs, 3u);

  // The re-run starts only the failed task, and the summary is then complete.
  {
    testing::scoped_env succeed("FAKE_FAIL", "none");
    auto rerun = run_sweep(options, s.dla);
    ASSERT_TRUE(rerun);
    EXPECT_TRUE(rerun->ok());
    EXPECT_EQ(rerun->local->succeeded, 1u);
    EXPECT_EQ(rerun->local->skipped, 3u);
  }

  // Refusals come before anything is started or written.
  test_folder fresh;
  sweep_options bad = options;
  bad.out = fresh / "never";
  bad.seeds = "4..1";
  EXPECT_FALSE(run_sweep(bad, s.dla));
  bad.seeds = "1..2";
  bad.sbatch_args = {"--partition=x"};
  EXPECT_EQ(run_sweep(bad, s.dla).error().message, "--sbatch-arg needs --slurm");
  EXPECT_FALSE(std::filesystem::exists(fresh / "never"));
}

}  // namespace
}  // namespace dla::sweep
