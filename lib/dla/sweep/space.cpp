// Parsing of a sweep's option texts into a sweep_space.
#include "dla/sweep/space.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "dla/sweep/number_text.hpp"
#include "dla/text/numbers.hpp"

namespace dla::sweep {
namespace {

// Turns the option texts of a sweep into a checked sweep_space, or into an error that says what
// was refused. parse_space runs the other parsers in a fixed order (release, walk, seeds,
// particles, stick) and then counts the tasks; the first refusal ends the parse. The two list
// parsers take one path: split at commas, check item by item, then sort and refuse repeats.
// Nothing is kept between calls.
unexpected<error> fail(std::string message) {
  return unexpected(error(std::move(message)));
}

// Splits "a,b,c" at commas; an empty text gives one empty item, so that
// empty lists and empty items are refused alike by the item parser.
std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    // `start` can reach text.size() but never pass it, so substr stays valid: "1000," gives "1000"
    // and then an empty item.
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// Sorts and refuses a value given twice, naming it as the user wrote it.
// `same` decides when two values are one to a run (ordered values that are
// the same are neighbours once sorted).
template <typename T, typename Same = std::equal_to<T>>
expected<std::vector<T>> sorted_unique(std::vector<T> values,
                                       const std::vector<std::string_view>& spelled,
                                       std::string_view option, Same same = {}) {
  // Indices are sorted instead of the values, so that each value keeps its link to its spelling;
  // `values` and `spelled` must therefore run in parallel. The stable sort leaves equal values in
  // the order typed: "0.5,0.1,0.50" gives the order 1, 0, 2, and the message can call 0.50 the
  // repeat of 0.5.
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<T> sorted;
  sorted.reserve(values.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Exact equality is tested before `same`, so a plain repeat gets the simpler message. With the
    // default `same` the second test can never hold.
    if (k > 0 && values[order[k]] == values[order[k - 1]]) {
      return fail(std::string(option) + ": " + std::string(spelled[order[k]]) +
                  " is given twice (as " + std::string(spelled[order[k - 1]]) + ")");
    }
    // Comparing neighbours is enough because rounding to float keeps the order. The smaller value
    // is named first, whatever order the user typed.
    if (k > 0 && same(values[order[k]], values[order[k - 1]])) {
      return fail(std::string(option) + ": " + std::string(spelled[order[k - 1]]) + " and " +
                  std::string(spelled[order[k]]) +
                  " are one value to a run, which holds it in single precision (" +
                  dla::text::debug_float(static_cast<float>(values[order[k]])) + "); give it once");
    }
    sorted.push_back(values[order[k]]);
  }
  return sorted;
}

}  // namespace

expected<seed_range> parse_seed_range(std::string_view text) {
  // Only the first ".." splits the text: "1..2..3" leaves "2..3" as the last seed, which is no
  // number and is refused below.
  const auto dots = text.find("..");
  if (dots == std::string_view::npos) {
    return fail("--seeds: '" + std::string(text) + "' is not a range A..B");
  }
  const auto first = parse_u64(text.substr(0, dots));
  const auto last = parse_u64(text.substr(dots + 2));
  if (!first || !last) {
    return fail("--seeds: '" + std::string(text) +
                "' is not a range A..B of whole numbers from 0 to 18446744073709551615");
  }
  // A equal to B is a range of one seed. task_count subtracts first from last and relies on this
  // refusal.
  if (*first > *last) {
    return fail("--seeds: '" + std::string(text) + "' is empty (A is larger than B)");
  }
  return seed_range{*first, *last};
}

expected<std::vector<std::uint64_t>> parse_particles_list(std::string_view text) {
  const auto items = split_commas(text);
  std::vector<std::uint64_t> values;
  for (std::string_view item : items) {
    const auto n = parse_u64(item);
    if (!n) {
      return fail("--particles: '" + std::string(item) + "' is not a particle count (2 or more)");
    }
    // The run's rule is asked only once the text is a number, and its error goes out unchanged.
    if (auto ok = dla::run::check_particles(*n); !ok) return unexpected(std::move(ok).error());
    values.push_back(*n);
  }
  return sorted_unique(std::move(values), items, "--particles");
}

expected<std::vector<double>> parse_stick_list(std::string_view text) {
  const auto items = split_commas(text);
  std::vector<double> values;
  for (std::string_view item : items) {
    const auto p = parse_double(item);
    if (!p) {
      return fail("--stick: '" + std::string(item) +
                  "' is not a stick probability (a number above 0, at most 1)");
    }
    // The run holds the probability in single precision, as `dla grow
    // --stick` reads it.
    if (auto ok = dla::run::check_stick(static_cast<float>(*p)); !ok) {
      return unexpected(std::move(ok).error());
    }
    // The double is kept, not the float that was checked, so that sorted_unique can tell an exact
    // repeat from two values that only meet in single precision.
    values.push_back(*p);
  }
  // Two spellings that the run's float makes one would plan two points of
  // byte-identical runs.
  return sorted_unique(std::move(values), items, "--stick", [](double a, double b) {
    return static_cast<float>(a) == static_cast<float>(b);
  });
}

expected<release_rule> parse_release(std::string_view text) {
  if (auto rule = dla::run::release_from_name(text)) return *rule;
  return fail("--release: '" + std::string(text) + "' is neither sphere nor octant");
}

expected<walk_rule> parse_walk(std::string_view text) {
  if (auto walk = dla::run::walk_from_name(text)) return *walk;
  return fail("--walk: '" + std::string(text) + "' is neither steps nor jumps");
}

// Multiplies counts, probabilities and seeds, holding the product at UINT64_MAX instead of letting
// it wrap: 1 count, 2 probabilities and seeds 1..4 give 8.
std::uint64_t task_count(const sweep_space& space) {
  const std::uint64_t seeds = space.seeds.last - space.seeds.first;  // one less than the count
  std::uint64_t count = space.particles.size();
  const auto times = [&](std::uint64_t factor, std::uint64_t& value) {
    // Dividing first finds the overflow without causing it. A product already at the limit stays
    // there for every later factor but 0.
    if (factor != 0 && value > UINT64_MAX / factor) {
      value = UINT64_MAX;
    } else {
      value *= factor;
    }
  };
  times(space.stick.size(), count);
  // The full range 0..UINT64_MAX holds 2^64 seeds; `seeds + 1` would wrap to 0 and the sweep would
  // seem to have no tasks.
  if (seeds == UINT64_MAX) {
    return count == 0 ? 0 : UINT64_MAX;
  }
  times(seeds + 1, count);
  return count;
}

expected<sweep_space> parse_space(space::kind kind, std::string_view release,
                                  std::string_view seeds, std::string_view particles,
                                  std::string_view stick, std::optional<std::string_view> walk) {
  // The variable does not hide the namespace of the same name: before `::`, lookup passes over
  // variables, so `space::row` below still compiles.
  sweep_space space;
  space.kind = kind;
  auto rule = parse_release(release);
  if (!rule) return unexpected(std::move(rule).error());
  space.release = *rule;
  if (auto ok = dla::run::check_release(kind, space.release); !ok) {
    return unexpected(std::move(ok).error());
  }
  // space.walk holds steps when no walk is given, also for a kind without walk rules, where the
  // check below is then skipped.
  auto walk_rule = parse_walk(walk.value_or("steps"));
  if (!walk_rule) return unexpected(std::move(walk_rule).error());
  space.walk = *walk_rule;
  // A kind with a walk of its own refuses a walk given at all, as `dla grow`
  // refuses it.
  if (walk || space::row(kind).has_walk_rules()) {
    if (auto ok = dla::run::check_walk(kind, space.release, space.walk); !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  auto range = parse_seed_range(seeds);
  if (!range) return unexpected(std::move(range).error());
  space.seeds = *range;
  auto counts = parse_particles_list(particles);
  if (!counts) return unexpected(std::move(counts).error());
  space.particles = std::move(counts).value();
  // This rule depends on the kind, which the list parser does not know. The counts are sorted, so
  // the smallest one refused is reported.
  for (std::uint64_t n : space.particles) {
    if (auto ok = dla::run::check_particles_fit(kind, n); !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  auto probabilities = parse_stick_list(stick);
  if (!probabilities) return unexpected(std::move(probabilities).error());
  space.stick = std::move(probabilities).value();
  // The count is at least 1 here, since a parsed list has at least one item and a parsed range at
  // least one seed; only the upper limit needs a test.
  const std::uint64_t tasks = task_count(space);
  if (tasks > max_tasks) {
    return fail(
        "the sweep would hold " +
        (tasks == UINT64_MAX ? std::string("more than 18446744073709551615") : render_u64(tasks)) +
        " tasks; at most " + render_u64(max_tasks) + " are allowed");
  }
  return space;
}

}  // namespace dla::sweep
