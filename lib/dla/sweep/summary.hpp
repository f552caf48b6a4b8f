// The ensemble summary of a sweep: per parameter point and method, the number
// of runs, the mean dimension, the sample standard deviation, the standard
// error and the 95 % confidence interval of the mean (Student t), and for
// gyration and correlation the dimension of the ensemble-averaged curve
// (<log R_g(n)>, <log C(r)> over the seeds, from each run's positions) with
// its bootstrap interval over the seeds, written to DIR/summary.csv; and the
// series the summary plot draws. The curves are measured from the positions
// on the lattice and off it; so are the correlation row's per-run values
// where a run's dimension.json has none (dla grow runs that method only off
// the lattice).
//
// Runs that are missing (no completion marker) or whose dimension.json cannot
// be used do not stop the summary: the rows are written from the runs there
// are (the `runs` column says how many), and the missing ones are returned
// and written to DIR/missing.tsv, so that nothing is silently left out. A
// program reports them and exits non-zero. Every point gets a row for every
// method any run of the sweep reports, with runs 0 when no run has it.
//
// The bytes depend only on the runs' files: values are taken in seed order
// and numbers are rendered with render_double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dla/analysis/ensemble.hpp"
#include "dla/error/expected.hpp"
#include "dla/report/dimension_file.hpp"
#include "dla/sweep/plan.hpp"

namespace dla::sweep {

// A run's dimension.json as read back; the reader lives beside its writer.
using report::method_estimate;
using report::parse_dimension_json;
using report::run_dimensions;

// Statistics of one ensemble of n values. The spread and the interval need
// n >= 2 and are empty below; the mean needs n >= 1.
struct ensemble_statistics {
  std::size_t runs = 0;
  std::optional<double> mean;
  std::optional<double> stddev;          // sample standard deviation (n - 1)
  std::optional<double> standard_error;  // stddev / sqrt(n)
  std::optional<double> ci95_low;        // mean - t(0.975, n - 1) * standard_error
  std::optional<double> ci95_high;       // mean + t(0.975, n - 1) * standard_error
};
ensemble_statistics ensemble_stats(std::span<const double> values);

// The ensemble curve's dimension and its bootstrap interval.
struct curve_estimate {
  double dimension = 0, ci95_low = 0, ci95_high = 0;
};

// One row of summary.csv.
struct summary_row {
  parameter_point point;
  std::string method;
  ensemble_statistics stats;
  std::optional<curve_estimate> curve{};  // gyration and correlation, two runs or more
};

// A planned run the summary could not use.
struct missing_run {
  std::size_t index = 0;
  std::string run_folder;  // relative to DIR
  std::string reason;
};

// A run's estimates, paired with its task, and the curves of its positions
// (none when they could not be read or measured).
struct collected_run {
  task t;
  run_dimensions dimensions;
  std::optional<analysis::measured_series> gyration_curve{}, correlation_curve{};
};

// The curves of a run's positions (lattice sites or, for a continuum run,
// real coordinates) and, when its estimates lack one, their correlation
// estimate, added to `run`; nothing when they cannot be read.
void add_curves(collected_run& run, const std::filesystem::path& positions);

// The rows for the plan's points from the runs collected: points in plan
// order (particles, then stick), methods as method_order sorts them.
std::vector<summary_row> summary_rows(const std::vector<task>& plan,
                                      const std::vector<collected_run>& runs);

// Method order in the summary: gyration, mass-radius, box-counting,
// correlation, then any other method by name.
bool method_before(const std::string& a, const std::string& b);

// The text of summary.csv: the header
//   dim,particles,stick,release,method,runs,mean,stddev,stderr,ci95_low,ci95_high,
//   curve_dimension,curve_ci95_low,curve_ci95_high
// and one line per row; an empty field where a statistic is undefined.
std::string render_summary_csv(const std::vector<summary_row>& rows);

// DIR/missing.tsv: "index\trun\treason" and one line per missing run.
std::string render_missing_tsv(const std::vector<missing_run>& missing);

struct summary_report {
  std::vector<task> plan;  // the plan the summary was made from
  std::vector<summary_row> rows;
  std::vector<missing_run> missing;  // in plan index order
};

// Reads DIR's plan and every run's dimension.json, writes DIR/summary.csv
// whole, and writes DIR/missing.tsv when runs are missing (removes a stale one
// otherwise). An error when the plan cannot be read or a file not written.
expected<summary_report> summarize(const std::filesystem::path& dir);

}  // namespace dla::sweep
