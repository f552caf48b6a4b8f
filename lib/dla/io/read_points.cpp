// read_points: opens the file, picks the reader for the input format and
// words its error as the program's failure report.
#include "dla/io/read_points.hpp"

#include <string>
#include <utility>

#include "dla/file/input_file.hpp"
#include "dla/io/history_json.hpp"
#include "dla/io/positions_csv.hpp"

namespace dla::io {
namespace {

// The error with `prefix` before its message.
error prefixed(const char* prefix, const error& cause) {
  return error(prefix + cause.message, cause.os_code);
}

}  // namespace

expected<std::vector<lattice::square_point>> read_points(const std::filesystem::path& path,
                                                         input_format format) {
  const bool history = format == input_format::FullDataJson;
  auto file = file::input_file::open(path);
  if (!file) {
    return unexpected(prefixed(history ? "Failed to open file: " : "Failed to read positions csv: ",
                               file.error()));
  }
  if (!history) {
    // A record that fails is described by the reader alone: the description
    // names the kind of error and where it was found.
    return read_positions_csv(*file);
  }
  auto points = read_full_data_json(*file);
  if (!points) return unexpected(prefixed("Failed to read json: ", points.error()));
  return points;
}

}  // namespace dla::io
