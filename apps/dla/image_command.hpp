// `dla image POSITIONS OUT [--size PX] [--background black|white]
// [--axis x|y|z | --view AZ,EL] [--legend] [--harmonic HARMONIC_CSV]`: a
// picture of an aggregate, PNG or PLY by OUT's extension; with --harmonic, a
// PNG of its perimeter (off the lattice, its particles) coloured by the
// growth probabilities `dla harmonic` measured, on either lattice and off it. A line of sight asked
// of a planar aggregate is a usage error (status 2), found once the file shows its dimension.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "dla/analysis/types.hpp"
#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"
#include "dla/image/render.hpp"
#include "dla/io/real_positions.hpp"

namespace dla::app {

struct Image {
  static constexpr std::string_view name = "image";
  static dla::cmdline::Command command();
  static Image from(const dla::cmdline::Matches& m);
  status run(const context& io) const;
  // The --harmonic picture of the lattice aggregate `a`, and of off-lattice
  // particles.
  status draw_growth(const analysis::aggregate& a) const;
  status draw_growth_off_lattice(const io::real_positions& particles) const;
  // `picture` written to `out`; a drawing error names the table.
  status write_picture(const dla::expected<image::raster>& picture) const;

  std::filesystem::path positions;
  std::filesystem::path out;
  image::render_options options;
  std::optional<std::filesystem::path> harmonic;
  bool axis_given = false;
};

// "AZ,EL" as two finite numbers of degrees; nullopt otherwise.
std::optional<image::view_angles> angles_of(std::string_view text);

}  // namespace dla::app
