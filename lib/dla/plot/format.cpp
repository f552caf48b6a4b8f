// Which picture format a file name asks for.
#include <algorithm>
#include <cctype>

#include "dla/plot/plot.hpp"

namespace dla::plot {

// Lowercases the last extension before comparing, so "fit.SVG" gives svg while "fit.png.tmp" is
// judged by ".tmp" and refused. A name without an extension is refused too, with the whole path in
// the message.
dla::expected<format> format_of(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return format::png;
  if (ext == ".svg") return format::svg;
  return dla::unexpected(dla::error("cannot tell the picture format of '" + path.string() +
                                    "': its name must end in .png or .svg"));
}

}  // namespace dla::plot
