// The command-line parser shared by the programs. It never prints and
// never exits: it returns either the parsed values or the text to show (a help
// screen or an error report) with the stream and the exit status to use, and
// only the program's entry writes it out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "dla/cmdline/command.hpp"

namespace dla::cmdline {

// A parsed value: Text and OneOf as std::string, U32 as std::uint32_t, U64 as
// std::uint64_t, F32 as float, F64 as double, a flag as bool.
using Value = std::variant<std::string, std::uint32_t, std::uint64_t, float, double, bool>;

struct Matches {
  // Every argument that was given or has a default, by id; every flag.
  std::map<std::string, Value> values;
  // The values of each repeated option that was given, in command-line order.
  std::map<std::string, std::vector<Value>> lists;
  // The subcommand chosen, if the command has subcommands: its name and its
  // own matches (one entry).
  std::string subcommand_name;
  std::vector<Matches> subcommand;

  template <class T>
  const T& get(const std::string& id) const {
    return std::get<T>(values.at(id));
  }
  // Whether the flag `id` was given.
  bool flag(const std::string& id) const { return get<bool>(id); }
  // Whether the (non-repeated) argument `id` has a value.
  bool has(const std::string& id) const { return values.count(id) != 0; }
  // The values of the repeated option `id` in order; empty when not given.
  template <class T>
  std::vector<T> get_all(const std::string& id) const {
    std::vector<T> out;
    const auto found = lists.find(id);
    if (found == lists.end()) return out;
    for (const Value& v : found->second) out.push_back(std::get<T>(v));
    return out;
  }
};

enum class Stream { Stdout, Stderr };

// The parser's last word when it does not return values.
struct Exit {
  std::string text;
  Stream stream = Stream::Stderr;
  int status = 2;
};

using Outcome = std::variant<Matches, Exit>;

// Parses `argv` (argv[0] first, may be missing) against `command`.
Outcome parse(const Command& command, const std::vector<std::string>& argv);

// The name usage lines show: the last component of argv[0] when there is one
// and it is valid UTF-8, `fallback` otherwise.
std::string invoked_name(const std::vector<std::string>& argv, const std::string& fallback);

// The process arguments as byte strings.
std::vector<std::string> args_of(int argc, char** argv);

// Writes the text to its stream and returns the status to exit with.
int finish(const Exit& exit);

}  // namespace dla::cmdline
