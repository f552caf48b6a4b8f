// box_count_2d and the box-count run: read, echo the point count, create the
// table, count the 499 passes through one prepared BoxCounter, flush.
#include "tools/boxcount.hpp"

#include <iostream>
#include <variant>
#include <vector>

#include "csvrecord/csv_record_writer.hpp"
#include "tools/box_counter.hpp"
#include "tools/mod.hpp"

namespace tools::boxcount {

std::optional<FDRow> box_count_2d(std::span<const Grid2D> points, std::uint32_t n) {
  auto counter = BoxCounter::prepare(points, CountMethod::Automatic, 1);
  if (!counter) return std::nullopt;
  return counter->count(n);
}

std::optional<std::string> main(const BoxCountCli& cli, std::ostream& diagnostics) {
  auto points = read(cli.path, cli.format);
  if (auto* failure = std::get_if<ReadFailure>(&points)) return failure->report;
  const std::vector<Grid2D>& particles = std::get<std::vector<Grid2D>>(points);

  // The echo's location and expression are fixed texts of the output.
  diagnostics << "[src/tools/boxcount:122] particles.len() = " << particles.size() << '\n';
  diagnostics.flush();

  auto created = csvrecord::CsvRecordWriter::create(cli.output);
  if (auto* error = std::get_if<csvrecord::CsvError>(&created)) {
    return "Unable to create csv: " + error->describe();
  }
  auto& writer = std::get<csvrecord::CsvRecordWriter>(created);

  // Prepared once; each pass gives what box_count_2d gives for its n.
  auto counter = BoxCounter::prepare(particles, CountMethod::Automatic, kPasses);
  if (!counter) return std::string("Cannot determine bounding box");
  for (std::uint32_t n = 1; n <= kPasses; ++n) {
    const FDRow row = counter->count(n);
    if (row.n_occupied < particles.size()) {
      if (auto error = writer.write_record(row)) return "Failed to write row: " + error->describe();
    }
  }
  if (auto error = writer.flush()) return error->describe();
  return std::nullopt;
}

std::optional<std::string> main(const BoxCountCli& cli) {
  return main(cli, std::cerr);
}

}  // namespace tools::boxcount
