// The entry of `model`: parses the command line, prints the start line, picks
// the lattice and runs the simulation to the written positions file. Built as
// `model` and, with MODEL_2D_ONLY, as `model-2d` (square lattice only).
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "dla/cmdline/parser.hpp"
#include "dla/file/os_error.hpp"
#include "dla/memory/allocation_failure.hpp"
#include "dla/text/numbers.hpp"
#include "model/command_line.hpp"
#include "model/grow.hpp"

namespace {

// A failure report: one line on standard error, exit status 101.
int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 101;
}

int exported(const dla::expected<void>& written) {
  if (!written) return fail("Failed to write: " + written.error().message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that cannot be had ends the run with its report and this status.
  dla::memory::set_failure_status(101);
  // Past a file-size limit a write fails with "File too large" and is
  // reported like any other failed write, instead of the signal killing the
  // process silently.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader that has gone away (a closed pipe on standard output, or a FIFO
  // as the output path) must end the run with a failure report like any other
  // failed write, not kill the process silently.
  std::signal(SIGPIPE, SIG_IGN);

  auto parsed = model::parse_cli(dla::cmdline::args_of(argc, argv), model::kProgram);
  if (auto* exit = std::get_if<dla::cmdline::Exit>(&parsed)) return dla::cmdline::finish(*exit);
  const model::Cli& cli = std::get<model::Cli>(parsed);

  // Flushed at once: a run can take long, and the line says what it is doing.
  const std::string line = model::start_line(cli, model::kProgram);
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    // Nobody would learn what the run was; stop before it costs anything.
    return fail("failed printing to stdout: " + dla::file::OsError::last().describe());
  }

#ifndef MODEL_2D_ONLY
  // The lattice of the kinds table that --dim names.
  const auto kind =
      cli.dim <= 16 ? dla::space::lattice_of_dim(static_cast<int>(cli.dim)) : std::nullopt;
  if (!kind) {
    return fail("Model not compiled with " + std::to_string(cli.dim) + " dimensional support");
  }
#endif

  // A walker sticks only when a draw in [0, 1] falls below the probability, so
  // with 0, a negative value or NaN no walker ever sticks and a run that needs
  // a second particle would never end.
  if (cli.max_particles >= 2 && !(cli.stick_probability > 0.0f)) {
    return fail("Stick probability must be greater than 0, got " +
                dla::text::debug_float(cli.stick_probability) +
                ": no walker could ever stick, so the aggregate would never grow to " +
                std::to_string(cli.max_particles) + " particles");
  }

#ifndef MODEL_2D_ONLY
  return dla::space::visit_kind_of<dla::space::coordinate_type::integer>(*kind, [&](auto k) {
    return exported(model::run_kind<decltype(k)::value>(cli.seed, cli.max_particles,
                                                        cli.stick_probability, cli.csv_path));
  });
#else
  return exported(
      model::run_square(cli.seed, cli.max_particles, cli.stick_probability, cli.csv_path));
#endif
}
