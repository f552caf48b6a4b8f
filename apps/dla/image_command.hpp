// `dla image POSITIONS OUT [--size PX] [--background black|white]
// [--axis x|y|z]`: a picture of an aggregate, PNG or PLY by OUT's extension.
#pragma once

#include <filesystem>
#include <string_view>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"
#include "dla/image/render.hpp"

namespace dla::app {

struct Image {
  static constexpr std::string_view name = "image";
  static dla::cmdline::Command command();
  static Image from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  std::filesystem::path positions;
  std::filesystem::path out;
  image::render_options options;
};

}  // namespace dla::app
