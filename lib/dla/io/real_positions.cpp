// The off-lattice positions reader (see real_positions.hpp).
#include "dla/io/real_positions.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "dla/file/input_file.hpp"
#include "dla/file/os_error.hpp"

namespace dla::io {
namespace {

dla::unexpected<dla::error> refuse(std::size_t line, const std::string& why) {
  return dla::unexpected(dla::error("line " + std::to_string(line) + ": " + why));
}

// Takes the first line off the front of `data` and returns it without its LF or CRLF. "x,y\r\n1,2"
// returns "x,y" and leaves "1,2"; a last line without LF is returned whole and leaves `data`
// empty, which ends the callers' loops. The result points into the caller's bytes.
std::string_view next_line(std::string_view& data) {
  const std::size_t end = data.find('\n');
  std::string_view line = data.substr(0, end);
  data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Judges the spelling, not the value: "3.0" and "2e3" count as real, "3" does not.
bool written_as_real(std::string_view field) {
  return field.find_first_of(".eE") != std::string_view::npos || field == "inf" || field == "nan";
}

}  // namespace

bool looks_like_real_positions(std::string_view data) {
  const std::string_view header = next_line(data);
  if (!space::kind_of_header(header, space::coordinate_type::real)) return false;
  while (!data.empty()) {
    const std::string_view line = next_line(data);
    if (line.empty()) continue;
    // Only the first field of the first non-blank record decides, so the rest of the data is not
    // scanned.
    return written_as_real(line.substr(0, line.find(',')));
  }
  return false;
}

dla::expected<real_positions> parse_real_positions(std::string_view data) {
  if (data.empty()) return dla::unexpected(dla::error("the file is empty"));
  const std::string_view header = next_line(data);
  real_positions out;
  // The real kinds are tried first because a lattice file may carry the same "x,y" header; that
  // one passes here and is caught by `any_real` at the end. The integer lookup serves headers such
  // as "r0,r1,r2".
  if (const auto kind = space::kind_of_header(header, space::coordinate_type::real)) {
    out.kind = *kind;
  } else if (const auto lattice = space::kind_of_header(header, space::coordinate_type::integer)) {
    return dla::unexpected(dla::error("a " + std::string(space::row(*lattice).name) +
                                      "-lattice positions file, not an off-lattice one"));
  } else {
    return refuse(1, "the header is not \"x,y\" or \"x,y,z\"");
  }
  const int dim = space::row(out.kind).dim;
  bool any_real = false;
  std::size_t number = 1;
  while (!data.empty()) {
    const std::string_view line = next_line(data);
    // Counted before blank lines are skipped, so reported numbers match the file.
    ++number;
    if (line.empty()) continue;
    std::array<double, 3> p{0.0, 0.0, 0.0};
    std::string_view rest = line;
    for (int k = 0; k < dim; ++k) {
      const std::size_t comma = rest.find(',');
      const bool last = k + 1 == dim;
      // A comma must be absent exactly at the last field. With two dimensions "0.0" fails at k = 0
      // for lack of one, and "0.0,1.0,2.0" fails at k = 1 for having one.
      if (last != (comma == std::string_view::npos)) {
        return refuse(number, "expected " + std::to_string(dim) + " fields");
      }
      const std::string_view field = rest.substr(0, comma);
      double v = 0;
      const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
      // The whole field must be consumed, and from_chars skips no leading space, so " 1.0" is
      // refused. A value out of range, such as 1e999, sets `ec` and is refused here too.
      if (ec != std::errc() || end != field.data() + field.size() || field.empty()) {
        std::string why = "\"";
        why.append(field.data(), field.size());
        why += "\" is not a number";
        return refuse(number, why);
      }
      // from_chars accepts "inf" and "nan", so they need their own refusal.
      if (!std::isfinite(v)) return refuse(number, "a coordinate is not finite");
      // One real spelling anywhere is enough for the file: "3,4,5.0" is accepted.
      any_real = any_real || written_as_real(field);
      p[static_cast<std::size_t>(k)] = v;
      rest.remove_prefix(last ? rest.size() : comma + 1);
    }
    out.points.push_back(p);
  }
  // Checked before `any_real`, which is also false when there are no records; a bare header would
  // otherwise be called a lattice file.
  if (out.points.empty()) return dla::unexpected(dla::error("no particles"));
  if (!any_real) {
    return dla::unexpected(
        dla::error("a lattice positions file (integer coordinates), not an off-lattice one; write "
                   "coordinates as reals (3.0, not 3)"));
  }
  return out;
}

dla::expected<real_positions> read_real_positions(const std::filesystem::path& path) {
  // The whole file, or the OS error of its open or of a read that failed
  // (a folder's first, or one midway: what came before it may parse as
  // fewer particles).
  const auto text = dla::file::read_start(path);
  if (!text) {
    const int code = text.error().os_code;
    return dla::unexpected(
        dla::error(path.string() + ": " + dla::file::OsError{code}.text(), code));
  }
  auto parsed = parse_real_positions(*text);
  // A parse failure gains the path but carries no OS code, unlike the read failure above.
  if (!parsed) return dla::unexpected(dla::error(path.string() + ": " + parsed.error().message));
  return parsed;
}

}  // namespace dla::io
