// A sweep's plan: its tasks in a fixed order, their run folders, and the text
// of DIR/plan.tsv. Everything here is pure; plan_file.hpp reads and writes the
// file.
//
// Order: particles ascending, then stick ascending, then seed ascending. When
// seeds are added to an existing plan, the tasks already planned keep their
// indices (a Slurm array of the old plan may still be running them) and the
// new tasks follow, in the same order among themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/sweep/space.hpp"

namespace dla::sweep {

// One parameter point of a sweep: all its seeds form one ensemble.
struct parameter_point {
  space::kind kind = space::kind::square;
  std::uint64_t particles = 0;
  double stick = 1.0;
  release_rule release = release_rule::sphere;
  walk_rule walk = walk_rule::steps;
  friend bool operator==(const parameter_point&, const parameter_point&) = default;
};

// One `dla grow` run.
struct task {
  std::size_t index = 0;
  parameter_point point;
  std::uint64_t seed = 0;
  friend bool operator==(const task&, const task&) = default;
};

// Whether a plan and its runs name the space of `kind`: a lattice plan keeps
// the columns, names and command lines it always had, a plan in another space
// says which ("continuum").
bool names_space(space::kind kind);

// "d2-n1000-p0.5-sphere": dimension, particles, stick (render_double), release;
// "-jumps" after it for the jump walk, "-continuum" off the lattice.
std::string parameters_name(const parameter_point& point);
// "runs/d2-n1000-p0.5-sphere/seed-7": the task's run folder, relative to DIR.
std::string run_folder(const task& t);
// "logs/7.log": the task's log, relative to DIR.
std::string log_file(const task& t);

// The space's tasks, indexed 0.. in plan order.
std::vector<task> plan_tasks(const sweep_space& space);

// DIR/plan.tsv: a header line, then one line per task in index order:
//   index dim particles stick release seed run  (tab-separated, '\n' ends lines)
// A sweep of the jump walk has a walk column after release, a sweep off the
// lattice a space column (continuum) there (their headers say so); a lattice
// sweep of unit steps keeps the seven columns it always had.
std::string render_plan(const std::vector<task>& tasks);
// The tasks of a plan.tsv text. Refuses anything render_plan would not
// write: a wrong header, indices out of sequence, a run folder that is not the
// one of its parameters, a value that does not parse.
expected<std::vector<task>> parse_plan(std::string_view text);

// The sweep an existing plan belongs to, seeds aside: its dimension, release,
// and sets of particle counts and stick probabilities.
struct plan_identity {
  space::kind kind = space::kind::square;
  release_rule release = release_rule::sphere;
  walk_rule walk = walk_rule::steps;
  std::vector<std::uint64_t> particles;  // sorted, unique
  std::vector<double> stick;             // sorted, unique
  friend bool operator==(const plan_identity&, const plan_identity&) = default;
};
plan_identity identity_of(const sweep_space& space);
// Requires a non-empty plan.
plan_identity identity_of(const std::vector<task>& tasks);
// "dim 2, release sphere, particles 1000,5000, stick 0.1,0.5" (", walk jumps"
// after the release for the jump walk, ", space continuum" off the lattice)
std::string describe(const plan_identity& identity);

// The plan for `space` given the one already in DIR: the same tasks when the
// space adds nothing, the existing tasks followed by the new ones when it adds
// seeds. A plan of another sweep (another identity) is refused; seeds the
// existing plan holds but `space` does not stay planned (the plan only grows).
expected<std::vector<task>> extend_plan(const std::vector<task>& existing,
                                        const sweep_space& space);

}  // namespace dla::sweep
