// The declarative description of a command line: a command with its
// arguments, and optionally subcommands. The parser (parser.hpp) reads process
// arguments against it; the help screens and usage lines are generated from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dla::cmdline {

// How the text of a value is read and stored.
enum class ValueType {
  Text,   // any non-empty text, kept as bytes (paths)
  OneOf,  // one of `possible_values`, exact and case-sensitive
  U32,    // decimal, read as a signed 64-bit number then checked to 0..=4294967295
  U64,    // decimal, optional "+"
  F32,    // decimal floating point, "inf", "infinity", "nan"
};

struct Arg {
  std::string id{};          // key of the value in the parse result
  std::string value_name{};  // "SEED", shown as "<SEED>"
  ValueType type = ValueType::Text;
  // Options have a short and/or a long form; an argument with neither is
  // positional, and positionals are required, in the order they are declared.
  char short_name = '\0';
  std::string long_name{};
  std::optional<std::string> default_value{};
  std::vector<std::string> possible_values{};  // for ValueType::OneOf, in listing order

  bool positional() const { return short_name == '\0' && long_name.empty(); }
};

struct Command {
  // The command's own name: shown for the top level only when the program's
  // invoked name cannot be used; a subcommand's word on the command line.
  std::string name{};
  std::vector<Arg> args{};
  // When not empty, one subcommand is required and a "help" subcommand is
  // added after these; a top level given no words at all shows its help on
  // standard error with status 2.
  std::vector<Command> subcommands{};
};

}  // namespace dla::cmdline
