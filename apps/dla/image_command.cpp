// `dla image`: its arguments and its run.
#include "dla/image_command.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/input.hpp"

namespace dla::app {

// The first two arguments have no long_name and are taken by position, so their order in the list
// is their order on the command line.
dla::cmdline::Command Image::command() {
  using dla::cmdline::Arg;
  using dla::cmdline::ValueType;
  return dla::cmdline::Command{
      .name = std::string(name),
      .args =
          {
              Arg{.id = "positions", .value_name = "POSITIONS", .about = "positions file"},
              Arg{.id = "out", .value_name = "OUT", .about = "picture to write: .png or .ply"},
              Arg{.id = "size",
                  .value_name = "PX",
                  .type = ValueType::U32,
                  .long_name = "size",
                  .default_value = "1024",
                  .about = "pixels on the long side at most"},
              Arg{.id = "background",
                  .value_name = "COLOUR",
                  .type = ValueType::OneOf,
                  .long_name = "background",
                  .default_value = "black",
                  .possible_values = {"black", "white"}},
              Arg{.id = "axis",
                  .value_name = "AXIS",
                  .type = ValueType::OneOf,
                  .long_name = "axis",
                  .default_value = "z",
                  .possible_values = {"x", "y", "z"},
                  .about = "line of sight on the cubic lattice"},
          },
      .about = "Draw an aggregate coloured by join order (PNG) or as a point cloud (PLY)",
  };
}

Image Image::from(const dla::cmdline::Matches& m) {
  Image image;
  image.positions = m.get<std::string>("positions");
  image.out = m.get<std::string>("out");
  // Sizes beyond int32 are refused by the renderer as too large a picture.
  const std::uint32_t size = m.get<std::uint32_t>("size");
  // Clamped before the conversion to a signed type: 3,000,000,000 becomes 2,147,483,647, where a
  // plain cast would give -1,294,967,296 and hide from the renderer that the size was too large.
  image.options.size = size > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(size);
  image.options.back = m.get<std::string>("background") == "white" ? image::background::white
                                                                   : image::background::black;
  const std::string& axis = m.get<std::string>("axis");
  // The parser admits only x, y and z, so the last case needs no test of its own.
  image.options.view = axis == "x" ? image::axis::x : axis == "y" ? image::axis::y : image::axis::z;
  return image;
}

status Image::run(const context&) const {
  // The kind of picture comes first: a wrong name is refused before any
  // reading or drawing.
  std::string extension = out.extension().string();
  // Lower-cases the extension so that OUT.PNG works like out.png. The lambda takes unsigned char
  // because tolower is undefined for the negative values a plain char may hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".png" && extension != ".ply") {
    return dla::unexpected(dla::error(out.string() +
                                      ": unknown picture type; the name must end in .png "
                                      "(a picture) or .ply (a point cloud)"));
  }
  auto particles = read_particles(positions);
  if (!particles) return dla::unexpected(std::move(particles).error());
  // Only a reference into `particles`, which must therefore outlive the drawing and writing below.
  const analysis::aggregate& a = particles.value();
  // The point cloud takes the particles as they are and returns before the renderer, so --size,
  // --background and --axis have no effect on a .ply file.
  if (extension == ".ply") {
    if (auto written = image::write_ply(out, a.points, a.dim); !written) {
      return dla::unexpected(std::move(written).error());
    }
    return 0;
  }
  auto picture = image::render(a.points, a.dim, options);
  if (!picture) {
    // The renderer knows only points, so the input's path is added here; the errors of the two
    // writers are passed on as they come.
    return dla::unexpected(dla::error(positions.string() + ": " + picture.error().message));
  }
  if (auto written = image::write_png(out, picture.value()); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

}  // namespace dla::app
