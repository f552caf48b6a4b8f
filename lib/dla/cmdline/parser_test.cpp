// Tests of the command-line parser on small sample commands: option
// spellings, defaults, "--", the order in which faults are reported, help,
// invoked names and subcommands.
#include "dla/cmdline/parser.hpp"

#include <gtest/gtest.h>

namespace dla::cmdline {
namespace {

// An option with a closed list of values and a default, "-m" or "--mode".
Arg mode_option() {
  return Arg{.id = "mode",
             .value_name = "MODE",
             .type = ValueType::OneOf,
             .short_name = 'm',
             .long_name = "mode",
             .default_value = "b",
             .possible_values = {"a", "b"}};
}

// A command with one option of each kind and two positionals.
Command sample() {
  return Command{
      .name = "sample",
      .args =
          {
              Arg{.id = "n",
                  .value_name = "N",
                  .type = ValueType::U32,
                  .short_name = 'n',
                  .long_name = "num",
                  .default_value = "2"},
              mode_option(),
              Arg{.id = "x", .value_name = "X", .type = ValueType::F32},
              Arg{.id = "path", .value_name = "PATH"},
          },
  };
}

std::vector<std::string> words(std::initializer_list<std::string> rest) {
  std::vector<std::string> v = {"/usr/bin/sample"};
  v.insert(v.end(), rest);
  return v;
}

Matches parsed(const Command& c, const std::vector<std::string>& argv) {
  Outcome o = parse(c, argv);
  if (auto* exit = std::get_if<Exit>(&o)) {
    ADD_FAILURE() << "refused: " << exit->text;
    return {};
  }
  return std::get<Matches>(o);
}

std::string first_line(const Command& c, const std::vector<std::string>& argv) {
  Outcome o = parse(c, argv);
  if (!std::holds_alternative<Exit>(o)) return "<parsed>";
  const Exit& e = std::get<Exit>(o);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.stream, Stream::Stderr);
  return e.text.substr(0, e.text.find('\n'));
}

TEST(Parser, OptionSpellingsAllGiveTheSameValue) {
  const std::vector<std::vector<std::string>> spellings = {
      words({"-n", "7", "1", "p"}),    words({"-n7", "1", "p"}),      words({"-n=7", "1", "p"}),
      words({"--num", "7", "1", "p"}), words({"--num=7", "1", "p"}),  words({"1", "-n", "7", "p"}),
      words({"1", "p", "--num=7"}),    words({"-n", "+7", "1", "p"}),
  };
  for (const auto& argv : spellings) {
    const Matches m = parsed(sample(), argv);
    EXPECT_EQ(m.get<std::uint32_t>("n"), 7u) << argv[1];
    EXPECT_EQ(m.get<float>("x"), 1.0f);
    EXPECT_EQ(m.get<std::string>("path"), "p");
  }
}

TEST(Parser, DefaultsFillOptionsNotGiven) {
  const Matches m = parsed(sample(), words({"0.5", "out"}));
  EXPECT_EQ(m.get<std::uint32_t>("n"), 2u);
  EXPECT_EQ(m.get<std::string>("mode"), "b");
}

TEST(Parser, DoubleDashEndsTheOptions) {
  const Matches m = parsed(sample(), words({"--", "-1.5", "-n"}));
  EXPECT_EQ(m.get<float>("x"), -1.5f);
  EXPECT_EQ(m.get<std::string>("path"), "-n");
  // A lone "-" is a value, not an option.
  EXPECT_EQ(parsed(sample(), words({"1", "-"})).get<std::string>("path"), "-");
}

TEST(Parser, ReportsTheFirstFaultInCommandLineOrder) {
  struct Case {
    std::vector<std::string> argv;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {words({"x", "p"}), "error: invalid value 'x' for '<X>': invalid float literal"},
      {words({"x", "p", "extra"}), "error: invalid value 'x' for '<X>': invalid float literal"},
      {words({"1", "p", "extra", "-n", "q"}), "error: unexpected argument 'extra' found"},
      {words({"1"}), "error: the following required arguments were not provided:"},
      {words({"-5", "p"}), "error: unexpected argument '-5' found"},
      {words({"-q", "p"}), "error: unexpected argument '-q' found"},
      {words({"--nu", "3"}), "error: unexpected argument '--nu' found"},
      {words({"--nu=3"}), "error: unexpected argument '--nu' found"},
      {words({"-n", "1", "-n", "2"}),
       "error: the argument '--num <N>' cannot be used multiple times"},
      {words({"-n", "1", "--num"}),
       "error: the argument '--num <N>' cannot be used multiple times"},
      {words({"1", "p", "-n"}), "error: a value is required for '--num <N>' but none was supplied"},
      {words({"-n", "-m", "a"}),
       "error: a value is required for '--num <N>' but none was supplied"},
      {words({"-n", "-z"}), "error: unexpected argument '-z' found"},
      {words({"-n", "-1"}), "error: unexpected argument '-1' found"},
      {words({"--num="}),
       "error: invalid value '' for '--num <N>': cannot parse integer from empty string"},
      {words({"-n", "5000000000"}),
       "error: invalid value '5000000000' for '--num <N>': 5000000000 is not in 0..=4294967295"},
      {words({"1", ""}), "error: a value is required for '<PATH>' but none was supplied"},
      {words({"-m", "c"}), "error: invalid value 'c' for '--mode <MODE>'"},
      {words({"-m", ""}), "error: a value is required for '--mode <MODE>' but none was supplied"},
      {words({"\xFF", "p"}), "error: invalid UTF-8 was detected in one or more arguments"},
      {words({"1", "p", "\xFF"}), "error: unexpected argument '\xEF\xBF\xBD' found"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_line(sample(), c.argv), c.first_line) << c.argv[1];
}

TEST(Parser, HelpWinsOnlyWhenNoEarlierWordFailed) {
  for (const auto& argv : {words({"-h"}), words({"1", "--help"}), words({"-n", "3", "-h", "bad"}),
                           words({"-h", "x"})}) {
    Outcome o = parse(sample(), argv);
    ASSERT_TRUE(std::holds_alternative<Exit>(o));
    EXPECT_EQ(std::get<Exit>(o).stream, Stream::Stdout);
    EXPECT_EQ(std::get<Exit>(o).status, 0);
  }
  EXPECT_EQ(first_line(sample(), words({"x", "-h"})),
            "error: invalid value 'x' for '<X>': invalid float literal");
}

TEST(Parser, UsageShowsTheInvokedName) {
  struct Case {
    std::vector<std::string> argv;
    std::string usage;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/sample"}, "Usage: sample [OPTIONS] <X> <PATH>"},
      {{"./other-name"}, "Usage: other-name [OPTIONS] <X> <PATH>"},
      {{"dir/tool/"}, "Usage: tool [OPTIONS] <X> <PATH>"},
      {{"a/b/."}, "Usage: b [OPTIONS] <X> <PATH>"},
      {{"a/.."}, "Usage: sample [OPTIONS] <X> <PATH>"},
      {{""}, "Usage: sample [OPTIONS] <X> <PATH>"},
      {{"/"}, "Usage: sample [OPTIONS] <X> <PATH>"},
      {{"bad\xFFname"}, "Usage: sample [OPTIONS] <X> <PATH>"},
      {{}, "Usage: sample [OPTIONS] <X> <PATH>"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.argv;
    if (argv.empty()) {
      // No argv[0] at all: there are no words either.
      const Outcome o = parse(sample(), argv);
      ASSERT_TRUE(std::holds_alternative<Exit>(o));
      EXPECT_NE(std::get<Exit>(o).text.find(c.usage), std::string::npos);
      continue;
    }
    argv.push_back("-h");
    const Outcome o = parse(sample(), argv);
    ASSERT_TRUE(std::holds_alternative<Exit>(o));
    const std::string& text = std::get<Exit>(o).text;
    EXPECT_EQ(text.substr(0, text.find('\n')), c.usage) << c.argv[0];
  }
}

Command with_subcommands() {
  return Command{
      .name = "top",
      .subcommands =
          {
              Command{.name = "run"},
              Command{.name = "count",
                      .args = {mode_option(), Arg{.id = "in", .value_name = "IN"}}},
          },
  };
}

TEST(Parser, SubcommandsCarryTheirOwnMatches) {
  const Matches m = parsed(with_subcommands(), {"top", "count", "-ma", "file"});
  EXPECT_EQ(m.subcommand_name, "count");
  ASSERT_EQ(m.subcommand.size(), 1u);
  EXPECT_EQ(m.subcommand[0].get<std::string>("mode"), "a");
  EXPECT_EQ(m.subcommand[0].get<std::string>("in"), "file");
  EXPECT_EQ(parsed(with_subcommands(), {"top", "run"}).subcommand_name, "run");
}

TEST(Parser, HelpSubcommandNamesTheLevel) {
  const auto text_of = [](const std::vector<std::string>& argv) {
    const Outcome o = parse(with_subcommands(), argv);
    return std::get<Exit>(o).text;
  };
  EXPECT_EQ(text_of({"top", "help", "count"}), text_of({"top", "count", "--help"}));
  EXPECT_EQ(text_of({"top", "help"}), text_of({"top", "-h"}));
  EXPECT_EQ(text_of({"top", "help", "nope"}),
            "error: unrecognized subcommand 'nope'\n\nUsage: top <COMMAND>\n\nFor more "
            "information, try '--help'.\n");
  EXPECT_EQ(text_of({"top", "help", "help"}).substr(0, 57),
            "Print this message or the help of the given subcommand(s)");
}

TEST(Parser, MissingSubcommand) {
  const Outcome none = parse(with_subcommands(), {"top"});
  EXPECT_EQ(std::get<Exit>(none).stream, Stream::Stderr);
  EXPECT_EQ(std::get<Exit>(none).status, 2);
  EXPECT_EQ(std::get<Exit>(none).text,
            std::get<Exit>(parse(with_subcommands(), {"top", "-h"})).text);
  EXPECT_EQ(first_line(with_subcommands(), {"top", "--"}),
            "error: 'top' requires a subcommand but one was not provided");
  EXPECT_EQ(first_line(with_subcommands(), {"top", "--", "run"}),
            "error: unexpected argument 'run' found");
}

}  // namespace
}  // namespace dla::cmdline

namespace dla::cmdline {
namespace {

// Random command lines made of the pieces the parser looks at: every outcome
// is parsed values, a help screen (status 0) or an error report (status 2)
// that starts with "error: " and ends with the hint.
TEST(Parser, AnyCommandLineGivesValuesHelpOrAReport) {
  const std::vector<std::string> pieces = {
      "-",    "--", "-n",    "--num", "=",    "-m", "a",
      "b",    "1",  "+",     "e",     "h",    "-h", "x",
      "\xFF", "",   "count", "run",   "help", ".",  "9999999999999999999999"};
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> argv = {"prog"};
    const std::size_t count = next() % 6;
    for (std::size_t i = 0; i < count; ++i) {
      std::string word;
      const std::size_t parts = 1 + next() % 3;
      for (std::size_t k = 0; k < parts; ++k) word += pieces[next() % pieces.size()];
      argv.push_back(word);
    }
    for (const Command& c : {sample(), with_subcommands()}) {
      const Outcome o = parse(c, argv);
      if (const auto* e = std::get_if<Exit>(&o)) {
        if (e->status == 0) {
          EXPECT_EQ(e->stream, Stream::Stdout);
          EXPECT_NE(e->text.find("Usage: "), std::string::npos);
        } else {
          ASSERT_EQ(e->status, 2);
          EXPECT_EQ(e->stream, Stream::Stderr);
          const bool help_instead = e->text.rfind("Usage: ", 0) == 0;
          if (!help_instead) {
            EXPECT_EQ(e->text.rfind("error: ", 0), 0u) << e->text;
            EXPECT_TRUE(e->text.ends_with("\n\nFor more information, try '--help'.\n")) << e->text;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dla::cmdline
