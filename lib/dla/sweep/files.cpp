// Whole-file reads through dla::file's input_file and folder creation, so
// that errors carry errno.
#include "dla/sweep/files.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "dla/file/input_file.hpp"
#include "dla/file/os_error.hpp"

namespace dla::sweep {
namespace {

// Reads a file whole into a string and creates folders, turning each failure into an error that
// names the path. A missing file is an ordinary empty result, not an error, so callers can tell
// "not there yet" from "cannot be read". Failures of the system calls pass through one helper,
// which adds the system's text and keeps the code.
unexpected<error> os_fail(const std::string& what, const std::filesystem::path& path, int code) {
  return unexpected(error(what + " " + path.string() + ": " + file::OsError{code}.text(), code));
}

}  // namespace

expected<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path) {
  auto in = file::input_file::open(path);
  if (!in) {
    // Only ENOENT counts as absent; a refused permission, for instance, is still reported as an
    // error.
    if (in.error().os_code == ENOENT) return std::optional<std::string>();
    return os_fail("cannot open", path, in.error().os_code);
  }
  std::string bytes;
  auto read = in->feed([&](std::string_view piece) {
    bytes += piece;
    return true;
  });
  if (!read) return os_fail("cannot read", path, read.error().os_code);
  return std::optional<std::string>(std::move(bytes));
}

expected<void> make_folders(const std::filesystem::path& path) {
  std::error_code ec;
  // A link to nothing would be reported as a name that exists.
  if (std::filesystem::is_symlink(path, ec) && !std::filesystem::exists(path, ec)) {
    return unexpected(
        error("cannot create folder " + path.string() + ": it is a symbolic link to " +
              std::filesystem::read_symlink(path, ec).string() + ", which does not exist"));
  }
  std::filesystem::create_directories(path, ec);
  // A folder that already exists leaves ec clear, so repeating the call succeeds.
  if (ec) return os_fail("cannot create folder", path, ec.value());
  return {};
}

}  // namespace dla::sweep
