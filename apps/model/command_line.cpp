// The command description of `model`, the conversion of parsed values into
// `Cli`, and its printed form for the start line.
#include "cli.hpp"

#include "cmdline/debug_format.hpp"

namespace model {

cmdline::Command command() {
  using cmdline::Arg;
  using cmdline::ValueType;
  cmdline::Command c{.name = kCommandName};
#ifndef MODEL_2D_ONLY
  c.args.push_back(Arg{.id = "dim",
                       .value_name = "DIM",
                       .type = ValueType::U32,
                       .short_name = 'd',
                       .long_name = "dim",
                       .default_value = "2"});
#endif
  c.args.push_back(Arg{.id = "seed", .value_name = "SEED", .type = ValueType::U64});
  c.args.push_back(
      Arg{.id = "max_particles", .value_name = "MAX_PARTICLES", .type = ValueType::U64});
  c.args.push_back(
      Arg{.id = "stick_probability", .value_name = "STICK_PROBABILITY", .type = ValueType::F32});
  c.args.push_back(Arg{.id = "csv_path", .value_name = "CSV_PATH", .type = ValueType::Text});
  return c;
}

std::variant<Cli, cmdline::Exit> parse_cli(const std::vector<std::string>& argv) {
  cmdline::Outcome outcome = cmdline::parse(command(), argv);
  if (auto* exit = std::get_if<cmdline::Exit>(&outcome)) return *exit;
  const cmdline::Matches& m = std::get<cmdline::Matches>(outcome);
  Cli cli;
#ifndef MODEL_2D_ONLY
  cli.dim = m.get<std::uint32_t>("dim");
#endif
  cli.seed = m.get<std::uint64_t>("seed");
  cli.max_particles = static_cast<std::size_t>(m.get<std::uint64_t>("max_particles"));
  cli.stick_probability = m.get<float>("stick_probability");
  cli.csv_path = std::filesystem::path(m.get<std::string>("csv_path"));
  return cli;
}

std::string printed(const Cli& cli) {
  std::string out = "Cli { ";
#ifndef MODEL_2D_ONLY
  out += "dim: " + std::to_string(cli.dim) + ", ";
#endif
  out += "seed: " + std::to_string(cli.seed);
  out += ", max_particles: " + std::to_string(cli.max_particles);
  out += ", stick_probability: " + cmdline::debug_float(cli.stick_probability);
  out += ", csv_path: " + cmdline::debug_quoted(cli.csv_path.native());
  out += " }";
  return out;
}

std::string start_line(const Cli& cli) {
  return "Running: " + printed(cli) + "\n";
}

}  // namespace model
