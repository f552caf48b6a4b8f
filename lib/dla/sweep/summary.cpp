// Ensemble statistics through GSL and the summary files.
#include "dla/sweep/summary.hpp"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "dla/analysis/dimension.hpp"
#include "dla/file/file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/io/read_aggregate.hpp"
#include "dla/io/real_positions.hpp"
#include "dla/run/result_files.hpp"
#include "dla/sweep/files.hpp"
#include "dla/sweep/number_text.hpp"
#include "dla/sweep/plan_file.hpp"
#include "dla/sweep/task_run.hpp"

namespace dla::sweep {
namespace {

// Gathers the finished runs of a sweep into one row of statistics per parameter point and method,
// and writes them to summary.csv. summarize reads the plan and turns each task into either a
// collected run or an entry with the reason it is missing; summary_rows then groups the collected
// runs, and ensemble_stats works out each group's mean and confidence interval. A run that cannot
// be used does not stop the summary, but an unreadable plan or a failed write does. The order of
// the names below is the order of the methods within a point's rows.
constexpr std::array<std::string_view, 4> known_methods = {"gyration", "mass-radius",
                                                           "box-counting", "correlation"};

// A name not in the list gets rank 4, behind all known ones.
std::size_t method_rank(const std::string& name) {
  for (std::size_t k = 0; k < known_methods.size(); ++k) {
    if (name == known_methods[k]) return k;
  }
  return known_methods.size();
}

// A missing value becomes an empty field, so the columns after it keep their places.
std::string field(const std::optional<double>& value) {
  return value ? render_double(*value) : std::string();
}

// The curve's bounds are plain doubles that may be infinite or NaN; these are written as empty
// fields too.
std::string field_or_empty(double value) {
  return std::isfinite(value) ? render_double(value) : std::string();
}

}  // namespace

// Fills in only what the number of values supports: none gives just the count 0, one adds the
// mean, two or more add the spread and the interval. Fields left unset are written empty in the
// CSV.
ensemble_statistics ensemble_stats(std::span<const double> values) {
  ensemble_statistics stats;
  stats.runs = values.size();
  if (values.empty()) return stats;
  const double mean = gsl_stats_mean(values.data(), 1, values.size());
  stats.mean = mean;
  // The sample deviation divides by n - 1, which is 0 for a single value.
  if (values.size() < 2) return stats;
  const double sd = gsl_stats_sd(values.data(), 1, values.size());
  const double se = sd / std::sqrt(static_cast<double>(values.size()));
  // The 0.975 quantile leaves 2.5% in each tail, which makes the interval a two-sided 95% one. For
  // 1.6 and 1.8 the mean is 1.7, the standard error 0.1 and t with one degree of freedom about
  // 12.706, so the interval runs from about 0.43 to 2.97.
  const double t = gsl_cdf_tdist_Pinv(0.975, static_cast<double>(values.size() - 1));
  stats.stddev = sd;
  stats.standard_error = se;
  stats.ci95_low = mean - t * se;
  stats.ci95_high = mean + t * se;
  return stats;
}

namespace {

// Adds run's correlation estimate from `points` unless its dimension.json has
// one (a continuum run's report does, a lattice run's does not).
template <typename Points>
void add_correlation(collected_run& run, const Points& points) {
  // A second entry would make summary_rows count this run twice for the method.
  for (const method_estimate& e : run.dimensions.estimates) {
    if (e.method == "correlation") return;
  }
  // If no estimate can be made, nothing is added and the run keeps its other methods.
  if (auto e = analysis::estimate_correlation(points)) {
    run.dimensions.estimates.push_back(method_estimate{"correlation", e->dimension});
  }
}

// Each curve is set only if its series can be computed; a run without one is left out of that
// ensemble curve but still counts in the mean.
template <typename Points>
void add_curves_of(collected_run& run, const Points& points) {
  if (auto g = analysis::gyration_series(points)) run.gyration_curve = std::move(g).value();
  if (auto c = analysis::correlation_series(points)) run.correlation_curve = std::move(c).value();
  add_correlation(run, points);
}

}  // namespace

// Reads the particle positions in the form that fits the run's space. Positions that cannot be
// read or used are no error: the run stays in the summary with the estimates from its
// dimension.json, only without curves.
void add_curves(collected_run& run, const std::filesystem::path& positions) {
  if (!space::row(run.t.point.kind).on_lattice()) {
    auto read = io::read_real_positions(positions);
    if (!read || read->points.size() < 2) return;
    add_curves_of(run, analysis::real_points{read->kind, std::move(read->points)});
    return;
  }
  auto read = io::read_aggregate(positions);
  if (!read || read->kind == io::stored_kind::box_count_table) return;
  add_curves_of(run, read->particles);
}

// Orders by rank first and by name second, so that unknown methods, which all share one rank,
// still come in a fixed alphabetical order.
bool method_before(const std::string& a, const std::string& b) {
  return std::make_tuple(method_rank(a), a) < std::make_tuple(method_rank(b), b);
}

std::vector<summary_row> summary_rows(const std::vector<task>& plan,
                                      const std::vector<collected_run>& runs) {
  // Points in plan order: particles, then stick (plan order of the first
  // seed, which is the same whether or not the plan was extended).
  std::vector<parameter_point> points;
  for (const task& t : plan) {
    if (std::find(points.begin(), points.end(), t.point) == points.end()) points.push_back(t.point);
  }
  std::sort(points.begin(), points.end(), [](const parameter_point& a, const parameter_point& b) {
    return std::tie(a.particles, a.stick) < std::tie(b.particles, b.stick);
  });

  // The methods are collected over all runs, so one found in a single run gets a row at every
  // point. Where no run has it, the row shows 0 runs and empty statistics; with no runs at all
  // there are no rows.
  std::vector<std::string> methods;
  for (const collected_run& run : runs) {
    for (const method_estimate& e : run.dimensions.estimates) {
      if (std::find(methods.begin(), methods.end(), e.method) == methods.end()) {
        methods.push_back(e.method);
      }
    }
  }
  std::sort(methods.begin(), methods.end(), method_before);

  // Values of one point and method in seed order, so that the floating-point
  // sums do not depend on the order the runs finished or were planned in.
  std::vector<const collected_run*> by_seed;
  // The pointers refer into `runs`, which must not change while they are in use. Runs of different
  // points may share a seed; their order among each other does not matter, since the loops below
  // pick out one point at a time.
  for (const collected_run& run : runs) by_seed.push_back(&run);
  std::sort(by_seed.begin(), by_seed.end(),
            [](const collected_run* a, const collected_run* b) { return a->t.seed < b->t.seed; });

  std::vector<summary_row> rows;
  for (const parameter_point& point : points) {
    for (const std::string& method : methods) {
      std::vector<double> values;
      for (const collected_run* run : by_seed) {
        if (!(run->t.point == point)) continue;
        for (const method_estimate& e : run->dimensions.estimates) {
          if (e.method == method) values.push_back(e.dimension);
        }
      }
      summary_row row{point, method, ensemble_stats(values)};
      // The ensemble curve, from the runs of this point that have one.
      if (method == "gyration" || method == "correlation") {
        std::vector<analysis::measured_series> curves;
        for (const collected_run* run : by_seed) {
          if (!(run->t.point == point)) continue;
          const auto& c = method == "gyration" ? run->gyration_curve : run->correlation_curve;
          if (c) curves.push_back(*c);
        }
        // A single curve gives no ensemble. The row then has no curve estimate, as when the fit
        // below fails, while its mean columns are unaffected.
        if (curves.size() >= 2) {
          const auto which =
              method == "gyration" ? analysis::method::gyration : analysis::method::correlation;
          if (auto e = analysis::estimate_ensemble(which, curves, space::row(point.kind).dim)) {
            row.curve = curve_estimate{e->fit.dimension, e->ci95_low, e->ci95_high};
          }
        }
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::string render_summary_csv(const std::vector<summary_row>& rows) {
  // The header and the fields below must stay in the same order, 14 columns in all. A row without
  // a curve ends in ",,", which with the comma before it makes three empty fields.
  std::string text =
      "dim,particles,stick,release,method,runs,mean,stddev,stderr,ci95_low,ci95_high,"
      "curve_dimension,curve_ci95_low,curve_ci95_high\n";
  for (const summary_row& row : rows) {
    text += std::to_string(space::row(row.point.kind).dim) + ',' + render_u64(row.point.particles) +
            ',' + render_double(row.point.stick) + ',' +
            std::string(release_name(row.point.release)) + ',' + row.method + ',' +
            std::to_string(row.stats.runs) + ',' + field(row.stats.mean) + ',' +
            field(row.stats.stddev) + ',' + field(row.stats.standard_error) + ',' +
            field(row.stats.ci95_low) + ',' + field(row.stats.ci95_high) + ',' +
            (row.curve
                 ? render_double(row.curve->dimension) + ',' + field_or_empty(row.curve->ci95_low) +
                       ',' + field_or_empty(row.curve->ci95_high)
                 : std::string(",,")) +
            '\n';
  }
  return text;
}

std::string render_missing_tsv(const std::vector<missing_run>& missing) {
  std::string text = "index\trun\treason\n";
  for (const missing_run& m : missing) {
    // A reason is one line; tabs would shift its columns.
    std::string reason = m.reason;
    std::replace(reason.begin(), reason.end(), '\t', ' ');
    // A newline left in a reason would start a new row in the table. Only the copy is changed; the
    // report keeps the reason as it was.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    text += std::to_string(m.index) + '\t' + m.run_folder + '\t' + reason + '\n';
  }
  return text;
}

// Each task of the plan ends up either in report.missing or in `runs`, never in both. The checks
// go from cheap to specific: done marker, recorded file, readable text, valid JSON, matching
// dimension.
expected<summary_report> summarize(const std::filesystem::path& dir) {
  auto plan = read_plan(dir);
  if (!plan) return unexpected(std::move(plan).error());

  summary_report report;
  std::vector<collected_run> runs;
  for (const task& t : *plan) {
    const std::filesystem::path run = dir / run_folder(t);
    std::error_code ec;
    // With `ec` given, a failed lookup does not throw but returns false, so such a run is listed
    // as not finished.
    if (!std::filesystem::exists(run / done_marker, ec)) {
      report.missing.push_back(
          missing_run{t.index, run_folder(t), "not finished (no done marker)"});
      continue;
    }
    // A run's record names its files as it wrote them: a dimension.json
    // that is not the one recorded belongs to another run.
    if (auto recorded =
            dla::file::check_recorded(run / dla::run::file_name(dla::run::result_file::dimension));
        !recorded) {
      report.missing.push_back(missing_run{t.index, run_folder(t), recorded.error().message});
      continue;
    }
    auto text = read_file_if_present(run / dla::run::file_name(dla::run::result_file::dimension));
    // Two failures are told apart: no outer value means that reading failed, and no inner value
    // means that the file is not there.
    if (!text || !*text) {
      report.missing.push_back(
          missing_run{t.index, run_folder(t), text ? "no dimension.json" : text.error().message});
      continue;
    }
    auto dimensions = parse_dimension_json(**text);
    if (!dimensions) {
      report.missing.push_back(missing_run{t.index, run_folder(t), dimensions.error().message});
      continue;
    }
    // dimension.json names the dimension of its run, not its space.
    if (space::row(dimensions->kind).dim != space::row(t.point.kind).dim) {
      report.missing.push_back(missing_run{t.index, run_folder(t),
                                           "dimension.json is of a run with dim " +
                                               std::to_string(space::row(dimensions->kind).dim)});
      continue;
    }
    collected_run collected{t, std::move(dimensions).value()};
    add_curves(collected, run / dla::run::file_name(dla::run::result_file::positions));
    runs.push_back(std::move(collected));
  }
  // The rows must be built before the plan is moved into the report on the next line.
  report.rows = summary_rows(*plan, runs);
  report.plan = std::move(plan).value();

  // This file is written even if no run could be used; it then holds only the header line.
  if (auto written = file::write_whole_file(dir / "summary.csv", render_summary_csv(report.rows));
      !written) {
    return unexpected(std::move(written).error());
  }
  const std::filesystem::path missing_path = dir / "missing.tsv";
  if (!report.missing.empty()) {
    if (auto written = file::write_whole_file(missing_path, render_missing_tsv(report.missing));
        !written) {
      return unexpected(std::move(written).error());
    }
  } else {
    std::error_code ec;
    // A list left by an earlier summary would name runs that are complete by now. Removing a file
    // that does not exist sets no error, so only a real failure is reported.
    std::filesystem::remove(missing_path, ec);
    if (ec) {
      return unexpected(
          error("cannot remove " + missing_path.string() + ": " + ec.message(), ec.value()));
    }
  }
  return report;
}

}  // namespace dla::sweep
