// The entry of `dla`: parses the command line, runs the chosen subcommand and
// turns its outcome into the exit status. Command-line errors were reported
// by the parser (status 2); a run that fails prints one line
// "error: <what>" on standard error and exits with 1.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <variant>

#include "dla/cmdline/parser.hpp"
#include "dla/command_line.hpp"
#include "dla/context.hpp"

int main(int argc, char** argv) {
  // A write past a file-size limit fails with EFBIG and is reported like any
  // other failed write, instead of ending the process by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  auto parsed = dla::app::parse_command_line(dla::cmdline::args_of(argc, argv));
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) {
    const int status = dla::cmdline::finish(*exit);
    // Help or a version that did not reach its reader is not a success.
    if (exit->stream == dla::cmdline::Stream::Stdout && std::ferror(stdout)) {
      std::fprintf(stderr, "error: cannot write standard output\n");
      return 1;
    }
    return status;
  }

  const dla::app::context io{std::cout, std::cerr};
  const dla::app::status ran = std::visit([&](const auto& command) { return command.run(io); },
                                          std::get<dla::app::subcommands::parsed>(parsed));
  std::cout.flush();
  if (!ran) {
    std::cerr << "error: " << ran.error().message << '\n';
    return 1;
  }
  if (!std::cout) {
    // The results did not reach their reader: not a success.
    std::cerr << "error: cannot write standard output\n";
    return 1;
  }
  return ran.value();
}
