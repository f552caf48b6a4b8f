// `dla sweep`: an ensemble of `dla grow` runs over seeds, sizes and sticking
// probabilities, run on this machine or as a Slurm job array, and its summary.
//
//   dla sweep --out DIR [--dim 2|3] --seeds A..B --particles N[,N...]
//             --stick P[,P...] [--release sphere|octant]
//             [--jobs J | --slurm [--sbatch-arg ARG]... [--wait [--wait-timeout S]]]
//             [--pictures] [--dry-run]
//   dla sweep task [--pictures] DIR INDEX   one planned run (what a job array element runs)
//   dla sweep summarize DIR       DIR/summary.csv and DIR/summary.png
//
// Exit statuses: 0 when every task finished and the summary holds every run
// (with --slurm and no --wait: when the jobs were submitted); 1 with one
// "error: ..." line for a refusal (nothing started) and for tasks that failed
// or runs missing from the summary (each listed first with its log); 130 /
// 143 when SIGINT / SIGTERM stopped a local sweep (a re-run resumes it); 2 for
// command-line errors, among them the seeds, lists and parameters that break
// a rule (the parameters' in the words `dla grow` uses).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"
#include "dla/sweep/sweep.hpp"

namespace dla::app {

struct Sweep {
  static constexpr std::string_view name = "sweep";
  static dla::cmdline::Command command();
  static Sweep from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  enum class action { sweep, task, summarize };
  action what = action::sweep;
  // action::sweep: the options as given (the texts are checked by the sweep).
  dla::sweep::sweep_options options;
  // With --slurm --wait: seconds after which the wait gives up.
  std::optional<double> wait_timeout;
  // action::task and action::summarize: the sweep folder; the task's index
  // as given; with --pictures, the task's run draws its pictures.
  std::filesystem::path dir;
  std::string index;
  bool pictures = false;
};

}  // namespace dla::app
