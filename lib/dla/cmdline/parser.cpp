// The command-line parser: reads the words of one command level after the
// other, descends into subcommands, and builds the help screen or error report
// to show when it does not return values.
#include "dla/cmdline/parser.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "dla/cmdline/help.hpp"
#include "dla/cmdline/value_readers.hpp"
#include "dla/text/utf8.hpp"

namespace dla::cmdline {

namespace {

constexpr const char* kMoreInformation = "For more information, try '--help'.\n";

// Words can hold bytes that are not valid UTF-8, so they pass through utf8_lossy before entering a
// message. The result is for display and must not be read back as a value.
std::string quoted(std::string_view word) {
  std::string out = "'";
  out += text::utf8_lossy(word);
  out += '\'';
  return out;
}

// "error: <message>", then the usage line where the report is about the words
// of the command line, then the hint.
Exit error_report(const std::string& message, const std::string* usage_line,
                  const std::string& tip = {}) {
  // The optional parts bring their own blank line: an empty tip or a null usage_line leaves out
  // its whole block. Reports about a value pass null for the usage line, except the one for
  // invalid UTF-8.
  std::string text = "error: " + message + "\n";
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  if (usage_line != nullptr) text += "\nUsage: " + *usage_line + "\n";
  text += "\n";
  text += kMoreInformation;
  return Exit{text, Stream::Stderr, 2};
}

// Starts with a line feed because it is appended to a finished message, placing the list on a line
// of its own.
std::string possible_values_line(const Arg& arg) {
  std::string line = "\n  [possible values: ";
  for (std::size_t i = 0; i < arg.possible_values.size(); ++i) {
    if (i > 0) line += ", ";
    line += arg.possible_values[i];
  }
  return line + "]";
}

// A lone "-" does not count, so it can be a value or a positional. "--" and negative numbers such
// as "-5" do count.
bool looks_like_option(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

// The edit distance (insertions, deletions, substitutions, and swaps of
// neighbours) between two words.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b. Row and
  // column 0 are the cost of deleting or inserting everything, and the extra row and column let
  // the loops look back without a bounds check.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs 1 instead of two substitutions: "sede" against "seed" gives 1.
      // The i > 1 and j > 1 guards keep the look-back by two inside the table.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The candidate nearest to `word`, when one is near enough to be what was
// meant (a third of the word's letters wrong at most, or a prefix of it).
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  // One more than the largest accepted distance, since the test below is strict. A word of 9 bytes
  // starts at 4 and accepts up to 3 errors; a word of 2 bytes starts at 2 and accepts 1. With
  // equal distances the earlier name stays.
  std::size_t best_distance = std::max<std::size_t>(1, word.size() / 3) + 1;
  for (const std::string& name : names) {
    std::size_t d = edit_distance(word, name);
    // A prefix would otherwise be far off: "par" is 6 insertions from "particles". It counts as 1,
    // so that an exact match at 0 still wins. Words under 3 bytes get no such help, as they begin
    // too many names.
    if (word.size() >= 3 && name.starts_with(word)) d = std::min<std::size_t>(d, 1);
    if (d < best_distance) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

// Reading of one command level's words. Errors are reported in the order the
// words come; missing arguments only once all words are read.
struct LevelParser {
  // Held by reference, and the Arg pointers used while parsing point into it, so the description
  // must outlive the parser.
  const Command& command;
  std::string path;  // the invoked name, then the subcommand words
  std::string usage_line;

  bool suggest = false;  // tips for mistyped words, from this level or one above

  // usage_line is built from the member path, not from p, which has been moved from by then. This
  // relies on path being declared before usage_line, because members are initialised in
  // declaration order.
  LevelParser(const Command& c, std::string p, bool suggest_above = false)
      : command(c),
        path(std::move(p)),
        usage_line(usage(c, path)),
        suggest(suggest_above || c.suggest_similar) {}

  // "did you mean `--particles`?" for a mistyped long option, when asked for.
  std::string long_option_tip(std::string_view name) const {
    // An empty string means no tip. The candidates are compared without their dashes, and
    // "version" joins them only where this level answers to it.
    if (!suggest) return {};
    std::vector<std::string> names = {"help"};
    if (has_version()) names.emplace_back("version");
    for (const Arg& a : command.args) {
      if (!a.positional() && !a.long_name.empty()) names.push_back(a.long_name);
    }
    const auto near = nearest(name, names);
    return near ? "did you mean `--" + *near + "`?" : std::string();
  }

  std::string subcommand_tip(std::string_view word) const {
    if (!suggest) return {};
    std::vector<std::string> names;
    for (const Command& sub : command.subcommands) names.push_back(sub.name);
    const auto near = nearest(word, names);
    return near ? "did you mean `" + *near + "`?" : std::string();
  }

  // Expects the name without its dashes and without "=value". Positionals and options with no long
  // form are passed over, so an empty name finds nothing.
  const Arg* find_long(std::string_view name) const {
    for (const Arg& a : command.args) {
      if (!a.positional() && !a.long_name.empty() && a.long_name == name) return &a;
    }
    return nullptr;
  }
  const Arg* find_short(char c) const {
    for (const Arg& a : command.args) {
      if (!a.positional() && a.short_name == c) return &a;
    }
    return nullptr;
  }
  bool has_version() const { return !command.version.empty(); }
  // Tells a forgotten value from a mistyped word when an option is waiting for its value. The word
  // must have at least two bytes, since word[1] is read unchecked; the caller ensures it with
  // looks_like_option. For a cluster only the first letter is looked at.
  bool known_option_word(std::string_view word) const {
    if (word == "--" || word == "--help" || word.substr(0, 7) == "--help=") return true;
    if (has_version() && (word == "--version" || word == "-V")) return true;
    if (word.substr(0, 2) == "--") {
      // Cuts the name out between the dashes and any "=": in "--dim=4" the "=" is at 5, so 3 bytes
      // from position 2 give "dim".
      const std::string_view name =
          word.substr(2, word.find('=') == std::string_view::npos ? std::string_view::npos
                                                                  : word.find('=') - 2);
      return find_long(name) != nullptr;
    }
    return word[1] == 'h' || find_short(word[1]) != nullptr;
  }

  // Help that was asked for is a success on standard output; the same screen shown for a missing
  // subcommand goes to standard error with status 2.
  Exit help() const { return Exit{help_screen(command, path), Stream::Stdout, 0}; }
  Exit version() const {
    return Exit{command.name + " " + command.version + "\n", Stream::Stdout, 0};
  }

  // The tip about "--" is added only if the command declares a positional, as the word could not
  // be passed as a value otherwise.
  Exit unexpected(std::string_view word, bool with_tip) const {
    std::string tip;
    const bool has_positionals = std::any_of(command.args.begin(), command.args.end(),
                                             [](const Arg& a) { return a.positional(); });
    if (with_tip && has_positionals) {
      tip = "to pass " + quoted(word) + " as a value, use '-- " + text::utf8_lossy(word) + "'";
    }
    return error_report("unexpected argument " + quoted(word) + " found", &usage_line, tip);
  }

  // Serves both an option at the end of its words and an empty value given to a Text or OneOf
  // argument.
  Exit value_required(const Arg& arg) const {
    std::string message = "a value is required for '" + display(arg) + "' but none was supplied";
    if (!arg.possible_values.empty()) message += possible_values_line(arg);
    return error_report(message, nullptr);
  }

  std::variant<Value, Exit> read_value(const Arg& arg, const std::string& text) const {
    // Text is settled before the UTF-8 check below, so a path may hold any bytes. The emptiness
    // test comes first, so `check` is not called with an empty string.
    if (arg.type == ValueType::Text) {
      if (text.empty()) return value_required(arg);
      if (arg.check) {
        if (const auto checked = arg.check(text); !checked) {
          return error_report("invalid value " + quoted(text) + " for '" + display(arg) +
                                  "': " + checked.error().message,
                              nullptr);
        }
      }
      return Value{text};
    }
    if (!text::is_valid_utf8(text)) {
      return error_report("invalid UTF-8 was detected in one or more arguments", &usage_line);
    }
    const std::string invalid = "invalid value " + quoted(text) + " for '" + display(arg) + "'";
    // Turns a reader's result into this method's return type. The variant alternative follows from
    // the type the reader returns, and Matches::get must later ask for that same type.
    auto checked = [&](const auto& result) -> std::variant<Value, Exit> {
      if (result) return Value{result.value()};
      return error_report(invalid + ": " + result.error().message, nullptr);
    };
    switch (arg.type) {
      case ValueType::OneOf:
        if (text.empty()) return value_required(arg);
        for (const std::string& v : arg.possible_values) {
          if (v == text) return Value{text};
        }
        return error_report(invalid + possible_values_line(arg), nullptr);
      case ValueType::U32:
        return checked(read_u32_in_range(text));
      case ValueType::U64:
        return checked(read_u64(text));
      case ValueType::F32:
        return checked(read_f32(text));
      case ValueType::F64:
        return checked(read_f64(text));
      // Text has returned above; the case is listed so that the switch names every ValueType.
      case ValueType::Text:
        break;
    }
    return Value{text};
  }

  // `tools help [COMMAND]...`: the words name a command level, or the help
  // subcommand itself.
  Exit help_subcommand(const std::vector<std::string>& words, std::size_t start) const {
    const Command* level = &command;
    std::string level_path = path;
    bool help_itself = false;
    for (std::size_t i = start; i < words.size(); ++i) {
      const std::string& w = words[i];
      // Options are refused here whatever they are, so even "help --help" is an error.
      if (looks_like_option(w)) {
        const std::string help_usage = path + " help [COMMAND]...";
        return error_report("unexpected argument " + quoted(w) + " found", &help_usage);
      }
      const Command* found = nullptr;
      for (const Command& sub : level->subcommands) {
        if (sub.name == w) found = &sub;
      }
      // Below the starting level a declared subcommand called "help" wins over the automatic one.
      // Once help_itself is set, another word of any kind is an unrecognized subcommand, because
      // nothing lies below "help".
      if (found == nullptr && !help_itself && w == "help" && !level->subcommands.empty()) {
        help_itself = true;
        level_path += " help";
        continue;
      }
      if (found == nullptr || help_itself) {
        const std::string level_usage = usage(*level, level_path);
        return error_report("unrecognized subcommand " + quoted(w), &level_usage);
      }
      level = found;
      level_path += " " + w;
    }
    if (help_itself) return Exit{help_subcommand_screen(level_path), Stream::Stdout, 0};
    return Exit{help_screen(*level, level_path), Stream::Stdout, 0};
  }

  // `start` is the index of this level's first word. The loop returns at the first error, or hands
  // the remaining words to a subcommand; missing arguments are looked at after it.
  Outcome parse(const std::vector<std::string>& words, std::size_t start) const {
    Matches matches;
    // Ids of the options met on the command line. Positionals and defaults do not enter it:
    // positionals are counted by next_positional, and finish_level uses the absence of an id to
    // decide on a default.
    std::set<std::string> seen;
    std::vector<const Arg*> positionals;
    for (const Arg& a : command.args) {
      if (a.positional()) positionals.push_back(&a);
    }
    std::size_t next_positional = 0;
    bool only_positionals = false;
    const Arg* pending = nullptr;  // an option whose value is the next word

    // Converts and files one value, for options and positionals alike. An empty result means
    // success; an Exit has to be returned by the caller at once.
    auto store = [&](const Arg& arg, const std::string& text) -> std::optional<Exit> {
      auto value = read_value(arg, text);
      if (auto* exit = std::get_if<Exit>(&value)) return *exit;
      if (arg.repeated) {
        matches.lists[arg.id].push_back(std::get<Value>(value));
      } else {
        matches.values[arg.id] = std::get<Value>(value);
      }
      return std::nullopt;
    };
    // An option met on the command line: refuses a repetition (unless the
    // option is a repeated one), then sets a flag, or takes the value joined
    // to it or, failing that, the next word.
    auto start_option = [&](const Arg& arg,
                            std::optional<std::string> joined) -> std::optional<Exit> {
      // The insertion must run first, even for a repeated option, because the check for missing
      // required options reads `seen`.
      if (!seen.insert(arg.id).second && !arg.repeated) {
        return error_report("the argument '" + display(arg) + "' cannot be used multiple times",
                            &usage_line);
      }
      if (arg.flag) {
        if (joined) {
          return error_report("unexpected value " + quoted(*joined) + " for '" + display(arg) +
                                  "' found; no more were expected",
                              &usage_line);
        }
        matches.values[arg.id] = Value{true};
        return std::nullopt;
      }
      // A joined value counts even when empty: "--dim=" stores an empty text and does not take the
      // next word.
      if (joined) return store(arg, *joined);
      pending = &arg;
      return std::nullopt;
    };

    for (std::size_t i = start; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (pending != nullptr) {
        // After "--dim", a known option such as "--seed" means the value was forgotten. An unknown
        // one such as "-5" drops the pending option and falls through to be reported itself. With
        // allow_hyphen_values the word is stored, even if it is "--" or "--help".
        if (!only_positionals && looks_like_option(w) && !pending->allow_hyphen_values) {
          if (known_option_word(w)) return value_required(*pending);
        } else {
          const Arg& arg = *pending;
          pending = nullptr;
          if (auto e = store(arg, w)) return *e;
          continue;
        }
        pending = nullptr;  // the word is reported below as unexpected
      }
      // Only the first "--" is a separator; a later one is an ordinary word.
      if (!only_positionals && w == "--") {
        only_positionals = true;
        continue;
      }
      if (!only_positionals && w.size() > 2 && w[0] == '-' && w[1] == '-') {
        const std::size_t eq = w.find('=');
        // Splits at the first "=", so "--range=a=b" gives the name "range" and the value "a=b".
        const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::optional<std::string> joined;
        if (eq != std::string::npos) joined = w.substr(eq + 1);
        if (name == "help") {
          if (joined) {
            return error_report("unexpected value " + quoted(*joined) +
                                    " for '--help' found; no more were expected",
                                &usage_line);
          }
          // Returns at once: errors in earlier words have already been reported, later words are
          // not read, and missing arguments do not matter.
          return help();
        }
        if (name == "version" && has_version()) {
          if (joined) {
            return error_report("unexpected value " + quoted(*joined) +
                                    " for '--version' found; no more were expected",
                                &usage_line);
          }
          return version();
        }
        const Arg* arg = find_long(name);
        if (arg == nullptr) {
          if (std::string tip = long_option_tip(name); !tip.empty()) {
            return error_report("unexpected argument " + quoted("--" + name) + " found",
                                &usage_line, tip);
          }
          return unexpected("--" + name, false);
        }
        if (auto e = start_option(*arg, joined)) return *e;
        continue;
      }
      if (!only_positionals && looks_like_option(w)) {
        // A cluster of short options; the first one that takes a value takes
        // the rest of the word (after an optional "=") or the next word.
        for (std::size_t k = 1; k < w.size(); ++k) {
          const char c = w[k];
          if (c == 'h') return help();
          if (c == 'V' && has_version()) return version();
          const Arg* arg = find_short(c);
          if (arg == nullptr) {
            // Takes the bytes of the whole character, so that a non-ASCII letter is not cut after
            // its first byte in the report.
            const text::Utf8Step step = text::decode_utf8(std::string_view(w).substr(k));
            return unexpected("-" + w.substr(k, step.length), true);
          }
          if (arg->flag) {
            // A flag takes nothing: the cluster goes on with the next letter.
            if (auto e = start_option(*arg, std::nullopt)) return *e;
            continue;
          }
          std::optional<std::string> joined;
          if (k + 1 < w.size()) {
            // "-n5" and "-n=5" both give "5". For "-n=" the position equals the length, which
            // substr allows, and the value is empty.
            joined = w.substr(w[k + 1] == '=' ? k + 2 : k + 1);
          }
          if (auto e = start_option(*arg, joined)) return *e;
          // The rest of the word was the value, or the next word will be, so no more letters are
          // read.
          break;
        }
        continue;
      }
      if (!command.subcommands.empty()) {
        // After "--" a word is not taken as a subcommand name.
        if (only_positionals) return unexpected(w, false);
        if (w == "help") return help_subcommand(words, i + 1);
        for (const Command& sub : command.subcommands) {
          if (sub.name != w) continue;
          // The options of a command that also runs on its own belong to
          // that run, not to a subcommand's.
          for (const Arg& a : command.args) {
            // Applies only with subcommand_optional. The option named in the report is the first
            // in declaration order, not the first typed.
            if (!command.subcommand_optional || seen.count(a.id) == 0) continue;
            return error_report(
                "the subcommand '" + sub.name + "' cannot be used with '" + display(a) + "'",
                &usage_line);
          }
          // The inner parser reads all the remaining words, so this loop does not resume. Its path
          // and usage line are its own, and its Exit is passed up unchanged; `suggest` carries the
          // tips down.
          Outcome inner = LevelParser(sub, path + " " + sub.name, suggest).parse(words, i + 1);
          if (auto* exit = std::get_if<Exit>(&inner)) return *exit;
          matches.subcommand_name = sub.name;
          matches.subcommand.push_back(std::move(std::get<Matches>(inner)));
          // Goes past the check for missing options, but this level's defaults and unset flags are
          // still filled in.
          return finish_level(std::move(matches), seen);
        }
        return error_report("unrecognized subcommand " + quoted(w), &usage_line, subcommand_tip(w));
      }
      if (next_positional >= positionals.size()) return unexpected(w, false);
      if (auto e = store(*positionals[next_positional], w)) return *e;
      ++next_positional;
    }
    // The words ended while an option waited for its value. This comes before the reports on
    // missing subcommands and arguments.
    if (pending != nullptr) return value_required(*pending);

    if (!command.subcommands.empty() && !command.subcommand_optional) {
      // No word followed this level's name, at the top or in a nested command. If options were
      // given but no subcommand, the shorter error below is used instead.
      if (start >= words.size()) return Exit{help_screen(command, path), Stream::Stderr, 2};
      std::string list;
      for (const Command& sub : command.subcommands) list += sub.name + ", ";
      list += "help";
      return error_report(
          "'" + path + "' requires a subcommand but one was not provided\n  [subcommands: " + list +
              "]",
          &usage_line);
    }
    // Missing required options in declaration order, then missing positionals.
    std::string missing;
    for (const Arg& a : command.args) {
      if (!a.positional() && a.required && seen.count(a.id) == 0) missing += "\n  " + display(a);
    }
    // next_positional is also the number already filled: with three declared and one given, the
    // second and third are listed.
    for (std::size_t k = next_positional; k < positionals.size(); ++k) {
      missing += "\n  <" + positionals[k]->value_name + ">";
    }
    if (!missing.empty()) {
      return error_report("the following required arguments were not provided:" + missing,
                          &usage_line);
    }
    return finish_level(std::move(matches), seen);
  }

  // Fills in the defaults of the options that were not given; a flag not
  // given is false.
  Outcome finish_level(Matches matches, const std::set<std::string>& seen) const {
    // Runs on both successful paths of parse, so a flag is present in `values` whether given or
    // not, and Matches::flag can look it up without failing.
    for (const Arg& a : command.args) {
      if (a.flag && seen.count(a.id) == 0) matches.values[a.id] = Value{false};
      if (a.positional() || !a.default_value || seen.count(a.id) != 0) continue;
      // A default is read like a typed value, including `check`, so a default that does not pass
      // ends the parse with an error report.
      auto value = read_value(a, *a.default_value);
      if (auto* exit = std::get_if<Exit>(&value)) return *exit;
      matches.values[a.id] = std::get<Value>(value);
    }
    return matches;
  }
};

}  // namespace

std::string invoked_name(const std::vector<std::string>& argv, const std::string& fallback) {
  if (argv.empty()) return fallback;
  // The last component of the path, as a path library names it: empty
  // components and "." do not count, and ".." has no name.
  std::string_view rest = argv[0];
  std::string_view last;
  // For "/usr/bin/./model/" the parts are "", "usr", "bin", ".", "model"; the last one kept is
  // "model". A trailing slash leaves `rest` empty, which ends the loop.
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // `last` is empty for paths such as "/" or ".", which name nothing.
  if (last.empty() || last == ".." || !text::is_valid_utf8(last)) return fallback;
  return std::string(last);
}

Outcome parse(const Command& command, const std::vector<std::string>& argv) {
  // Word 0 is the program name, so reading starts at 1. An empty argv is fine: 1 is already past
  // the end, and it parses like a command line with no words.
  return LevelParser(command, invoked_name(argv, command.name)).parse(argv, 1);
}

std::vector<std::string> args_of(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    // Copies the bytes, so the result does not depend on argv afterwards.
    if (argv[i] != nullptr) args.emplace_back(argv[i]);
  }
  return args;
}

int finish(const Exit& exit) {
  std::FILE* stream = exit.stream == Stream::Stdout ? stdout : stderr;
  // Writes by length, not as a format string, so "%" signs in a user's words come out as they are.
  std::fwrite(exit.text.data(), 1, exit.text.size(), stream);
  std::fflush(stream);
  return exit.status;
}

}  // namespace dla::cmdline
