// read_points: picks the reader for the input format and turns its error into the
// one-line failure report of the program.
#include "dla/io/read_points.hpp"

#include <utility>

#include "dla/io/history_json.hpp"
#include "dla/io/positions_csv.hpp"

namespace dla::io {
namespace {

std::variant<std::vector<lattice::square_point>, ReadFailure> read_positions(
    const std::filesystem::path& path) {
  auto result = read_positions_csv(path);
  if (auto* points = std::get_if<std::vector<lattice::square_point>>(&result)) {
    return std::move(*points);
  }
  const CsvReadError& error = std::get<CsvReadError>(result);
  // A record that fails is described by the reader alone: the description
  // names the kind of error and where it was found.
  return ReadFailure{error.open_failed ? "Failed to read positions csv: " + error.description
                                       : error.description};
}

std::variant<std::vector<lattice::square_point>, ReadFailure> read_history(
    const std::filesystem::path& path) {
  auto result = read_full_data_json(path);
  if (auto* points = std::get_if<std::vector<lattice::square_point>>(&result)) {
    return std::move(*points);
  }
  if (const auto* error = std::get_if<JsonOpenError>(&result)) {
    return ReadFailure{"Failed to open file: " + error->error.describe()};
  }
  return ReadFailure{"Failed to read json: " + std::get<JsonReadError>(result).describe()};
}

}  // namespace

std::variant<std::vector<lattice::square_point>, ReadFailure> read_points(
    const std::filesystem::path& path, input_format format) {
  switch (format) {
    case input_format::FullDataJson:
      return read_history(path);
    case input_format::Positions:
      break;
  }
  return read_positions(path);
}

}  // namespace dla::io
