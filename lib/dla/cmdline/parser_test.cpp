// Tests of the command-line parser on small sample commands: option
// spellings, defaults, "--", the order in which faults are reported, help,
// invoked names and subcommands.
#include "dla/cmdline/parser.hpp"

#include <gtest/gtest.h>

namespace dla::cmdline {
namespace {

// An option with a closed list of values and a default, "-m" or "--mode".
Arg mode_option() {
  // The default "b" is not the first of the possible values, so a test that reads "b" shows the
  // default at work and not a fall back to the first entry. Designators have to follow the order
  // in which Arg declares its fields.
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
  // "x" and "path" have neither a short nor a long name, which makes them positionals, filled in
  // this order. "path" names no type and is read as text. The command has no about text, so its
  // help screen starts with the usage line.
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

// Puts a full path in front, so the tests also rely on it being shortened to "sample" in usage
// lines.
std::vector<std::string> words(std::initializer_list<std::string> rest) {
  std::vector<std::string> v = {"/usr/bin/sample"};
  v.insert(v.end(), rest);
  return v;
}

// ADD_FAILURE records the refusal but does not stop the test. The empty Matches returned then
// makes a later get throw, which the framework reports as a further failure.
Matches parsed(const Command& c, const std::vector<std::string>& argv) {
  Outcome o = parse(c, argv);
  if (auto* exit = std::get_if<Exit>(&o)) {
    ADD_FAILURE() << "refused: " << exit->text;
    return {};
  }
  return std::get<Matches>(o);
}

// For error reports only: a help screen asked for with "-h" would fail the status and stream
// expectations. "<parsed>" stands for success and cannot equal an expected line, as those begin
// with "error: ".
std::string first_line(const Command& c, const std::vector<std::string>& argv) {
  Outcome o = parse(c, argv);
  if (!std::holds_alternative<Exit>(o)) return "<parsed>";
  const Exit& e = std::get<Exit>(o);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.stream, Stream::Stderr);
  return e.text.substr(0, e.text.find('\n'));
}

TEST(Parser, OptionSpellingsAllGiveTheSameValue) {
  // Covers the separate, attached and "=" forms of both names, an explicit plus sign, and the
  // option before, between and after the positionals.
  const std::vector<std::vector<std::string>> spellings = {
      words({"-n", "7", "1", "p"}),    words({"-n7", "1", "p"}),      words({"-n=7", "1", "p"}),
      words({"--num", "7", "1", "p"}), words({"--num=7", "1", "p"}),  words({"1", "-n", "7", "p"}),
      words({"1", "p", "--num=7"}),    words({"-n", "+7", "1", "p"}),
  };
  for (const auto& argv : spellings) {
    const Matches m = parsed(sample(), argv);
    // get names the exact stored type, so this also checks that the number is held as
    // std::uint32_t; another alternative would throw.
    EXPECT_EQ(m.get<std::uint32_t>("n"), 7u) << argv[1];
    EXPECT_EQ(m.get<float>("x"), 1.0f);
    EXPECT_EQ(m.get<std::string>("path"), "p");
  }
}

TEST(Parser, DefaultsFillOptionsNotGiven) {
  // Neither option is given. The default "2" is text in the description and still has to come out
  // as a number.
  const Matches m = parsed(sample(), words({"0.5", "out"}));
  EXPECT_EQ(m.get<std::uint32_t>("n"), 2u);
  EXPECT_EQ(m.get<std::string>("mode"), "b");
}

TEST(Parser, DoubleDashEndsTheOptions) {
  // Without the "--" the first word would be read as a cluster of short options starting with "1",
  // and the last as the number option lacking its value.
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
  // A value is converted as soon as its word is read, so in "x p extra" the bad number is reported
  // and "extra" is not reached. The second "--num" is a repetition before it is an option without
  // a value. 5000000000 is above 4294967295, the largest U32. A byte FF in a number's place is a
  // UTF-8 fault, but as a surplus word it is merely unexpected and shown as U+FFFD.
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
  // Each case has at least one word after the program name, so argv[1] can label a failure.
  for (const auto& c : cases) EXPECT_EQ(first_line(sample(), c.argv), c.first_line) << c.argv[1];
}

TEST(Parser, HelpWinsOnlyWhenNoEarlierWordFailed) {
  // "bad" and the last "x" follow the help option and are never read, and the missing positionals
  // are not reported either.
  for (const auto& argv : {words({"-h"}), words({"1", "--help"}), words({"-n", "3", "-h", "bad"}),
                           words({"-h", "x"})}) {
    Outcome o = parse(sample(), argv);
    // Stops the test here on a wrong outcome, since std::get would throw on parsed values.
    ASSERT_TRUE(std::holds_alternative<Exit>(o));
    EXPECT_EQ(std::get<Exit>(o).stream, Stream::Stdout);
    EXPECT_EQ(std::get<Exit>(o).status, 0);
  }
  // The same words the other way round: "x" fails to convert before "-h" is reached.
  EXPECT_EQ(first_line(sample(), words({"x", "-h"})),
            "error: invalid value 'x' for '<X>': invalid float literal");
}

TEST(Parser, UsageShowsTheInvokedName) {
  struct Case {
    std::vector<std::string> argv;
    std::string usage;
  };
  // The first four names yield a last component. The others fall back to the declared name: ".."
  // names nothing, "" and "/" have no component, one name is not UTF-8, and the last case has no
  // argv[0].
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
      // Without words the outcome is the report of the missing positionals, where the usage line
      // comes after the message; hence a search instead of a comparison of the first line.
      EXPECT_NE(std::get<Exit>(o).text.find(c.usage), std::string::npos);
      continue;
    }
    // Asking for help avoids the report, and the screen of this command has its usage as the first
    // line.
    argv.push_back("-h");
    const Outcome o = parse(sample(), argv);
    ASSERT_TRUE(std::holds_alternative<Exit>(o));
    const std::string& text = std::get<Exit>(o).text;
    EXPECT_EQ(text.substr(0, text.find('\n')), c.usage) << c.argv[0];
  }
}

Command with_subcommands() {
  // "run" takes nothing and "count" takes an option and a positional. The outer command does not
  // mark its subcommand as optional, so it cannot run without one.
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
  // "-ma" comes after "count" and is read by the inner level; the outer command declares no such
  // option.
  const Matches m = parsed(with_subcommands(), {"top", "count", "-ma", "file"});
  EXPECT_EQ(m.subcommand_name, "count");
  ASSERT_EQ(m.subcommand.size(), 1u);
  // "a" differs from the default "b", so it can only come from the command line.
  EXPECT_EQ(m.subcommand[0].get<std::string>("mode"), "a");
  EXPECT_EQ(m.subcommand[0].get<std::string>("in"), "file");
  EXPECT_EQ(parsed(with_subcommands(), {"top", "run"}).subcommand_name, "run");
}

TEST(Parser, HelpSubcommandNamesTheLevel) {
  const auto text_of = [](const std::vector<std::string>& argv) {
    const Outcome o = parse(with_subcommands(), argv);
    // Throws when the words parse, so this helper suits only lines that end in a text.
    return std::get<Exit>(o).text;
  };
  // The two routes build the path separately, one in the help subcommand and one in the descent,
  // and have to arrive at the same "top count".
  EXPECT_EQ(text_of({"top", "help", "count"}), text_of({"top", "count", "--help"}));
  EXPECT_EQ(text_of({"top", "help"}), text_of({"top", "-h"}));
  // The usage shown is that of the level where the lookup failed, here the top one.
  EXPECT_EQ(text_of({"top", "help", "nope"}),
            "error: unrecognized subcommand 'nope'\n\nUsage: top <COMMAND>\n\nFor more "
            "information, try '--help'.\n");
  // 57 is the length of the expected sentence, so only the opening of the screen is compared.
  EXPECT_EQ(text_of({"top", "help", "help"}).substr(0, 57),
            "Print this message or the help of the given subcommand(s)");
}

TEST(Parser, MissingSubcommand) {
  const Outcome none = parse(with_subcommands(), {"top"});
  EXPECT_EQ(std::get<Exit>(none).stream, Stream::Stderr);
  EXPECT_EQ(std::get<Exit>(none).status, 2);
  // The text is the same as for "-h"; what tells the two apart is the stream and the status
  // checked above.
  EXPECT_EQ(std::get<Exit>(none).text,
            std::get<Exit>(parse(with_subcommands(), {"top", "-h"})).text);
  // "--" is a word, though it names nothing, so this gives a report instead of the help screen.
  EXPECT_EQ(first_line(with_subcommands(), {"top", "--"}),
            "error: 'top' requires a subcommand but one was not provided");
  // After "--" even the name of a subcommand is no longer taken as one.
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
  // Pieces are joined into words, so "--num", "=" and "1" can form "--num=1", and "-" with "h"
  // forms "-h". The empty piece allows empty words, FF breaks the UTF-8, and the long number does
  // not fit any integer type used here.
  const std::vector<std::string> pieces = {
      "-",    "--", "-n",    "--num", "=",    "-m", "a",
      "b",    "1",  "+",     "e",     "h",    "-h", "x",
      "\xFF", "",   "count", "run",   "help", ".",  "9999999999999999999999"};
  // A fixed start value gives the same command lines in each run, so a failure can be reproduced.
  std::uint64_t state = 12345;
  auto next = [&] {
    // A linear congruential step modulo 2^64; unsigned overflow wraps and is intended. The low
    // bits of such a generator repeat quickly, so the shift keeps the upper 31 bits for the
    // remainders taken below.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> argv = {"prog"};
    // Zero to five words, each made of one to three pieces. With zero words the paths for missing
    // arguments and a missing subcommand are reached.
    const std::size_t count = next() % 6;
    for (std::size_t i = 0; i < count; ++i) {
      std::string word;
      const std::size_t parts = 1 + next() % 3;
      for (std::size_t k = 0; k < parts; ++k) word += pieces[next() % pieces.size()];
      argv.push_back(word);
    }
    // The same line goes to a command with positionals and to one with subcommands, since a plain
    // word takes a different path in each.
    for (const Command& c : {sample(), with_subcommands()}) {
      const Outcome o = parse(c, argv);
      if (const auto* e = std::get_if<Exit>(&o)) {
        if (e->status == 0) {
          EXPECT_EQ(e->stream, Stream::Stdout);
          EXPECT_NE(e->text.find("Usage: "), std::string::npos);
        } else {
          ASSERT_EQ(e->status, 2);
          EXPECT_EQ(e->stream, Stream::Stderr);
          // The one status 2 text that is no report: a command that needs a subcommand, called
          // without words, shows its help screen. It begins with the usage line because the
          // command has no about text.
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

namespace dla::cmdline {
namespace {

// The kinds of arguments the `dla` program needs beyond the ones above:
// flags, repeated options, a required option, a double, about texts, a
// version, and a command that runs on its own options or with a subcommand.
Command extended() {
  return Command{
      .name = "ext",
      .subcommands =
          {
              Command{
                  .name = "fit",
                  .args =
                      {
                          Arg{.id = "path", .value_name = "PATH", .about = "the input"},
                          Arg{.id = "json",
                              .short_name = 'j',
                              .long_name = "json",
                              .flag = true,
                              .about = "print one JSON object"},
                          Arg{.id = "quiet", .short_name = 'q', .long_name = "quiet", .flag = true},
                          Arg{.id = "method",
                              .value_name = "METHOD",
                              .type = ValueType::OneOf,
                              .short_name = 'm',
                              .long_name = "method",
                              .possible_values = {"a", "b", "c"},
                              .repeated = true},
                          Arg{.id = "stick",
                              .value_name = "P",
                              .type = ValueType::F64,
                              .long_name = "stick",
                              .default_value = "1"},
                          Arg{.id = "range",
                              .value_name = "LO:HI",
                              .long_name = "range",
                              .check = [](std::string_view text) -> dla::expected<void> {
                                // The check looks only for the colon and converts nothing. Its
                                // message is what follows the last ": " in the report.
                                if (text.find(':') == std::string_view::npos) {
                                  return dla::unexpected(dla::error("expected LO:HI"));
                                }
                                // An empty result means the text is accepted.
                                return {};
                              }},
                      },
                  .about = "Fit a line",
              },
              Command{
                  .name = "sweep",
                  .args =
                      {Arg{.id = "out", .value_name = "DIR", .long_name = "out", .required = true},
                       Arg{.id = "wait", .long_name = "wait", .flag = true}},
                  .subcommands = {Command{
                      .name = "task",
                      .args = {Arg{.id = "dir", .value_name = "DIR"},
                               Arg{.id = "index", .value_name = "INDEX", .type = ValueType::U64}},
                      .about = "Run one task"}},
                  .subcommand_optional = true,
              },
          },
      .version = "1.2.3",
  };
}

// Returns a reference into its argument. When that is the temporary returned by parsed, the
// reference is valid only to the end of the full expression, which is why the tests copy the
// result into a Matches. If no subcommand was chosen, at throws.
const Matches& sub(const Matches& top) {
  return top.subcommand.at(0);
}

// Gives the whole text, for comparing complete screens and reports; it does not check the stream
// or the status.
std::string text_of(const std::vector<std::string>& argv) {
  const Outcome o = parse(extended(), argv);
  if (!std::holds_alternative<Exit>(o)) return "<parsed>";
  return std::get<Exit>(o).text;
}

TEST(ParserExtended, FlagsArePresentOrAbsentAndClusterWithOtherShortOptions) {
  const Matches none = sub(parsed(extended(), {"ext", "fit", "p"}));
  // A flag that was not given still has an entry, false; reading it would otherwise throw.
  EXPECT_FALSE(none.flag("json"));
  EXPECT_FALSE(none.flag("quiet"));
  // Long form, cluster, reversed cluster, and before or after the positional: the order must not
  // matter.
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"ext", "fit", "--json", "p", "-q"},
           {"ext", "fit", "-jq", "p"},
           {"ext", "fit", "p", "-qj"},
       }) {
    const Matches m = sub(parsed(extended(), argv));
    EXPECT_TRUE(m.flag("json")) << argv[2];
    EXPECT_TRUE(m.flag("quiet")) << argv[2];
    EXPECT_EQ(m.get<std::string>("path"), "p") << argv[2];
  }
  // A flag inside a cluster lets the next letter take its value.
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "p", "-jmb"})).get_all<std::string>("method"),
            std::vector<std::string>{"b"});
  // The word after a flag is never its value.
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "--json", "p"})).get<std::string>("path"), "p");
}

TEST(ParserExtended, RepeatedOptionsKeepEveryValueInOrder) {
  // Mixes the separate, "=" and attached forms around a positional and gives "c" twice, so neither
  // the order nor a duplicate may be lost.
  const Matches m =
      sub(parsed(extended(), {"ext", "fit", "-m", "c", "p", "--method=a", "-mc", "--method", "b"}));
  EXPECT_EQ(m.get_all<std::string>("method"), (std::vector<std::string>{"c", "a", "c", "b"}));
  // A repeated option is stored in the lists, while has looks only at the single values, so it is
  // false even though four values were given.
  EXPECT_FALSE(m.has("method"));
  EXPECT_TRUE(sub(parsed(extended(), {"ext", "fit", "p"})).get_all<std::string>("method").empty());
}

TEST(ParserExtended, ACheckedTextKeepsTheTextItAccepts) {
  // The check only accepts or refuses; what is stored is the original text, not the two bounds.
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "p", "--range=1:2"})).get<std::string>("range"),
            "1:2");
}

TEST(ParserExtended, F64KeepsDoublePrecision) {
  // Compared exactly: a value that had passed through float would differ from the double 0.1.
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "p", "--stick", "0.1"})).get<double>("stick"),
            0.1);
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "p"})).get<double>("stick"), 1.0);
  // 1e-320 is below the smallest normal double, about 2.2e-308. Such subnormal values have to be
  // kept, neither refused nor rounded to zero.
  EXPECT_EQ(sub(parsed(extended(), {"ext", "fit", "p", "--stick=1e-320"})).get<double>("stick"),
            1e-320);
}

TEST(ParserExtended, ReportsFaultsOfTheNewKinds) {
  struct Case {
    std::vector<std::string> argv;
    std::string first_line;
  };
  // "--json" and "-j" share one id and so count as a repetition. Only the top level has a version,
  // so "fit --version" is an unknown option. The two clashes with "task" have an otherwise
  // complete line, which leaves the combination as the sole fault. In the last case "d" fills DIR
  // and INDEX is missing.
  const std::vector<Case> cases = {
      {{"ext", "fit", "p", "--json=yes"},
       "error: unexpected value 'yes' for '--json' found; no more were expected"},
      {{"ext", "fit", "p", "--json", "-j"},
       "error: the argument '--json' cannot be used multiple times"},
      {{"ext", "fit", "p", "-m", "d"}, "error: invalid value 'd' for '--method <METHOD>'"},
      {{"ext", "fit", "p", "-m"},
       "error: a value is required for '--method <METHOD>' but none was supplied"},
      {{"ext", "fit", "p", "--stick", "x"},
       "error: invalid value 'x' for '--stick <P>': invalid float literal"},
      {{"ext", "fit", "--version"}, "error: unexpected argument '--version' found"},
      {{"ext", "fit", "p", "--range", "3"},
       "error: invalid value '3' for '--range <LO:HI>': expected LO:HI"},
      {{"ext", "sweep"}, "error: the following required arguments were not provided:"},
      {{"ext", "sweep", "--wait"}, "error: the following required arguments were not provided:"},
      {{"ext", "sweep", "--out", "d", "task", "d", "1"},
       "error: the subcommand 'task' cannot be used with '--out <DIR>'"},
      {{"ext", "sweep", "--wait", "task", "d", "1"},
       "error: the subcommand 'task' cannot be used with '--wait'"},
      {{"ext", "sweep", "--out", "d", "extra"}, "error: unrecognized subcommand 'extra'"},
      {{"ext", "sweep", "task", "d"}, "error: the following required arguments were not provided:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_line(extended(), c.argv), c.first_line) << c.argv.back();
  }
  // Checks the full layout once: the missing option on its own line, then both usage forms.
  // "--wait" is summed up as [OPTIONS], while "--out" is required and spelled out.
  EXPECT_EQ(text_of({"ext", "sweep", "--wait"}),
            "error: the following required arguments were not provided:\n  --out <DIR>\n\n"
            "Usage: ext sweep [OPTIONS] --out <DIR>\n       ext sweep <COMMAND>\n\n"
            "For more information, try '--help'.\n");
}

TEST(ParserExtended, AnOptionAllowingHyphenValuesTakesTheNextWordWhatever) {
  const Command c{
      .name = "run",
      .args = {Arg{.id = "pass",
                   .value_name = "ARG",
                   .long_name = "pass",
                   .repeated = true,
                   .allow_hyphen_values = true},
               Arg{.id = "other", .value_name = "V", .long_name = "other"},
               Arg{.id = "wait", .long_name = "wait", .flag = true}},
  };
  // The first "--wait" follows "--pass" and becomes its value, although it is a known flag; only
  // the final one sets the flag. "-p" is not declared at all and is taken as well. The joined form
  // is split at its first "=", leaving "--time=1:00".
  const Matches m = parsed(c, {"run", "--pass", "--partition=short", "--pass", "-p", "--pass",
                               "--wait", "--pass=--time=1:00", "--wait"});
  EXPECT_EQ(m.get_all<std::string>("pass"),
            (std::vector<std::string>{"--partition=short", "-p", "--wait", "--time=1:00"}));
  EXPECT_TRUE(m.flag("wait"));
  // Other options keep refusing a value that looks like an option.
  const Outcome refused = parse(c, {"run", "--other", "--wait"});
  ASSERT_TRUE(std::holds_alternative<Exit>(refused));
  const std::string& text = std::get<Exit>(refused).text;
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "error: a value is required for '--other <V>' but none was supplied");
}

TEST(ParserExtended, VersionAtTheTopLevel) {
  // The first line is invoked as "other" and still prints "ext": unlike usage lines, the version
  // text uses the declared name.
  for (const auto& argv :
       std::vector<std::vector<std::string>>{{"/bin/other", "--version"}, {"ext", "-V"}}) {
    const Outcome o = parse(extended(), argv);
    ASSERT_TRUE(std::holds_alternative<Exit>(o));
    EXPECT_EQ(std::get<Exit>(o).text, "ext 1.2.3\n");
    EXPECT_EQ(std::get<Exit>(o).stream, Stream::Stdout);
    EXPECT_EQ(std::get<Exit>(o).status, 0);
  }
}

TEST(ParserExtended, SubcommandOptionalRunsOnItsOwnOptionsOrWithASubcommand) {
  // Run on its own, the command leaves the name empty and the nested list without an entry; that
  // is how a caller tells the two forms apart.
  const Matches own = sub(parsed(extended(), {"ext", "sweep", "--out", "d", "--wait"}));
  EXPECT_EQ(own.subcommand_name, "");
  EXPECT_TRUE(own.subcommand.empty());
  EXPECT_EQ(own.get<std::string>("out"), "d");
  EXPECT_TRUE(own.flag("wait"));

  // "--out" is required, but only for the command's own run, so the subcommand is accepted without
  // it and has stays false.
  const Matches task = sub(parsed(extended(), {"ext", "sweep", "task", "d", "7"}));
  EXPECT_EQ(task.subcommand_name, "task");
  EXPECT_FALSE(task.has("out"));
  EXPECT_EQ(sub(task).get<std::string>("dir"), "d");
  EXPECT_EQ(sub(task).get<std::uint64_t>("index"), 7u);
  // Two levels down, naming the commands after "help" still has to give the same screen as asking
  // the command itself.
  EXPECT_EQ(text_of({"ext", "help", "sweep", "task"}), text_of({"ext", "sweep", "task", "-h"}));
}

TEST(ParserExtended, HelpScreensShowAboutTextsVersionAndBothForms) {
  // The longest name, "sweep", has 5 letters, so descriptions start at column 2 + 5 + 2 = 9.
  // Without an about text the "sweep" line ends after its name. The usage has no [OPTIONS],
  // because help and version are not declared arguments.
  EXPECT_EQ(text_of({"ext", "-h"}),
            "Usage: ext <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  fit    Fit a line\n"
            "  sweep\n"
            "  help   Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "  -h, --help     Print help\n"
            "  -V, --version  Print version\n");
  // Options without a short name are indented by four more spaces, so the long names line up. The
  // list of possible values and the default go into the description column, and this level has no
  // version line.
  EXPECT_EQ(text_of({"ext", "fit", "-h"}),
            "Fit a line\n"
            "\n"
            "Usage: ext fit [OPTIONS] <PATH>\n"
            "\n"
            "Arguments:\n"
            "  <PATH>  the input\n"
            "\n"
            "Options:\n"
            "  -j, --json             print one JSON object\n"
            "  -q, --quiet\n"
            "  -m, --method <METHOD>  [possible values: a, b, c]\n"
            "      --stick <P>        [default: 1]\n"
            "      --range <LO:HI>\n"
            "  -h, --help             Print help\n");
  // The second usage form is indented by seven spaces, the width of "Usage: ". The automatic
  // "help" entry comes after the declared subcommands.
  EXPECT_EQ(text_of({"ext", "sweep", "--help"}),
            "Usage: ext sweep [OPTIONS] --out <DIR>\n"
            "       ext sweep <COMMAND>\n"
            "\n"
            "Commands:\n"
            "  task  Run one task\n"
            "  help  Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Options:\n"
            "      --out <DIR>\n"
            "      --wait\n"
            "  -h, --help       Print help\n");
}

}  // namespace
}  // namespace dla::cmdline
