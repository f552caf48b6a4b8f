// The top level of `dla`: its name and version around the subcommands list.
#include "dla/command_line.hpp"

#include "dla/version/version.hpp"

namespace dla::app {

std::variant<subcommands::parsed, dla::cmdline::Exit> parse_command_line(
    const std::vector<std::string>& argv) {
  return subcommands::parse(
      dla::cmdline::Command{.name = "dla",
                            .version = std::string(version::toolkit_version()),
                            .suggest_similar = true},
      argv);
}

}  // namespace dla::app
