// The box-count run: read, echo the point count, create the table's file,
// compute the table, write its rows, flush.
#include "tools/box_count.hpp"

#include <ostream>
#include <variant>
#include <vector>

#include "dla/analysis/box_count_table.hpp"
#include "dla/io/csv_record_writer.hpp"
#include "dla/io/read_points.hpp"

namespace tools {

std::optional<std::string> box_count(const BoxCountCli& cli, std::ostream& diagnostics) {
  auto points = dla::io::read_points(cli.path, cli.format);
  if (!points) return points.error().message;
  const std::vector<dla::lattice::square_point>& particles = *points;

  // The echo's location and expression are fixed texts of the output.
  diagnostics << "[src/tools/boxcount:122] particles.len() = " << particles.size() << '\n';
  diagnostics.flush();

  auto writer = dla::io::CsvRecordWriter::create(cli.output);
  if (!writer) return "Unable to create csv: " + writer.error().message;

  const auto table = dla::analysis::box_count_table(particles);
  if (!table) return table.error().message;
  for (const dla::analysis::FDRow& row : *table) {
    if (auto written = writer->write_record(TableRow{row}); !written) {
      return "Failed to write row: " + written.error().message;
    }
  }
  if (auto flushed = writer->flush(); !flushed) return flushed.error().message;
  return std::nullopt;
}

}  // namespace tools
