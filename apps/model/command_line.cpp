// The command description of `model`, the conversion of parsed values into
// `Cli`, and its printed form for the start line.
#include "model/command_line.hpp"

#include "dla/cmdline/debug_format.hpp"
#include "dla/text/numbers.hpp"

namespace model {

// Describes the command line to the parser, turns a successful parse into a `Cli`, and renders
// that record for the start line. The ids and value types declared here must match the m.get calls
// in parse_cli. `program` must be the same throughout, so that dim is declared, read and printed
// together or not at all.
dla::cmdline::Command command(Program program) {
  using dla::cmdline::Arg;
  using dla::cmdline::ValueType;
  dla::cmdline::Command c{.name = kCommandName};
  if (program == Program::Model) {
    // Any 32-bit number parses; main refuses values other than 2 and 3, after the start line is
    // out.
    c.args.push_back(Arg{.id = "dim",
                         .value_name = "DIM",
                         .type = ValueType::U32,
                         .short_name = 'd',
                         .long_name = "dim",
                         .default_value = "2"});
  }
  // These four have no option name, so their push order is their order on the command line, as in
  // `7 5000 0.5 out.csv`.
  c.args.push_back(Arg{.id = "seed", .value_name = "SEED", .type = ValueType::U64});
  c.args.push_back(
      Arg{.id = "max_particles", .value_name = "MAX_PARTICLES", .type = ValueType::U64});
  c.args.push_back(
      Arg{.id = "stick_probability", .value_name = "STICK_PROBABILITY", .type = ValueType::F32});
  c.args.push_back(Arg{.id = "csv_path", .value_name = "CSV_PATH", .type = ValueType::Text});
  return c;
}

std::variant<Cli, dla::cmdline::Exit> parse_cli(const std::vector<std::string>& argv,
                                                Program program) {
  dla::cmdline::Outcome outcome = dla::cmdline::parse(command(program), argv);
  // Must come before the std::get below, which throws when the outcome holds an Exit.
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&outcome)) return *exit;
  const dla::cmdline::Matches& m = std::get<dla::cmdline::Matches>(outcome);
  Cli cli;
  // model-2d declares no such id, so it is not looked up and `dim` keeps its default of 2.
  if (program == Program::Model) cli.dim = m.get<std::uint32_t>("dim");
  cli.seed = m.get<std::uint64_t>("seed");
  cli.max_particles = static_cast<std::size_t>(m.get<std::uint64_t>("max_particles"));
  cli.stick_probability = m.get<float>("stick_probability");
  cli.csv_path = std::filesystem::path(m.get<std::string>("csv_path"));
  return cli;
}

std::string printed(const Cli& cli, Program program) {
  std::string out = "Cli { ";
  if (program == Program::Model) out += "dim: " + std::to_string(cli.dim) + ", ";
  out += "seed: " + std::to_string(cli.seed);
  out += ", max_particles: " + std::to_string(cli.max_particles);
  out += ", stick_probability: " + dla::text::debug_float(cli.stick_probability);
  out += ", csv_path: " + dla::cmdline::debug_quoted(cli.csv_path.native());
  out += " }";
  return out;
}

std::string start_line(const Cli& cli, Program program) {
  return "Running: " + printed(cli, program) + "\n";
}

}  // namespace model
