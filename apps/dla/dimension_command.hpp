// `dla dimension PATH [--json] [--method M]... [--range LO:HI]`: the fractal
// dimension of a stored aggregate by every method that applies to it.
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

struct Dimension {
  static constexpr std::string_view name = "dimension";
  static dla::cmdline::Command command();
  static Dimension from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  std::filesystem::path path;
  bool json = false;
  std::vector<analysis::method> methods;  // empty: all that apply
  std::optional<analysis::scale_range> range;
};

}  // namespace dla::app
