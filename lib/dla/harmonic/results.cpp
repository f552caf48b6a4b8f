// Rendering a probe run and its spectrum as CSV, JSON and a summary.
#include "dla/harmonic/results.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "dla/text/json.hpp"
#include "dla/text/numbers.hpp"

namespace dla::harmonic {
namespace {

// The rendered view is copied into a string within the same expression, so the result does not
// depend on the temporary it came from and callers can join fields with +.
std::string field(double v) {
  return std::string(text::render_f64(v).view());
}

// printf-style text in the C locale the programs run in.
template <typename... A>
std::string format(const char* pattern, A... args) {
  // The buffer bounds each formatted piece to 255 characters plus the terminator. The input name
  // and the warnings, which can be of any length, are therefore joined as strings in
  // render_summary and do not pass through here.
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // snprintf returns the length the full text needed, not the length written, so the count is
  // capped: a text of 300 characters yields the first 255. A negative return, an encoding error,
  // yields an empty string.
  return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1));
}

// harmonic.csv's columns after the coordinates, which are those of the
// kind's positions file.
constexpr std::string_view kCountColumns = ",hits,probability";

std::string table_header(space::kind kind) {
  // kind_of_table undoes exactly this, taking the count columns off the end and looking up the
  // rest, so a change to one side must be matched in the other or written tables can no longer be
  // read.
  return space::column_header(kind) + std::string(kCountColumns) + '\n';
}

// The kind of coordinates `c` whose harmonic.csv has the header `line`.
std::optional<space::kind> kind_of_table(std::string_view line, space::coordinate_type c) {
  // The suffix must match to the last character, so a line ending in a carriage return is refused.
  // The coordinate type c is needed because a plane table starts x,y both on and off the lattice:
  // the header alone cannot tell the two apart.
  if (!line.ends_with(kCountColumns)) return std::nullopt;
  return space::kind_of_header(line.substr(0, line.size() - kCountColumns.size()), c);
}

// Orders are compared exactly, so q must be the very value stored in the table; a value off by
// rounding finds nothing and gives null. The pointer refers into s and is valid only while s lives
// unchanged.
const spectrum_row* row_at(const spectrum_estimate& s, double q, bool errors = false) {
  const auto& rows = errors ? s.errors : s.rows;
  for (const spectrum_row& r : rows) {
    if (r.q == q) return &r;
  }
  return nullptr;
}

}  // namespace

dla::expected<harmonic_result> measure(std::string input, std::uint64_t seed,
                                       const probe_counts& counts,
                                       std::span<const space::site> particles) {
  // On a lattice one table serves both purposes: the perimeter sites are what the warnings count
  // and also what the boxes bin.
  return measure(std::move(input), seed, counts, counts, particles);
}

// The two tables have separate roles. `counts` gives the number of probes and the sites or
// particles the warnings speak of; `binned` gives the cells the grid and the spectrum are built
// on. Off the lattice `binned` can be the contact cells, which list only cells that were reached,
// so never-hit particles can be found only in `counts`.
dla::expected<harmonic_result> measure(std::string input, std::uint64_t seed,
                                       const probe_counts& counts, const probe_counts& binned,
                                       std::span<const space::site> particles) {
  if (counts.probes == 0) return dla::unexpected(dla::error("no probes were made"));
  auto grid = default_grid(binned.sites);
  if (!grid) return dla::unexpected(std::move(grid).error());
  harmonic_result r;
  r.input = std::move(input);
  r.seed = seed;
  r.grid = std::move(grid).value();
  r.spectrum = estimate_spectrum(binned, r.grid, default_orders());
  // The dimension is counted on the grid chosen from the binned sites, not on one fitted to the
  // particles, so that it covers the same range of scales as tau(3), beside which the summary
  // prints it.
  r.box_dimension = box_dimension(particles, r.grid);
  std::size_t never = 0;
  for (std::size_t i = 0; i < counts.sites.size(); ++i) never += counts.hits(i) == 0 ? 1 : 0;
  const bool off_lattice = !counts.centres.empty();
  if (never > 0) {
    r.warnings.push_back(std::to_string(never) + " of " + std::to_string(counts.sites.size()) +
                         (off_lattice ? " particles" : " perimeter sites") +
                         " were never hit: tau(q) near q = 0 counts only the "
                         "boxes the probes reached");
  }
  // The bound is on the average, not on each site: with 50 sites, 4,999 probes give the warning
  // and 5,000 do not, even if some site was hit far less than 100 times.
  if (counts.probes < 100 * counts.sites.size()) {
    r.warnings.push_back(std::string("fewer than 100 probes per ") +
                         (off_lattice ? "particle" : "perimeter site") +
                         ": the counts of the least visited boxes are noise");
  }
  return r;
}

std::string render_harmonic_csv(const probe_counts& counts) {
  const double probes = static_cast<double>(counts.probes);
  // The number of coordinates written follows the kind's columns, so a plane kind leaves out the z
  // that every site and centre carries, and rows always agree with the header.
  const std::size_t axes = space::row(counts.kind).column_names().size();
  std::string out = table_header(counts.kind);
  if (!counts.centres.empty()) {
    for (std::size_t i = 0; i < counts.centres.size(); ++i) {
      for (std::size_t k = 0; k < axes; ++k) {
        out += text::render_f64(counts.centres[i][k]).view();
        out += ',';
      }
      const std::uint64_t hits = counts.hits(i);
      out += text::render_u64(hits).view();
      out += ',';
      // A run that has made no probes writes probability 0 in each row; 0 / 0 would put a NaN in
      // the table, which parse_counts_table refuses.
      out += field(probes > 0 ? static_cast<double>(hits) / probes : 0.0);
      out += '\n';
    }
    return out;
  }
  for (std::size_t i = 0; i < counts.sites.size(); ++i) {
    const space::site& s = counts.sites[i];
    const std::int32_t at[3] = {s.x, s.y, s.z};
    for (std::size_t k = 0; k < axes; ++k) {
      out += text::render_i32(at[k]).view();
      out += ',';
    }
    const std::uint64_t hits = counts.hits(i);
    out += text::render_u64(hits).view();
    out += ',';
    out += field(probes > 0 ? static_cast<double>(hits) / probes : 0.0);
    out += '\n';
  }
  return out;
}

std::string render_spectrum_csv(const spectrum_estimate& spectrum) {
  std::string out = std::string(kSpectrumHeader) + '\n';
  for (std::size_t j = 0; j < spectrum.rows.size(); ++j) {
    const spectrum_row& r = spectrum.rows[j];
    // Errors are paired with rows by index, so `errors` must be at least as long as `rows` and in
    // the same order of q.
    const spectrum_row& e = spectrum.errors[j];
    out += field(r.q) + ',' + field(r.tau) + ',' + field(e.tau) + ',' + field(r.dq) + ',' +
           field(e.dq) + ',' + field(r.alpha) + ',' + field(e.alpha) + ',' + field(r.f) + ',' +
           field(e.f) + '\n';
  }
  return out;
}

namespace {

// The comma-separated cells of one line.
std::vector<std::string_view> cells_of(std::string_view line) {
  // The cells are views into the line, so the text must outlive them. Empty cells are kept: "1,2,"
  // gives three cells, the last empty, and an empty line gives one empty cell, so the caller's
  // field count catches both.
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t comma = line.find(',');
    cells.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return cells;
    line = line.substr(comma + 1);
  }
}

// The whole cell must be consumed: "1.5" read as an integer stops at the point and is refused, as
// are leading spaces, a plus sign and values out of range. For a double, from_chars also accepts
// "inf" and "nan", so callers that need finite values check for themselves.
template <typename T>
bool read_number(std::string_view cell, T& value) {
  const auto [ptr, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return !cell.empty() && ec == std::errc() && ptr == cell.data() + cell.size();
}

// A harmonic.csv read a line at a time: a header of the kind's columns (of
// coordinates `c`; `not_header` refuses any other), then rows whose place
// `read_place(cells, axes, out)` appends to `out` (or refuses with the text
// it returns), each with its hits and probability.
template <typename Table, typename ReadPlace>
dla::expected<Table> parse_counts_table(std::string_view text, space::coordinate_type c,
                                        std::string_view not_header, ReadPlace read_place) {
  Table out;
  std::size_t line_number = 0, axes = 0, fields = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A final newline leaves the text empty and ends the loop, so it does not count as an extra
    // line; a last line without one is still read.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    const auto refuse = [&](std::string_view why) {
      std::string message = "line " + std::to_string(line_number) + ": ";
      message.append(why);
      return dla::unexpected(dla::error(message));
    };
    if (line_number == 1) {
      const auto kind = kind_of_table(line, c);
      if (!kind) return refuse(not_header);
      out.kind = *kind;
      axes = space::row(*kind).column_names().size();
      // The two extra fields are hits and probability: a plane table has 4 fields to a row, a
      // solid one 5.
      fields = axes + 2;
      continue;
    }
    const std::vector<std::string_view> cells = cells_of(line);
    if (cells.size() != fields) return refuse("expected " + std::to_string(fields) + " fields");
    // The place is appended before the hits and probability are checked. A later refusal drops the
    // whole table, so in a returned table place i always belongs to probability i.
    if (const char* bad = read_place(cells, axes, out)) return refuse(bad);
    std::uint64_t hits = 0;
    double p = 0;
    // The negated comparisons also refuse NaN, which p < 0 || p > 1 would let through. The hits
    // are only checked to be a number; they are neither kept nor compared with p.
    if (!read_number(cells[fields - 2], hits) || !read_number(cells[fields - 1], p) || !(p >= 0) ||
        !(p <= 1)) {
      return refuse("hits or a probability that cannot be read");
    }
    out.probability.push_back(p);
  }
  // Only a text without any line is refused here: a header alone gives a table with a kind and no
  // rows.
  if (line_number == 0) return dla::unexpected(dla::error("an empty harmonic table"));
  return out;
}

}  // namespace

dla::expected<site_probabilities> parse_harmonic_csv(std::string_view text) {
  return parse_counts_table<site_probabilities>(
      text, space::coordinate_type::integer,
      "not the header of a harmonic table (x,y,hits,probability)",
      [](const std::vector<std::string_view>& cells, std::size_t axes,
         site_probabilities& out) -> const char* {
        space::site s;
        std::int32_t* at[3] = {&s.x, &s.y, &s.z};
        for (std::size_t k = 0; k < axes; ++k) {
          if (!read_number(cells[k], *at[k])) return "a coordinate that is not an integer";
        }
        out.sites.push_back(s);
        return nullptr;
      });
}

dla::expected<particle_probabilities> parse_particle_probabilities(std::string_view text) {
  return parse_counts_table<particle_probabilities>(
      text, space::coordinate_type::real,
      "not the header of an off-lattice harmonic table (x,y,hits,probability)",
      [](const std::vector<std::string_view>& cells, std::size_t axes,
         particle_probabilities& out) -> const char* {
        // Starting from zeros leaves z = 0 for a plane kind, whose rows have no third coordinate.
        std::array<double, 3> centre{};
        for (std::size_t k = 0; k < axes; ++k) {
          if (!read_number(cells[k], centre[k]) || !std::isfinite(centre[k])) {
            return "a coordinate that is not a finite number";
          }
        }
        out.centres.push_back(centre);
        return nullptr;
      });
}

dla::expected<spectrum_estimate> parse_spectrum_csv(std::string_view text) {
  spectrum_estimate out;
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    const auto refuse = [&](const std::string& why) {
      return dla::unexpected(dla::error("line " + std::to_string(line_number) + ": " + why));
    };
    if (line_number == 1) {
      if (line != kSpectrumHeader) return refuse("not the header of a spectrum table");
      continue;
    }
    if (line.empty()) return refuse("an empty line");
    std::array<double, 9> v{};
    std::string_view rest = line;
    for (std::size_t k = 0; k < v.size(); ++k) {
      const std::size_t comma = rest.find(',');
      const std::string_view cell = rest.substr(0, comma);
      // A comma must follow every cell but the ninth. With 8 fields the comma is missing at k = 7;
      // with 10 there is still one at k = 8; both are refused.
      if ((comma == std::string_view::npos) != (k + 1 == v.size())) {
        return refuse("expected 9 fields");
      }
      const auto [ptr, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v[k]);
      if (ec != std::errc() || ptr != cell.data() + cell.size() || cell.empty()) {
        std::string why = "'";
        why.append(cell);
        why.append("' is not a number");
        return refuse(why);
      }
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    // The file interleaves each value with its error, so after q the odd columns are values and
    // the even ones errors, the order render_spectrum_csv writes. Both rows carry the same q,
    // which lets row_at find the error by order.
    out.rows.push_back({v[0], v[1], v[3], v[5], v[7]});
    out.errors.push_back({v[0], v[2], v[4], v[6], v[8]});
  }
  if (line_number == 0) return dla::unexpected(dla::error("an empty spectrum table"));
  if (out.rows.empty()) return dla::unexpected(dla::error("a spectrum table without rows"));
  return out;
}

std::string render_json(const harmonic_result& result, const probe_counts& counts) {
  using text::json_number;
  std::string out = "{\"input\": " + text::json_string(result.input);
  out += ", \"probes\": " + std::string(text::render_u64(counts.probes).view());
  out += ", \"seed\": " + std::string(text::render_u64(result.seed).view());
  out += ", \"sites\": " + std::string(text::render_u64(counts.sites.size()).view());
  // The range is the first and last box side, so the grid must not be empty; sides 2, 4, 8, 16
  // give [2, 16].
  out += ", \"range\": [" + json_number(double(result.grid.sides.front())) + ", " +
         json_number(double(result.grid.sides.back())) + "]";
  out += ", \"box_dimension\": " + json_number(result.box_dimension);
  out += ", \"spectrum\": [";
  for (std::size_t j = 0; j < result.spectrum.rows.size(); ++j) {
    const spectrum_row& r = result.spectrum.rows[j];
    const spectrum_row& e = result.spectrum.errors[j];
    out += j == 0 ? "" : ", ";
    // "stderr" is the error of tau alone; the other quantities' errors carry their own name as a
    // prefix.
    out += "{\"q\": " + json_number(r.q) + ", \"tau\": " + json_number(r.tau) +
           ", \"dq\": " + json_number(r.dq) + ", \"stderr\": " + json_number(e.tau) +
           ", \"dq_stderr\": " + json_number(e.dq) + ", \"alpha\": " + json_number(r.alpha) +
           ", \"alpha_stderr\": " + json_number(e.alpha) + ", \"f\": " + json_number(r.f) +
           ", \"f_stderr\": " + json_number(e.f) + "}";
  }
  out += "], \"warnings\": [";
  for (std::size_t k = 0; k < result.warnings.size(); ++k) {
    out += (k == 0 ? "" : ", ") + text::json_string(result.warnings[k]);
  }
  return out + "]}\n";
}

std::string render_summary(const harmonic_result& result, const probe_counts& counts) {
  std::string out = result.input + ": " + std::to_string(counts.probes) + " probes (seed " +
                    std::to_string(result.seed) + ") on " + std::to_string(counts.sites.size()) +
                    (counts.centres.empty() ? " perimeter sites\n" : " particles\n");
  // The casts make the arguments match %lld on platforms where a 64-bit integer is a long.
  out += format("box sides    %lld to %lld\n", static_cast<long long>(result.grid.sides.front()),
                static_cast<long long>(result.grid.sides.back()));
  // Makarov's theorem and Halsey's law hold in the plane.
  const bool planar = !space::row(counts.kind).solid;
  if (const spectrum_row* d1 = row_at(result.spectrum, 1.0)) {
    // The error row is used without a null check, which relies on `errors` holding q = 1 whenever
    // `rows` does. If the spectrum has no such order, the whole line is left out; tau(3) below
    // works the same way.
    const spectrum_row* e = row_at(result.spectrum, 1.0, true);
    out += format("D_1          %.4f +- %.4f", d1->dq, e->dq);
    out += planar ? " (Makarov: 1)\n" : "\n";
  }
  if (const spectrum_row* t3 = row_at(result.spectrum, 3.0)) {
    const spectrum_row* e = row_at(result.spectrum, 3.0, true);
    out += format("tau(3)       %.4f +- %.4f", t3->tau, e->tau);
    out += planar ? " (Halsey: the aggregate's D)\n" : "\n";
  }
  out += format("aggregate D  %.4f (box counting on the same boxes)\n", result.box_dimension);
  for (const std::string& w : result.warnings) out += "warning: " + w + '\n';
  return out;
}

}  // namespace dla::harmonic
