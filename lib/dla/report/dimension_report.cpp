// Running the estimators for a report and rendering it as JSON and as the
// human summary.
#include "dla/report/dimension_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "dla/analysis/dimension.hpp"
#include "dla/analysis/generalised.hpp"
#include "dla/analysis/geometry.hpp"
#include "dla/analysis/lacunarity.hpp"
#include "dla/analysis/shape.hpp"
#include "dla/text/json.hpp"
#include "dla/text/numbers.hpp"
#include "dla/text/utf8.hpp"

namespace dla::report {

namespace {

using analysis::method;
using text::json_number;
using text::json_string;

// Runs the requested estimators on an aggregate, on real coordinates or on a box-count table, and
// renders the outcome. Each measure() overload fills one dimension_report: add() sorts a result
// into the estimates or the skipped methods, while lacunarity and shape have fields of their own.
// The two renderers only read that report and take an unset optional as "does not apply". A failed
// estimator therefore never stops the others; it becomes a skipped entry with its reason.
std::vector<method> chosen(std::span<const method> methods) {
  if (methods.empty()) return all_methods();
  return {methods.begin(), methods.end()};
}

// Takes the result by value so that the estimate or the message can be moved into the report. Each
// call appends exactly one entry, to one list or the other, which keeps both lists in calling
// order.
void add(dimension_report& report, method which, dla::expected<analysis::estimate> result) {
  if (result) {
    report.estimates.push_back(std::move(result).value());
  } else {
    // The estimators name themselves in their messages; the report names
    // the method once, beside the reason.
    std::string reason = result.error().message;
    const std::string own = std::string(analysis::method_name(which)) + ": ";
    // rfind from position 0 matches only at the start, so a method name later in the message
    // stays. For gyration, "gyration: too few scales" becomes "too few scales".
    if (reason.rfind(own, 0) == 0) reason.erase(0, own.size());
    report.skipped.push_back(skipped_method{which, std::move(reason)});
  }
}

std::string json_pair(double a, double b) {
  std::string out = "[";
  out += json_number(a);
  out += ", ";
  out += json_number(b);
  return out + "]";
}

// printf-style text in the C locale the programs run in.
template <typename... A>
std::string format(const char* pattern, A... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // snprintf returns the length the full text would have had, or a negative number on failure. A
  // text of 300 bytes is thus cut to the 255 the buffer holds, and a failure gives an empty
  // string. Paths, reasons and warning texts have no such bound, so the summary joins them with +
  // instead.
  return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
}

// The scale symbol each method's range is in.
const char* scale_symbol(method m) {
  switch (m) {
    case method::gyration:
      return "n";
    case method::mass_radius:
      return "r";
    case method::box_counting:
      return "s";
    case method::correlation:
    case method::sandbox:
    case method::generalised:
      return "r";
    case method::lacunarity:
      return "s";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so
  // compilers that check enum switches can point to an enumerator added later.
  return "";
}

// A fitted scale: particles and box sides are whole numbers, printed in full
// (n 398–30000, not 2e+04); radii with four significant digits.
std::string scale_text(method m, double v) {
  // 12345.6 prints as 12346, where %.4g would give 1.235e+04; a radius of 48.5 falls through to
  // the last line and keeps its fraction.
  if (m == method::gyration || v == std::round(v) || v >= 1000) return format("%.0f", v);
  return format("%.4g", v);
}

std::string method_column(method m) {
  std::string name(analysis::method_name(m));
  // resize would cut a longer name, so the width is the larger of 12 and the name's own length.
  // The 12 must agree with the indent in render_summary.
  name.resize(std::max<std::size_t>(name.size(), 12), ' ');
  return name;
}

// The method column of an estimate: a generalised dimension names its order.
std::string estimate_column(const analysis::estimate& e) {
  if (e.which != method::generalised) return method_column(e.which);
  // "dq (q = 2)" has 10 characters and gets two spaces; a longer order such as "dq (q = 10.25)" is
  // kept whole and pushes its row to the right.
  std::string name = format("dq (q = %g)", e.q);
  name.resize(std::max<std::size_t>(name.size(), 12), ' ');
  return name;
}

// Each order succeeds or fails on its own, so this one method can leave several estimates and
// several skipped entries in the same report.
void add_orders(dimension_report& report, std::vector<dla::expected<analysis::estimate>> all) {
  for (auto& e : all) add(report, method::generalised, std::move(e));
}

// The estimate of method `m` on lattice sites or on reals, which the
// estimators take alike. Lacunarity is each caller's own: it is a table, and
// only of lattice cells.
template <typename Points>
void add_estimate(dimension_report& report, method m, const Points& particles,
                  std::optional<analysis::scale_range> range) {
  switch (m) {
    case method::gyration:
      add(report, m, analysis::estimate_gyration(particles, range));
      break;
    case method::mass_radius:
      add(report, m, analysis::estimate_mass_radius(particles, range));
      break;
    case method::box_counting:
      add(report, m, analysis::estimate_box_counting(particles, range));
      break;
    case method::correlation:
      add(report, m, analysis::estimate_correlation(particles, range));
      break;
    case method::sandbox:
      add(report, m, analysis::estimate_sandbox(particles, range));
      break;
    case method::generalised:
      add_orders(report,
                 analysis::estimate_generalised(particles, analysis::kGeneralisedOrders, range));
      break;
    // Nothing is recorded here, so a caller must handle lacunarity before calling; otherwise the
    // method would appear neither as an estimate nor as skipped.
    case method::lacunarity:
      break;
  }
}

}  // namespace

std::vector<method> all_methods() {
  return {method::gyration, method::mass_radius, method::box_counting};
}

dimension_report measure(std::string input, const analysis::aggregate& particles,
                         std::span<const method> methods,
                         std::optional<analysis::scale_range> range) {
  // The counts and the radius are taken before any estimator runs, so they are present even when
  // every method is skipped.
  dimension_report report{.input = std::move(input),
                          .kind = particles.kind,
                          .particles = particles.points.size(),
                          .radius = analysis::radius(particles)};
  // Callers should name each method once. The list is not deduplicated, and two successful entries
  // of one name make JSON that parse_dimension_json refuses.
  for (const method m : chosen(methods)) {
    if (m != method::lacunarity) {
      // t stays in scope in the else branch below, which is how the error of the same call is
      // reached without measuring twice.
      add_estimate(report, m, particles, range);
    } else if (auto t = analysis::measure_lacunarity(particles)) {
      report.lacunarity = std::move(t).value();
    } else {
      // The error is wrapped again because add() expects the result of an estimate; that way its
      // method prefix is removed as for the others.
      add(report, m, dla::unexpected(std::move(t).error()));
    }
  }
  // The shape is measured whatever methods were asked for, and the fitting range does not affect
  // it.
  report.shape = analysis::measure_shape(particles);
  return report;
}

dimension_report measure(std::string input, const analysis::real_points& particles,
                         std::span<const method> methods,
                         std::optional<analysis::scale_range> range) {
  // The first row is the seed, so the order of the rows matters. With no rows the radius stays 0
  // and is still reported as known.
  double radius = 0;
  if (!particles.p.empty()) {
    const auto& s = particles.p.front();
    for (const auto& q : particles.p) {
      const double dx = q[0] - s[0], dy = q[1] - s[1], dz = q[2] - s[2];
      radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  }
  dimension_report report{.input = std::move(input),
                          .kind = particles.kind,
                          .particles = particles.p.size(),
                          .radius = radius};
  static constexpr method real_methods[] = {method::gyration, method::correlation, method::sandbox};
  // Only an empty request is replaced by the three defaults. A list that is given is followed as
  // it stands, so mass-radius and box counting run here too when named.
  for (const method m : methods.empty() ? std::span<const method>(real_methods) : methods) {
    if (m != method::lacunarity) {
      add_estimate(report, m, particles, range);
    } else {
      report.skipped.push_back(skipped_method{
          m, "counts lattice cells; off the lattice use gyration, correlation, sandbox or dq"});
    }
  }
  return report;
}

dimension_report measure(std::string input, std::span<const analysis::box_count_row> table,
                         std::span<const method> methods,
                         std::optional<analysis::scale_range> range) {
  // The table `tools box-count` writes counts square-lattice boxes.
  dimension_report report{.input = std::move(input), .kind = space::kind::square};
  // An empty request expands to all_methods(), so gyration and mass-radius are then listed as
  // skipped beside the box-counting result.
  for (const method m : chosen(methods)) {
    if (m == method::box_counting) {
      add(report, m, analysis::estimate_box_counting(table, range));
    } else {
      report.skipped.push_back(
          skipped_method{m, "a box-count table holds no particles, only box counts"});
    }
  }
  return report;
}

// The object is put together by hand to fix the order of its members. Strings go through
// json_string and real values through json_number, which also turns a non-finite value into null;
// counts use to_string and so carry no decimal point.
std::string render_json(const dimension_report& report) {
  std::string out = "{\"input\": " + json_string(report.input);
  out += ", \"dim\": " + std::to_string(space::row(report.kind).dim);
  out += ", \"particles\": ";
  out += report.particles ? std::to_string(*report.particles) : "null";
  out += ", \"estimates\": [";
  for (std::size_t i = 0; i < report.estimates.size(); ++i) {
    const analysis::estimate& e = report.estimates[i];
    if (i > 0) out += ", ";
    out += "{\"method\": " + json_string(analysis::method_name(e.which));
    // The reader appends this order to the method name. Without it, several generalised estimates
    // would share one name and be refused as repeated.
    if (e.which == method::generalised) out += ", \"q\": " + json_number(e.q);
    out += ", \"dimension\": " + json_number(e.dimension);
    out += ", \"stderr\": " + json_number(e.stderr_dimension);
    out += ", \"ci95\": " + json_pair(e.ci95_low, e.ci95_high);
    out += ", \"range\": " + json_pair(e.range.low, e.range.high);
    out += ", \"points\": " + std::to_string(e.points);
    out += ", \"r2\": " + json_number(e.r2);
    out += ", \"window_uncertainty\": " + json_number(e.window_uncertainty);
    out += ", \"centres\": ";
    // Zero centres means that the method uses none, so it is written null and not as a count of 0.
    out += e.centres > 0 ? std::to_string(e.centres) : "null";
    out += ", \"sampling_error\": " + json_number(e.sampling_error);
    out += ", \"warnings\": [";
    for (std::size_t w = 0; w < e.warnings.size(); ++w) {
      if (w > 0) out += ", ";
      out += "{\"code\": " + json_string(e.warnings[w].code);
      out += ", \"text\": " + json_string(e.warnings[w].text) + "}";
    }
    out += "]}";
  }
  out += "], \"skipped\": [";
  for (std::size_t i = 0; i < report.skipped.size(); ++i) {
    if (i > 0) out += ", ";
    out += "{\"method\": " + json_string(analysis::method_name(report.skipped[i].which));
    out += ", \"reason\": " + json_string(report.skipped[i].reason) + "}";
  }
  out += "], \"shape\": ";
  if (report.shape) {
    out += "{\"seed_offset_over_rg\": " + json_number(report.shape->seed_offset_over_rg);
    out += ", \"shares\": [";
    for (std::size_t i = 0; i < report.shape->shares.size(); ++i) {
      if (i > 0) out += ", ";
      out += json_number(report.shape->shares[i]);
    }
    out += "], \"outer_anisotropy\": " + json_number(report.shape->outer_anisotropy) + "}";
  } else {
    out += "null";
  }
  // Unlike shape, this member is left out altogether when unset, so its presence tells that the
  // table was measured.
  if (report.lacunarity) {
    out += ", \"lacunarity\": {\"region\": " + std::to_string(report.lacunarity->region);
    out += ", \"rows\": [";
    for (std::size_t i = 0; i < report.lacunarity->rows.size(); ++i) {
      const analysis::lacunarity_row& row = report.lacunarity->rows[i];
      if (i > 0) out += ", ";
      out += "{\"side\": " + json_number(row.side);
      out += ", \"lambda\": " + json_number(row.lambda);
      out += ", \"mean_mass\": " + json_number(row.mean_mass);
      out += ", \"boxes\": " + std::to_string(row.boxes) + "}";
    }
    out += "]}";
  }
  return out + "}\n";
}

std::string render_summary(const dimension_report& report) {
  std::string out = report.input + ": ";
  if (report.particles) {
    out += std::to_string(*report.particles) + " particles, ";
    out += space::row(report.kind).space_name;
    if (report.radius) out += format(", radius %.1f", *report.radius);
  } else {
    out += "box-count table";
  }
  out += '\n';
  // Estimates first, in the order asked, then the skipped methods.
  const std::string indent(2 + 12 + 2, ' ');
  for (const analysis::estimate& e : report.estimates) {
    out += "  " + estimate_column(e);
    out += format("  D = %.3f ± %.3f fit", e.dimension, e.stderr_dimension);
    // A window uncertainty of 0 is left out, while the sampling error is judged by being finite,
    // so a sampling error of 0 would still be printed.
    if (e.window_uncertainty > 0) out += format(" ± %.3f window", e.window_uncertainty);
    if (std::isfinite(e.sampling_error)) {
      out += format(" ± %.3f sampling (%zu centres)", e.sampling_error, e.centres);
    }
    // The upper limit may be infinite and is then shown as ∞. The strings behind the c_str() calls
    // are temporaries that live until the end of this full expression, long enough for format to
    // copy them.
    out += format("  (95 %% CI %.3f–%s; %s %s–%s, %zu points, R² %.4f)\n", e.ci95_low,
                  std::isfinite(e.ci95_high) ? format("%.3f", e.ci95_high).c_str() : "∞",
                  scale_symbol(e.which), scale_text(e.which, e.range.low).c_str(),
                  scale_text(e.which, e.range.high).c_str(), e.points, e.r2);
    for (const analysis::warning& w : e.warnings) {
      out += indent + "warning " + w.code + ": " + w.text + "\n";
    }
  }
  for (const skipped_method& s : report.skipped) {
    out += "  " + method_column(s.which) + "  skipped: " + s.reason + "\n";
  }
  if (report.lacunarity) {
    out += "  " + method_column(method::lacunarity) +
           format("  gliding box over the %s of side %lld at the aggregate's lowest corner\n",
                  std::string(space::row(report.kind).box).c_str(),
                  static_cast<long long>(report.lacunarity->region));
    out += indent + "     s          Λ(s)    mean mass       boxes\n";
    for (const analysis::lacunarity_row& row : report.lacunarity->rows) {
      // The widths 6, 12, 11 and 10, with two spaces between, match the heading above; a change to
      // one needs the same change in the other.
      out += indent + format("%6.0f  %12.6g  %11.4g  %10llu\n", row.side, row.lambda, row.mean_mass,
                             static_cast<unsigned long long>(row.boxes));
    }
  }
  if (report.shape) {
    const analysis::shape_report& sh = *report.shape;
    out +=
        format("  shape         seed %.2f R_g from the centre of mass; ", sh.seed_offset_over_rg);
    // Eight shares mean a solid cut into octants; any other number is labelled as quadrants of a
    // plane, and the anisotropy below follows the same test.
    out += sh.shares.size() == 8 ? "octants" : "quadrants";
    for (std::size_t i = 0; i < sh.shares.size(); ++i) {
      // Each share is rounded alone, so the printed percentages need not add up to 100: shares of
      // 0.5, twice 0.125, four times 0.0625 and 0 print as 50, 12, 12, 6, 6, 6, 6 and 0, which is
      // 98.
      out += format("%s%.0f", i == 0 ? " " : "/", 100 * sh.shares[i]);
    }
    out += format(" %%; outer half %s %.3f\n",
                  sh.shares.size() == 8 ? "cubic anisotropy" : "cos 4θ", sh.outer_anisotropy);
  }
  // The note explains the intervals, so it is dropped when every method was skipped or only
  // lacunarity was measured.
  if (!report.estimates.empty()) {
    out +=
        "  (intervals describe this one aggregate; seeds scatter more: measure an ensemble "
        "with dla sweep)\n";
  }
  return out;
}

}  // namespace dla::report
