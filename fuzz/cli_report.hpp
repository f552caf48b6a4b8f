// What every outcome of the command-line parser must look like, checked by the
// fuzz targets of `model` and `tools`: a help screen on standard output with
// status 0, or a report on standard error with status 2 that begins "error: "
// and ends with the hint to ask for help (or, for a command that needs a
// subcommand and got no words at all, its help screen there).
#pragma once

#include <string>
#include <string_view>

#include "dla/cmdline/parser.hpp"
#include "fuzz_check.hpp"

namespace fuzzcheck {

inline void check_exit(const dla::cmdline::Exit& exit, bool bare_help_allowed) {
  const std::string& text = exit.text;
  require(ends_with(text, "\n"), "parser text ends with a line feed", text);
  if (exit.status == 0) {
    require(exit.stream == dla::cmdline::Stream::Stdout, "help goes to standard output", text);
    // A help screen begins with its usage line; only the help of the help
    // subcommand puts that subcommand's description first.
    require(starts_with(text, "Usage: ") || text.find("\n\nUsage: ") != std::string::npos,
            "help holds the usage line", text);
    return;
  }
  require(exit.status == 2, "parser exits with status 0 or 2", std::to_string(exit.status));
  require(exit.stream == dla::cmdline::Stream::Stderr, "reports go to standard error", text);
  if (bare_help_allowed && starts_with(text, "Usage: ")) return;
  require(starts_with(text, "error: "), "a report begins with \"error: \"", text);
  require(ends_with(text, "For more information, try '--help'.\n"),
          "a report ends with the help hint", text);
}

// Printed forms of parsed values escape what is not printable, so they hold no
// control byte but the line feeds of their layout, and are valid UTF-8.
inline void check_printed(std::string_view text) {
  require(valid_utf8(text), "printed form is valid UTF-8", std::string(text));
  for (const char c : text)
    require(static_cast<unsigned char>(c) >= 0x20 || c == '\n',
            "no raw control byte in the printed form", std::string(text));
}

}  // namespace fuzzcheck
