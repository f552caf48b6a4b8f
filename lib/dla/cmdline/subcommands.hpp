// A program's subcommands, declared once. Each subcommand is a type that
// carries its own word, its command description and the conversion of its
// parsed values into itself:
//
//   struct BoxCount {
//     static constexpr std::string_view name = "box-count";
//     static Command command();                  // arguments; .name is `name`
//     static BoxCount from(const Matches& m);    // the parsed values as a record
//     ...the record's fields
//   };
//
// subcommands<Render, BoxCount> builds the top-level description from them in
// order (the help lists them so) and parses an argument vector into a
// std::variant<Render, BoxCount>. The program runs the result with std::visit
// and one handler per subcommand, so a subcommand without a handler does not
// compile.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dla/cmdline/command.hpp"
#include "dla/cmdline/parser.hpp"

namespace dla::cmdline {

template <typename S>
concept Subcommand = requires(const Matches& m) {
  { S::name } -> std::convertible_to<std::string_view>;
  { S::command() } -> std::same_as<Command>;
  { S::from(m) } -> std::same_as<S>;
};

template <Subcommand... S>
struct subcommands {
  // The chosen subcommand with its values.
  using parsed = std::variant<S...>;

  // The top-level command `name` with every subcommand, in declaration order.
  static Command command(std::string name) {
    return Command{.name = std::move(name), .subcommands = {S::command()...}};
  }

  // The parsed subcommand, or the help screen or error report to show.
  static std::variant<parsed, Exit> parse(const std::string& name,
                                          const std::vector<std::string>& argv) {
    return parse(Command{.name = name}, argv);
  }

  // The same with a top level that carries more than its name (a version,
  // options of its own); its subcommands are these.
  static std::variant<parsed, Exit> parse(Command top_level, const std::vector<std::string>& argv) {
    top_level.subcommands = {S::command()...};
    Outcome outcome = cmdline::parse(top_level, argv);
    if (auto* exit = std::get_if<Exit>(&outcome)) return std::move(*exit);
    const Matches& top = std::get<Matches>(outcome);
    return chosen<S...>(top.subcommand_name, top.subcommand.at(0));
  }

 private:
  // The parser accepts only declared words, so one of them matches.
  template <typename First, typename... Rest>
  static parsed chosen(const std::string& word, const Matches& m) {
    if constexpr (sizeof...(Rest) == 0) {
      return First::from(m);
    } else {
      if (word == First::name) return First::from(m);
      return chosen<Rest...>(word, m);
    }
  }
};

// One handler per subcommand, for std::visit over the parsed variant:
//   std::visit(handlers{[](const Render&) {...}, [](const BoxCount& b) {...}}, parsed)
template <typename... F>
struct handlers : F... {
  using F::operator()...;
};
template <typename... F>
handlers(F...) -> handlers<F...>;

}  // namespace dla::cmdline
