// `dla plot PATH OUT [--method M]... [--range LO:HI]`: the figure of the
// dimension fits of a stored aggregate, PNG or SVG by OUT's extension; given
// the spectrum.csv of `dla harmonic`, the figure of that spectrum.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "dla/analysis/types.hpp"
#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"

namespace dla::app {

struct Plot {
  static constexpr std::string_view name = "plot";
  static dla::cmdline::Command command();
  static Plot from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  std::filesystem::path path;
  std::filesystem::path out;
  std::vector<analysis::method> methods;  // empty: all that apply
  std::optional<analysis::scale_range> range;
};

}  // namespace dla::app
