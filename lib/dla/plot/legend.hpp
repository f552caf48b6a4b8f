// Legends drawn key by key outside the plot area, so they never cover data.
// PLplot's pllegend sizes its columns from its own glyph widths, narrower than
// the DejaVu text cairo sets, and its rows then overlap; these legends space
// their entries by an estimate of the printed width instead.
#pragma once

#include <span>
#include <string>

namespace dla::plot::detail {

// What stands beside a legend entry's text: the measurement marker, a line,
// a filled box, or a line through a marker.
enum class key { marker, line, box, marker_on_line };

struct legend_entry {
  key what = key::marker;
  int colour = 1;  // colour-map-0 index
  double line_width = 1;
  std::string text;      // as printed; PLplot's escape character is handled here
  std::string marker{};  // the key's marker glyph; the measurement marker when empty
};

// Printed width in mm of `text` at the current character height times `scale`.
double text_width(const std::string& text, double scale);

// Width in mm of a legend column of `entries` at text scale `scale`.
double legend_column_width(std::span<const legend_entry> entries, double scale);

// One row with its middle at height `middle`, centred on `centre` but kept
// between `low` and `high` (mm on the subpage; from `low` if wider).
void legend_row(std::span<const legend_entry> entries, double centre, double low, double high,
                double middle, double scale);

// One entry a line, downwards from `top`, starting at `left` (mm).
void legend_column(std::span<const legend_entry> entries, double left, double top, double scale);

}  // namespace dla::plot::detail
