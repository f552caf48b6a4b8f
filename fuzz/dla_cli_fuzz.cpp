// Fuzz target of the command line of `dla`: the input, cut at NUL bytes, is
// the argument vector (argv[0] first). Every vector gives a subcommand with
// sound values, the version line, a help screen or an error report.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "cli_report.hpp"
#include "dla/command_line.hpp"
#include "dla/version/version.hpp"
#include "fuzz_check.hpp"

namespace {

// Methods are given at most once each, in the order first asked.
void check_methods(const std::vector<dla::analysis::method>& methods) {
  // Quadratic, but it needs no ordering or hash of the method type. An empty list passes; a list
  // a, b, a stops at its first entry, whose count is 2.
  for (std::size_t i = 0; i < methods.size(); ++i) {
    fuzzcheck::require(std::count(methods.begin(), methods.end(), methods[i]) == 1,
                       "each method once", std::to_string(methods.size()));
  }
}

void check_range(const std::optional<dla::analysis::scale_range>& range) {
  if (!range) return;
  // The finite test on the upper end matters by itself: an infinite HI would still satisfy 0 < LO
  // < HI.
  fuzzcheck::require(std::isfinite(range->low) && std::isfinite(range->high) && range->low > 0 &&
                         range->low < range->high,
                     "a range is finite with 0 < LO < HI",
                     std::to_string(range->low) + ":" + std::to_string(range->high));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto argv = fuzzcheck::split_args({reinterpret_cast<const char*>(data), size});
  const auto parsed = dla::app::parse_command_line(argv);
  if (const auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) {
    // The version line has status 0 but no usage line, so check_exit would reject it; it has to be
    // recognised first, by its exact text.
    const std::string version = "dla " + std::string(dla::version::toolkit_version()) + "\n";
    if (exit->status == 0 && exit->text == version) return 0;
    // Help on standard error is accepted only when no word follows the program name. "dla" alone
    // gives one argument, but "dla" with a NUL after it gives two, the second empty, and then
    // needs a proper error report.
    fuzzcheck::check_exit(*exit, argv.size() <= 1);
    return 0;
  }
  // std::visit needs a handler for every alternative, so a subcommand added to the variant must
  // get its checks here before this compiles.
  std::visit(
      dla::cmdline::handlers{
          [](const dla::app::Grow& g) {
            const dla::space::kind k = g.kind();
            const auto& row = dla::space::row(k);
            // The dimension and space are compared only when the user gave them; the table row
            // must carry the asked kind in either case.
            fuzzcheck::require(
                row.id == k && (!g.dim || row.dim == *g.dim) && (!g.space || row.space == *g.space),
                "grow's --space and --dim name a kind of the table", std::string(row.name));
            // Leaving a folder out is fine; giving an empty one is not.
            fuzzcheck::require((!g.out || !g.out->empty()) && (!g.resume || !g.resume->empty()),
                               "grow's folders are not empty", "");
          },
          [](const dla::app::Sweep& s) {
            using action = dla::app::Sweep::action;
            // Task and summarize work on an existing folder, so the checks of the sweep options
            // below do not apply to them.
            if (s.what != action::sweep) {
              fuzzcheck::require(!s.dir.empty(), "sweep task and summarize have a folder", "");
              // Both sides must agree: task with an index passes and summarize without one passes,
              // while summarize with index "3" compares false with true and stops.
              fuzzcheck::require((s.what == action::task) == !s.index.empty(),
                                 "only sweep task has an index", s.index);
              return;
            }
            const auto& o = s.options;
            fuzzcheck::require(
                !o.out.empty() && !o.seeds.empty() && !o.particles.empty() && !o.stick.empty(),
                "a sweep has its folder and its three lists", "");
            fuzzcheck::require(dla::space::row(o.kind).id == o.kind,
                               "sweep's dim names a kind of the table",
                               std::string(dla::space::row(o.kind).name));
            fuzzcheck::require(o.release == "sphere" || o.release == "octant",
                               "sweep's release is a rule", o.release);
            fuzzcheck::require(o.jobs <= 100000, "sweep's jobs are 0 (all cores) to 100000",
                               std::to_string(o.jobs));
          },
          [](const dla::app::Dimension& d) {
            fuzzcheck::require(!d.path.empty(), "dimension has a path", "");
            check_methods(d.methods);
            check_range(d.range);
          },
          [](const dla::app::Image& i) {
            fuzzcheck::require(!i.positions.empty() && !i.out.empty(), "image has both paths", "");
            // A size of 0 is accepted; only negative ones are refused.
            fuzzcheck::require(i.options.size >= 0, "image size is not negative",
                               std::to_string(i.options.size));
          },
          [](const dla::app::View& v) {
            fuzzcheck::require(!v.input.empty() && !v.out.empty(), "view has both paths", "");
          },
          [](const dla::app::Harmonic& h) {
            fuzzcheck::require(!h.positions.empty() && (!h.out || !h.out->empty()),
                               "harmonic's paths are not empty", "");
          },
          [](const dla::app::Plot& p) {
            fuzzcheck::require(!p.path.empty() && !p.out.empty(), "plot has both paths", "");
            // Plot's methods and range keep the same rules as dimension's, through the same two
            // helpers.
            check_methods(p.methods);
            check_range(p.range);
          },
      },
      std::get<dla::app::subcommands::parsed>(parsed));
  // A broken property aborts inside require, so getting here means that every check made for this
  // input held.
  return 0;
}
