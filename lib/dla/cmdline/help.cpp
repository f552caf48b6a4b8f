// Usage lines and help screens, generated from a command's description.
#include "dla/cmdline/help.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace dla::cmdline {

namespace {

using Entry = std::pair<std::string, std::string>;  // name column, description

// One section: a heading, then entries indented by two spaces with their
// descriptions aligned two spaces past the longest name. An entry without a
// description has no trailing spaces.
void write_section(std::string& out, const std::string& heading,
                   const std::vector<Entry>& entries) {
  std::size_t width = 0;
  for (const auto& [name, about] : entries) width = std::max(width, name.size());
  out += heading;
  out += ":\n";
  for (const auto& [name, about] : entries) {
    out += "  ";
    out += name;
    if (!about.empty()) {
      out.append(width - name.size() + 2, ' ');
      out += about;
    }
    out += '\n';
  }
}

std::string option_entry(const Arg& arg) {
  std::string s;
  if (arg.short_name != '\0') {
    s += '-';
    s += arg.short_name;
    if (!arg.long_name.empty()) s += ", ";
  } else {
    s += "    ";
  }
  if (!arg.long_name.empty()) s += "--" + arg.long_name;
  if (!arg.flag) s += " <" + arg.value_name + ">";
  return s;
}

std::string option_about(const Arg& arg) {
  std::string about = arg.about;
  if (arg.default_value) {
    if (!about.empty()) about += ' ';
    about += "[default: " + *arg.default_value + "]";
  }
  if (!arg.possible_values.empty()) {
    if (!about.empty()) about += ' ';
    about += "[possible values: ";
    for (std::size_t i = 0; i < arg.possible_values.size(); ++i) {
      if (i > 0) about += ", ";
      about += arg.possible_values[i];
    }
    about += ']';
  }
  return about;
}

}  // namespace

std::string display(const Arg& arg) {
  if (arg.positional()) return "<" + arg.value_name + ">";
  const std::string value = arg.flag ? "" : " <" + arg.value_name + ">";
  if (!arg.long_name.empty()) return "--" + arg.long_name + value;
  return std::string("-") + arg.short_name + value;
}

std::string usage(const Command& command, const std::string& path) {
  std::string out = path;
  // Options that may be left out are summed up as [OPTIONS]; required ones
  // are spelled out.
  const bool has_options = std::any_of(command.args.begin(), command.args.end(),
                                       [](const Arg& a) { return !a.positional() && !a.required; });
  if (has_options) out += " [OPTIONS]";
  for (const Arg& arg : command.args) {
    if (!arg.positional() && arg.required) {
      out += ' ';
      out += display(arg);
    }
  }
  for (const Arg& arg : command.args) {
    if (arg.positional()) out += " <" + arg.value_name + ">";
  }
  if (!command.subcommands.empty()) {
    // A command that also runs without a subcommand has a second form,
    // aligned under the first past "Usage: ".
    if (command.subcommand_optional) out += "\n       " + path;
    out += " <COMMAND>";
  }
  return out;
}

std::string help_screen(const Command& command, const std::string& path) {
  std::string out;
  if (!command.about.empty()) out += command.about + "\n\n";
  out += "Usage: " + usage(command, path) + "\n";

  if (!command.subcommands.empty()) {
    std::vector<Entry> entries;
    for (const Command& sub : command.subcommands) entries.emplace_back(sub.name, sub.about);
    entries.emplace_back("help", kHelpSubcommandAbout);
    out += '\n';
    write_section(out, "Commands", entries);
  }

  std::vector<Entry> positionals;
  std::vector<Entry> options;
  for (const Arg& arg : command.args) {
    if (arg.positional()) {
      positionals.emplace_back("<" + arg.value_name + ">", arg.about);
    } else {
      options.emplace_back(option_entry(arg), option_about(arg));
    }
  }
  options.emplace_back("-h, --help", "Print help");
  if (!command.version.empty()) options.emplace_back("-V, --version", "Print version");

  if (!positionals.empty()) {
    out += '\n';
    write_section(out, "Arguments", positionals);
  }
  out += '\n';
  write_section(out, "Options", options);
  return out;
}

std::string help_subcommand_screen(const std::string& path) {
  std::string out = kHelpSubcommandAbout;
  out += "\n\nUsage: " + path + " [COMMAND]...\n\n";
  write_section(out, "Arguments", {{"[COMMAND]...", "Print help for the subcommand(s)"}});
  return out;
}

}  // namespace dla::cmdline
