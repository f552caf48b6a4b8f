// `dla view POSITIONS|RUN_DIR OUT.html`: the aggregate as a self-contained
// page to turn around and replay in a browser (dla::view).
#pragma once

#include <filesystem>
#include <string_view>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"
#include "dla/context.hpp"

namespace dla::app {

struct View {
  static constexpr std::string_view name = "view";
  static dla::cmdline::Command command();
  static View from(const dla::cmdline::Matches& m);
  status run(const context& io) const;

  std::filesystem::path input;  // a positions file or history, or a run's folder
  std::filesystem::path out;
};

}  // namespace dla::app
