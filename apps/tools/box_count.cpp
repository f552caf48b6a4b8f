// The box-count run: read, echo the point count, create the table's file,
// compute the table, write its rows, flush.
#include "tools/box_count.hpp"

#include <ostream>
#include <variant>
#include <vector>

#include "dla/analysis/box_count_table.hpp"
#include "dla/io/box_count_row.hpp"
#include "dla/io/csv_record_writer.hpp"
#include "dla/io/read_points.hpp"

namespace tools {

dla::expected<void> box_count(const BoxCountCli& cli, std::ostream& diagnostics) {
  auto points = dla::io::read_points(cli.path, cli.format);
  if (!points) return dla::unexpected(points.error());
  const std::vector<dla::lattice::square_point>& particles = *points;

  // The echo's location and expression are fixed texts of the output.
  diagnostics << "[src/tools/boxcount:122] particles.len() = " << particles.size() << '\n';
  diagnostics.flush();

  auto writer = dla::io::CsvRecordWriter::create(cli.output);
  if (!writer) {
    return dla::unexpected(
        dla::error("Unable to create csv: " + writer.error().message, writer.error().os_code));
  }

  const auto table = dla::analysis::box_count_table(particles);
  if (!table) return dla::unexpected(table.error());
  for (const dla::analysis::box_count_row& row : *table) {
    if (auto written = writer->write_record(dla::io::box_count_row{row.w, row.n_occupied});
        !written) {
      return dla::unexpected(
          dla::error("Failed to write row: " + written.error().message, written.error().os_code));
    }
  }
  return writer->flush();
}

}  // namespace tools
