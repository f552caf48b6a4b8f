// `read`: picks the reader for the input format and turns its error into the
// one-line failure report of the program.
#include "mod.hpp"

#include <utility>

#include "csv_reader.hpp"
#include "json_reader.hpp"

namespace tools {
namespace {

std::variant<std::vector<Grid2D>, ReadFailure> read_positions(const std::filesystem::path& path) {
  auto result = read_positions_csv(path);
  if (auto* points = std::get_if<std::vector<Grid2D>>(&result)) {
    return std::move(*points);
  }
  const CsvReadError& error = std::get<CsvReadError>(result);
  // A record that fails is described by the reader alone: the description
  // names the kind of error and where it was found.
  return ReadFailure{error.open_failed ? "Failed to read positions csv: " + error.description
                                       : error.description};
}

std::variant<std::vector<Grid2D>, ReadFailure> read_history(const std::filesystem::path& path) {
  auto result = read_full_data_json(path);
  if (auto* points = std::get_if<std::vector<Grid2D>>(&result)) {
    return std::move(*points);
  }
  if (const auto* error = std::get_if<JsonOpenError>(&result)) {
    return ReadFailure{"Failed to open file: " + error->error.describe()};
  }
  return ReadFailure{"Failed to read json: " + std::get<JsonReadError>(result).describe()};
}

}  // namespace

std::variant<std::vector<Grid2D>, ReadFailure> read(const std::filesystem::path& path,
                                                    OutputFormat format) {
  switch (format) {
    case OutputFormat::FullDataJson:
      return read_history(path);
    case OutputFormat::Positions:
      break;
  }
  return read_positions(path);
}

}  // namespace tools
