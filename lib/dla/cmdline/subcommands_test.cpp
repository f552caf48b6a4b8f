// subcommands<...>: the parse lands on the subcommand whose word was given,
// with its own values; words not declared are the parser's errors; the help
// lists the subcommands in declaration order.
#include "dla/cmdline/subcommands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace dla::cmdline {
namespace {

struct Start {
  static constexpr std::string_view name = "start";
  static Command command() {
    return Command{.name = std::string(name), .args = {Arg{.id = "what", .value_name = "WHAT"}}};
  }
  static Start from(const Matches& m) { return Start{m.get<std::string>("what")}; }
  std::string what;
};

struct Stop {
  static constexpr std::string_view name = "stop";
  static Command command() { return Command{.name = std::string(name)}; }
  static Stop from(const Matches&) { return Stop{}; }
};

using Both = subcommands<Start, Stop>;

// The name of the subcommand a parse chose, through one handler each.
std::string chosen(const std::vector<std::string>& argv) {
  auto parsed = Both::parse("prog", argv);
  if (auto* exit = std::get_if<Exit>(&parsed)) return "exit " + std::to_string(exit->status);
  return std::visit(handlers{[](const Start& s) { return "start " + s.what; },
                             [](const Stop&) { return std::string("stop"); }},
                    std::get<Both::parsed>(parsed));
}

TEST(Subcommands, ParseChoosesTheGivenWordWithItsValues) {
  EXPECT_EQ(chosen({"prog", "start", "engine"}), "start engine");
  EXPECT_EQ(chosen({"prog", "stop"}), "stop");
  EXPECT_EQ(chosen({"prog", "pause"}), "exit 2");
  EXPECT_EQ(chosen({"prog", "stop", "extra"}), "exit 2");
}

TEST(Subcommands, HelpListsThemInDeclarationOrder) {
  auto parsed = Both::parse("prog", {"prog", "--help"});
  ASSERT_TRUE(std::holds_alternative<Exit>(parsed));
  const std::string& help = std::get<Exit>(parsed).text;
  const auto start = help.find("  start");
  const auto stop = help.find("  stop");
  ASSERT_NE(start, std::string::npos) << help;
  ASSERT_NE(stop, std::string::npos) << help;
  EXPECT_LT(start, stop);
}

}  // namespace
}  // namespace dla::cmdline
