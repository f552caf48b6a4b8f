// The declarative description of a command line: a command with its
// arguments, and optionally subcommands. The parser (parser.hpp) reads process
// arguments against it; the help screens and usage lines are generated from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dla/error/expected.hpp"

namespace dla::cmdline {

// How the text of a value is read and stored.
enum class ValueType {
  Text,   // any non-empty text, kept as bytes (paths)
  OneOf,  // one of `possible_values`, exact and case-sensitive
  U32,    // decimal, read as a signed 64-bit number then checked to 0..=4294967295
  U64,    // decimal, optional "+"
  F32,    // decimal floating point, "inf", "infinity", "nan"
  F64,    // the same grammar as F32, read as a double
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
  // A flag takes no value: it is present or not (stored as a bool, false when
  // not given).
  bool flag = false;
  // A repeated option may be given any number of times; its values are kept
  // in command-line order (Matches::lists) instead of being refused.
  bool repeated = false;
  // An option that must be given (positionals always must).
  bool required = false;
  // The option's value may itself start with '-' (an option of another
  // program passed through): the word after the option is its value whatever
  // it looks like.
  bool allow_hyphen_values = false;
  // One line shown beside the argument in help screens; nothing when empty.
  std::string about{};
  // A further check of a Text value (a range "LO:HI", a list): its error's
  // message is reported as the reason after "invalid value '<text>' for ...",
  // a command-line error like any other.
  std::function<dla::expected<void>(std::string_view)> check{};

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
  // One line shown beside the subcommand in its parent's help and above its
  // own help screen; nothing when empty.
  std::string about{};
  // When not empty, "--version" and "-V" at this level print
  // "<name> <version>" on standard output with status 0.
  std::string version{};
  // With subcommands: the command may also run on its own options, without a
  // subcommand word. Its required options are then required only when no
  // subcommand is given, and its own options cannot be combined with a
  // subcommand. Such a command takes no positionals of its own.
  bool subcommand_optional = false;
  // A mistyped option or subcommand word gets the tip "did you mean `X`?"
  // naming the nearest one, here and at every level below.
  bool suggest_similar = false;
};

}  // namespace dla::cmdline
