// `dla image`: its arguments and its run.
#include "dla/image_command.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dla/file/input_file.hpp"
#include "dla/file/run_record.hpp"
#include "dla/harmonic/results.hpp"
#include "dla/image/ply.hpp"
#include "dla/image/png.hpp"
#include "dla/input.hpp"
#include "dla/io/real_positions.hpp"

namespace dla::app {

// Draws a stored aggregate as a PNG picture or a PLY point cloud, coloured on request by the
// growth probabilities of a harmonic table. Image::from turns the arguments into options, and
// Image::run checks the extension, then reads the positions as off-lattice or lattice ones; each
// branch ends in its own renderer. With a table, draw_growth or draw_growth_off_lattice takes
// over, first makes sure that the table fits the aggregate, and hands its picture to
// write_picture.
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
                  .about = "pixels on the long side"},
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
                  .possible_values = {"x", "y", "z"},
                  .about = "line of sight of a 3D aggregate [default: z]"},
              Arg{.id = "view",
                  .value_name = "AZ,EL",
                  .long_name = "view",
                  .about = "line of sight of a 3D aggregate from azimuth AZ and elevation EL, "
                           "in degrees",
                  .check = [](std::string_view text) -> dla::expected<void> {
                    // The same parser runs again in from(), so text that passes this check gives
                    // angles there too.
                    if (!angles_of(text)) {
                      return dla::unexpected(dla::error(
                          "expected two finite numbers of degrees, azimuth and elevation, as "
                          "AZ,EL"));
                    }
                    return {};
                  }},
              Arg{.id = "legend",
                  .long_name = "legend",
                  .flag = true,
                  .about = "draw a colour bar of the join order and a scale bar"},
              Arg{.id = "harmonic",
                  .value_name = "HARMONIC_CSV",
                  .long_name = "harmonic",
                  .about = "colour the perimeter (off the lattice: the particles) by the growth "
                           "probabilities of dla harmonic's harmonic.csv (PNG)"},
          },
      .about = "Draw an aggregate coloured by join order (PNG) or as a point cloud (PLY)",
  };
}

// Options with a default value are read without asking whether they were given; those without one
// are tested first.
Image Image::from(const dla::cmdline::Matches& m) {
  Image image;
  image.positions = m.get<std::string>("positions");
  image.out = m.get<std::string>("out");
  // Sizes beyond int32 are refused by the renderer as too large a picture.
  const std::uint32_t size = m.get<std::uint32_t>("size");
  // The size is parsed as an unsigned 32-bit number but kept as a signed one. Without the cap
  // 3000000000 would turn negative; it becomes 2147483647 instead.
  image.options.size = size > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(size);
  image.options.back = m.get<std::string>("background") == "white" ? image::background::white
                                                                   : image::background::black;
  // The axis has no default in the parser, so that an explicit choice can be told from none. run()
  // needs this to refuse --axis beside --view, or for a planar aggregate.
  if (m.has("axis")) {
    const std::string& axis = m.get<std::string>("axis");
    image.options.view = axis == "x"   ? image::axis::x
                         : axis == "y" ? image::axis::y
                                       : image::axis::z;
    image.axis_given = true;
  }
  if (m.has("view")) image.options.angles = angles_of(m.get<std::string>("view"));
  image.options.legend = m.flag("legend");
  if (m.has("harmonic")) image.harmonic = std::filesystem::path(m.get<std::string>("harmonic"));
  return image;
}

// Splits at the first comma and parses both halves in full. "30,-15" gives azimuth 30 and
// elevation -15. "30,45,60" is refused because the second half, "45,60", is not used up by the
// number.
std::optional<image::view_angles> angles_of(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view part) -> std::optional<double> {
    double value = 0;
    const char* end = part.data() + part.size();
    auto [at, ec] = std::from_chars(part.data(), end, value);
    // from_chars stops at the first character that does not fit, so the end is compared to refuse
    // "45deg". It also accepts "inf" and "nan", which the last test turns away.
    if (ec != std::errc() || at != end || part.empty() || !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  };
  const auto azimuth = number(text.substr(0, comma)), elevation = number(text.substr(comma + 1));
  if (!azimuth || !elevation) return std::nullopt;
  return image::view_angles{*azimuth, *elevation};
}

// Refusals go from cheap to costly: conflicting options, the output name, then the files. The line
// of sight can be judged only after reading, when the dimension is known.
status Image::run(const context& io) const {
  if (axis_given && options.angles) {
    return usage_error(io, "--axis and --view both choose the line of sight; give one of them");
  }
  // The kind of picture comes first: a wrong name is refused before any
  // reading or drawing.
  std::string extension = out.extension().string();
  // Lower case makes "A.PNG" count as ".png"; only this copy changes, not the output path. The
  // parameter is an unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".png" && extension != ".ply") {
    return dla::unexpected(dla::error(out.string() +
                                      ": unknown picture type; the name must end in .png "
                                      "(a picture) or .ply (a point cloud)"));
  }
  // A table with a .ply name is refused here, so both growth functions can count on writing a PNG.
  if (harmonic && extension != ".png") {
    return dla::unexpected(
        dla::error(out.string() + ": the growth probabilities are drawn as a .png picture"));
  }
  // An off-lattice run's positions: disks (balls) of diameter 1 to scale,
  // averaged down where smaller than a pixel.
  if (is_off_lattice_file(positions)) {
    // The check against the run's record comes before the reading, so a file that fails it is
    // never drawn.
    if (auto recorded = dla::file::check_recorded(positions); !recorded) {
      return dla::unexpected(std::move(recorded).error());
    }
    auto real = io::read_real_positions(positions);
    if (!real) return dla::unexpected(std::move(real).error());
    // A planar aggregate has only one view. The message names the option that was used; both at
    // once were refused at the top.
    if (!space::row(real->kind).solid && (axis_given || options.angles)) {
      return usage_error(io, std::string(axis_given ? "--axis" : "--view") +
                                 " chooses a line of sight in space, but " + positions.string() +
                                 " is a planar aggregate");
    }
    // Taken before the .ply branch and the plain picture, as a table replaces the colouring by
    // join order.
    if (harmonic) return draw_growth_off_lattice(*real);
    if (extension == ".ply") {
      if (auto written = image::write_ply(out, real->points); !written) {
        return dla::unexpected(std::move(written).error());
      }
      return 0;
    }
    auto picture = image::render_spheres(real->points, 1.0, options);
    if (!picture) {
      return dla::unexpected(dla::error(positions.string() + ": " + picture.error().message));
    }
    if (auto written = image::write_png(out, picture.value()); !written) {
      return dla::unexpected(std::move(written).error());
    }
    return 0;
  }
  auto particles = read_particles(positions);
  if (!particles) return dla::unexpected(std::move(particles).error());
  const analysis::aggregate& a = particles.value();
  // The same rule as for off-lattice positions, asked here of the lattice's kind.
  if (!space::row(a.kind).solid && (axis_given || options.angles)) {
    return usage_error(io, std::string(axis_given ? "--axis" : "--view") +
                               " chooses a line of "
                               "sight in space, but " +
                               positions.string() + " is a planar aggregate");
  }
  if (harmonic) return draw_growth(a);
  if (extension == ".ply") {
    if (auto written = image::write_ply(out, a.points, a.kind); !written) {
      return dla::unexpected(std::move(written).error());
    }
    return 0;
  }
  auto picture = image::render(a.points, a.kind, options);
  if (!picture) {
    return dla::unexpected(dla::error(positions.string() + ": " + picture.error().message));
  }
  if (auto written = image::write_png(out, picture.value()); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

namespace {

// "the square lattice": the lattice of `kind`.
std::string lattice_name(space::kind kind) {
  return "the " + std::string(space::row(kind).space_name);
}

}  // namespace

// Called only when --harmonic was given, since it dereferences that path. A picture that could not
// be drawn is reported under the table's name, a failed write with the writer's own error.
status Image::write_picture(const dla::expected<image::raster>& picture) const {
  if (!picture) {
    return dla::unexpected(dla::error(harmonic->string() + ": " + picture.error().message));
  }
  if (auto written = image::write_png(out, picture.value()); !written) {
    return dla::unexpected(std::move(written).error());
  }
  return 0;
}

// Draws a lattice aggregate with the table's sites coloured by probability. The table has to pass
// two tests before anything is drawn: the same lattice, and no listed site that holds a particle.
status Image::draw_growth(const analysis::aggregate& a) const {
  const auto refuse = [&](const std::string& why) {
    return dla::unexpected(dla::error(harmonic->string() + ": " + why));
  };
  auto text = dla::file::read_start(*harmonic);
  if (!text) return refuse(text.error().message);
  auto table = harmonic::parse_harmonic_csv(*text);
  if (!table) return refuse(table.error().message);
  const space::kind_row& row = space::row(a.kind);
  if (table->kind != a.kind) {
    return refuse("a table of " + lattice_name(table->kind) + ", but " + positions.string() +
                  " lies on " + lattice_name(a.kind));
  }
  // A table of another aggregate would put probabilities on particles.
  const auto key = [](const space::site& s) { return std::array<std::int32_t, 3>{s.x, s.y, s.z}; };
  std::set<std::array<std::int32_t, 3>> occupied;
  for (const space::site& p : a.points) occupied.insert(key(p));
  for (const space::site& s : table->sites) {
    // Growth sites are free places beside the aggregate, so one that is occupied shows that the
    // table belongs to another aggregate.
    if (occupied.count(key(s))) {
      const std::int32_t coordinates[3] = {s.x, s.y, s.z};
      std::string at;
      // Only as many coordinates as the kind has columns are shown, so a planar site reads "3,-1"
      // with no third number.
      for (std::size_t k = 0; k < row.column_names().size(); ++k) {
        if (k > 0) at += ',';
        at += std::to_string(coordinates[k]);
      }
      return refuse("not the harmonic table of " + positions.string() +
                    ": it lists the particle at " + at);
    }
  }
  if (!row.solid) {
    return write_picture(image::render_growth(a.points, table->sites, table->probability, options));
  }
  // In space the particles are grey spheres and the sites that were hit
  // spheres in their colour; the sites never hit are left out, as they are
  // left background in the plane.
  std::vector<std::array<double, 3>> centres;
  // Runs parallel to centres: each push to one is matched by a push to the other, so that index i
  // means the same sphere in both.
  std::vector<double> probability;
  for (const space::site& p : a.points) {
    centres.push_back({double(p.x), double(p.y), double(p.z)});
    // Zero marks a particle, which is drawn grey.
    probability.push_back(0.0);
  }
  for (std::size_t i = 0; i < table->sites.size(); ++i) {
    // A site with no hits would carry the same zero as a particle and be drawn as one, so it is
    // skipped.
    if (table->probability[i] <= 0) continue;
    const space::site& s = table->sites[i];
    centres.push_back({double(s.x), double(s.y), double(s.z)});
    probability.push_back(table->probability[i]);
  }
  return write_picture(image::render_growth_spheres(centres, 1.0, probability, options));
}

// Here the probabilities belong to the particles themselves, so no spheres are added: the table's
// column is used as it stands, once its rows are shown to match the particles one by one.
status Image::draw_growth_off_lattice(const io::real_positions& particles) const {
  const auto refuse = [&](const std::string& why) {
    return dla::unexpected(dla::error(harmonic->string() + ": " + why));
  };
  auto text = dla::file::read_start(*harmonic);
  if (!text) return refuse(text.error().message);
  auto table = harmonic::parse_particle_probabilities(*text);
  if (!table) return refuse(table.error().message);
  // Off the lattice the table has a row per particle, in the file's order
  // and with its centre to the bit.
  if (table->centres.size() != particles.points.size()) {
    return refuse("not the harmonic table of " + positions.string() + ": " +
                  std::to_string(table->centres.size()) + " rows for " +
                  std::to_string(particles.points.size()) + " particles");
  }
  for (std::size_t i = 0; i < table->centres.size(); ++i) {
    // The comparison is exact, without a tolerance. It also catches a table with the right
    // particles in another order, whose colours would land on the wrong spheres.
    if (table->centres[i] != particles.points[i]) {
      return refuse("not the harmonic table of " + positions.string() + ": row " +
                    std::to_string(i + 2) + " is not the centre of particle " +
                    std::to_string(i + 1));
    }
  }
  return write_picture(
      image::render_growth_spheres(particles.points, 1.0, table->probability, options));
}

}  // namespace dla::app
