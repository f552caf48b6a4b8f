// Plan order, run-folder names, and the plan.tsv text form.
#include "dla/sweep/plan.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "dla/sweep/number_text.hpp"

namespace dla::sweep {
namespace {

// Expands a sweep space into numbered tasks, turns them into tab-separated text and back, and
// merges a space into an existing plan. plan_tasks fixes the order and the indices. render_plan
// and parse_plan share the headers below and run_folder, so a change to a header or to the folder
// naming makes plans already on disk unreadable. extend_plan compares identities first and then
// appends the tasks whose order_key is not yet planned. No state is kept between calls.
constexpr std::string_view plan_header = "index\tdim\tparticles\tstick\trelease\tseed\trun";
// Both eight-column headers put their extra column at position 5, so parse_plan can drop that
// field and read the rest in the seven-column layout.
constexpr std::string_view walk_plan_header =
    "index\tdim\tparticles\tstick\trelease\twalk\tseed\trun";
constexpr std::string_view space_plan_header =
    "index\tdim\tparticles\tstick\trelease\tspace\tseed\trun";

unexpected<error> fail(std::string message) {
  return unexpected(error(std::move(message)));
}

// Keeps empty parts: "a\t\tb" gives "a", "", "b", and an empty text gives one empty part, so the
// result has at least one element. The parts are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string join_list(const std::vector<std::uint64_t>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += render_u64(values[i]);
  }
  return text;
}

std::string join_list(const std::vector<double>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += render_double(values[i]);
  }
  return text;
}

// Plan order of two tasks of the same sweep.
auto order_key(const task& t) {
  // Kind, release and walk are left out because they are equal throughout one sweep; extend_plan
  // checks that before it relies on this key. Two tasks that differ in dimension alone have equal
  // keys.
  return std::make_tuple(t.point.particles, t.point.stick, t.seed);
}

}  // namespace

// Compares the space's name with that of the default point's kind, not the kinds themselves, so a
// kind of another dimension whose row has the same name stays unnamed too.
bool names_space(space::kind kind) {
  return space::row(kind).space != space::row(parameter_point{}.kind).space;
}

// The stick text reads back as the same double, so two different probabilities cannot end up with
// the same name. The suffixes appear just for non-default choices, as in
// "d3-n300-p1-sphere-continuum".
std::string parameters_name(const parameter_point& point) {
  // Built by appending: GCC 12 misreports a chain of operator+ starting from a
  // literal here as an overlapping memcpy (-Wrestrict).
  std::string name = "d";
  name += std::to_string(space::row(point.kind).dim);
  name += "-n";
  name += render_u64(point.particles);
  name += "-p";
  name += render_double(point.stick);
  name += '-';
  name += release_name(point.release);
  if (point.walk == walk_rule::jumps) name += "-jumps";
  if (names_space(point.kind)) {
    name += '-';
    name += space::row(point.kind).space;
  }
  return name;
}

// parse_plan recomputes this text for each line and compares it exactly, so it doubles as a
// consistency check on the other columns.
std::string run_folder(const task& t) {
  return "runs/" + parameters_name(t.point) + "/seed-" + render_u64(t.seed);
}

// The name depends on the index alone, one more reason why extend_plan must not renumber planned
// tasks.
std::string log_file(const task& t) {
  return "logs/" + std::to_string(t.index) + ".log";
}

// Does not sort: the ascending order comes from space.particles and space.stick being ascending
// already. Counts 1000,5000 with sticks 0.25,1 and seeds 7..8 give 2 * 2 * 2 = 8 tasks, the seed
// varying fastest.
std::vector<task> plan_tasks(const sweep_space& space) {
  std::vector<task> tasks;
  tasks.reserve(static_cast<std::size_t>(task_count(space)));
  for (std::uint64_t n : space.particles) {
    for (double p : space.stick) {
      // The end test stands after the push because last may be the largest u64, where a condition
      // seed <= last would hold forever. It tests for equality, so first must not exceed last.
      for (std::uint64_t seed = space.seeds.first;; ++seed) {
        tasks.push_back(
            task{tasks.size(), parameter_point{space.kind, n, p, space.release, space.walk}, seed});
        if (seed == space.seeds.last) break;
      }
    }
  }
  return tasks;
}

// The layout is chosen from the first task, so the tasks must agree on walk and space. An empty
// list gives just the header line, which parse_plan refuses.
std::string render_plan(const std::vector<task>& tasks) {
  const bool jumps = !tasks.empty() && tasks.front().point.walk == walk_rule::jumps;
  const bool with_space = !tasks.empty() && names_space(tasks.front().point.kind);
  std::string text(jumps ? walk_plan_header : with_space ? space_plan_header : plan_header);
  text += '\n';
  for (const task& t : tasks) {
    text += std::to_string(t.index);
    text += '\t';
    text += std::to_string(space::row(t.point.kind).dim);
    text += '\t';
    text += render_u64(t.point.particles);
    text += '\t';
    text += render_double(t.point.stick);
    text += '\t';
    text += release_name(t.point.release);
    text += '\t';
    if (jumps) {
      text += dla::run::walk_name(t.point.walk);
      text += '\t';
    }
    if (with_space) {
      text += space::row(t.point.kind).space;
      text += '\t';
    }
    text += render_u64(t.seed);
    text += '\t';
    text += run_folder(t);
    text += '\n';
  }
  return text;
}

expected<std::vector<task>> parse_plan(std::string_view text) {
  // A file cut off in the middle of a line is caught here, before a shortened seed or folder could
  // be read as a value.
  if (text.empty() || text.back() != '\n') {
    return fail("plan.tsv is damaged: it does not end with a complete line");
  }
  // The final newline is dropped first; otherwise split would add an empty last line that fails
  // the field count.
  const auto lines = split(text.substr(0, text.size() - 1), '\n');
  const bool jumps = lines.front() == walk_plan_header;
  const bool with_space = lines.front() == space_plan_header;
  if (lines.front() != plan_header && !jumps && !with_space) {
    return fail("plan.tsv is damaged: its first line is not the plan header");
  }
  const std::size_t columns = jumps || with_space ? 8 : 7;
  std::vector<task> tasks;
  std::set<std::tuple<std::uint64_t, double, std::uint64_t>> seen;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string where = "plan.tsv line " + std::to_string(k + 1);
    auto fields = split(lines[k], '\t');
    if (fields.size() != columns) {
      return fail(where + " does not have " + std::to_string(columns) + " fields");
    }
    if (jumps) {
      // The walk column: jumps on every line of such a plan.
      if (fields[5] != "jumps") return fail(where + " holds a value that is not a valid parameter");
      // With the extra field gone, seed is field 5 and run is field 6 in each layout.
      fields.erase(fields.begin() + 5);
    }
    // The space column: a space other than the lattice's on every line of
    // such a plan.
    std::string space_name(space::row(parameter_point{}.kind).space);
    if (with_space) {
      space_name = fields[5];
      // The 2 serves just to look the name up; the dimension of the task comes from its own column
      // below. names_space refuses the default space's name here, since render_plan gives such a
      // plan no space column.
      const auto named = space::kind_of(space_name, 2);
      if (!named || !names_space(*named)) {
        return fail(where + " holds a value that is not a valid parameter");
      }
      fields.erase(fields.begin() + 5);
    }
    task t;
    const auto index = parse_u64(fields[0]);
    // The expected index is the number of tasks accepted so far, which rules out gaps, repeats and
    // reordering in one test.
    if (!index || *index != tasks.size())
      return fail(where + ": index is not " + std::to_string(tasks.size()));
    t.index = tasks.size();
    const auto dim = parse_u64(fields[1]);
    // The bound keeps the narrowing to int exact: 4294967298 would otherwise typically become 2
    // and pass as a dimension.
    const auto kind =
        dim && *dim <= 16 ? space::kind_of(space_name, static_cast<int>(*dim)) : std::nullopt;
    // Comparing the text again refuses spellings such as "02", which parse_u64 accepts.
    if (!kind || fields[1] != std::to_string(*dim)) return fail(where + ": dim is neither 2 nor 3");
    t.point.kind = *kind;
    const auto particles = parse_u64(fields[2]);
    const auto stick = parse_double(fields[3]);
    auto rule = parse_release(fields[4]);
    const auto seed = parse_u64(fields[5]);
    // The range check takes the probability as a float, while the task keeps the double, so that
    // the folder name can be rebuilt from its exact value.
    if (!particles || !dla::run::check_particles(*particles) || !stick ||
        !dla::run::check_stick(static_cast<float>(*stick)) || !rule || !seed) {
      return fail(where + " holds a value that is not a valid parameter");
    }
    t.point.particles = *particles;
    t.point.stick = *stick;
    t.point.release = *rule;
    t.point.walk = jumps ? walk_rule::jumps : walk_rule::steps;
    t.seed = *seed;
    if (fields[6] != run_folder(t)) {
      return fail(where + ": the run folder is not " + run_folder(t));
    }
    // Reached with the right index and folder, so a task listed twice under two indices is found
    // by its key.
    if (!seen.insert(order_key(t)).second) return fail(where + " repeats an earlier task");
    tasks.push_back(t);
  }
  if (tasks.empty()) return fail("plan.tsv is damaged: it holds no tasks");
  return tasks;
}

// Takes both lists as they stand. To compare equal with the identity built from tasks, they must
// be sorted and free of duplicates.
plan_identity identity_of(const sweep_space& space) {
  return plan_identity{space.kind, space.release, space.walk, space.particles, space.stick};
}

// The sets sort the values and remove the repeats that the seeds cause. Kind, release and walk
// come from the first task, so the result describes a mixed list wrongly unless the caller checks
// uniformity, as extend_plan does.
plan_identity identity_of(const std::vector<task>& tasks) {
  std::set<std::uint64_t> particles;
  std::set<double> stick;
  for (const task& t : tasks) {
    particles.insert(t.point.particles);
    stick.insert(t.point.stick);
  }
  return plan_identity{tasks.front().point.kind, tasks.front().point.release,
                       tasks.front().point.walk,
                       std::vector<std::uint64_t>(particles.begin(), particles.end()),
                       std::vector<double>(stick.begin(), stick.end())};
}

std::string describe(const plan_identity& identity) {
  return "dim " + std::to_string(space::row(identity.kind).dim) + ", release " +
         std::string(release_name(identity.release)) +
         (identity.walk == walk_rule::jumps ? ", walk jumps" : "") +
         (names_space(identity.kind) ? ", space " + std::string(space::row(identity.kind).space)
                                     : "") +
         ", particles " + join_list(identity.particles) + ", stick " + join_list(identity.stick);
}

expected<std::vector<task>> extend_plan(const std::vector<task>& existing,
                                        const sweep_space& space) {
  if (existing.empty()) return plan_tasks(space);
  // A plan whose tasks disagree on dim or release among themselves is as foreign
  // as one that differs from the space.
  const plan_identity have = identity_of(existing);
  const bool uniform = std::all_of(existing.begin(), existing.end(), [&](const task& t) {
    return t.point.kind == have.kind && t.point.release == have.release &&
           t.point.walk == have.walk;
  });
  const plan_identity want = identity_of(space);
  // The value lists must match exactly, so a sweep over fewer sticks or counts is refused just
  // like one over more.
  if (!uniform || have != want) {
    return fail("the folder holds the plan of another sweep (" + describe(have) +
                "), not of this one (" + describe(want) + "); use another --out folder");
  }
  std::set<std::tuple<std::uint64_t, double, std::uint64_t>> planned;
  for (const task& t : existing) planned.insert(order_key(t));
  std::vector<task> tasks = existing;
  // With seeds 1..2 and sticks 0.5,1 planned as tasks 0 to 3, a space with seeds 1..3 yields six
  // candidates. Four are skipped, and the two with seed 3, numbered 2 and 5 by plan_tasks, become
  // 4 and 5. The loop copies each task because its index is rewritten.
  for (task t : plan_tasks(space)) {
    if (planned.count(order_key(t)) != 0) continue;
    t.index = tasks.size();
    tasks.push_back(t);
  }
  return tasks;
}

}  // namespace dla::sweep
