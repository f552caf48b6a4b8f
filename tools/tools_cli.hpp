// The parsed command line of `tools`.
#pragma once

#include <filesystem>

#include "cli/cli.hpp"

namespace tools {

// Arguments of the box-count run.
struct BoxCountCli {
  OutputFormat format = OutputFormat::Positions;
  std::filesystem::path path;
  std::filesystem::path output;
};

}  // namespace tools
