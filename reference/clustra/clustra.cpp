// Entry of clustra: converts the arguments, builds one engine, runs it until
// it stops, writes the CSV file. Every message goes to the error stream, one
// flushed line each; nothing is written to standard output.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "clustra/arguments.hpp"
#include "clustra/config.hpp"
#include "clustra/dla_system.hpp"
#include "clustra/rnd.hpp"

namespace {

constexpr int argumentCount = clustra::config::hasStickProbability ? 4 : 3;
constexpr const char* usageTail = clustra::config::hasStickProbability
                                      ? " <seed> <maxParticles> <stickProbability> <csvPath>"
                                      : " <seed> <maxParticles> <csvPath>";

// The engine lives until the process ends and is never destroyed, so its
// "deleting system" line does not appear; the file is complete without it
// because every exported line is flushed. Held here so it stays reachable.
clustra::DLASystem* engine = nullptr;

int fail(const std::string& message) {
  std::cerr << message << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that cannot be had ends the run with its report and status 1
  // (out_of_memory.hpp).
  // A reader that has gone away (a closed pipe as the output or standard
  // output) and a file-size limit make writes fail, reported as "Failed to
  // write ...", instead of signals killing the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  const char* invocation = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (argc - 1 != argumentCount) return fail(std::string("Usage ") + invocation + usageTail);

  const char* seedText = argv[1];
  const char* maxText = argv[2];
  const char* pathText = argv[argumentCount];

  const auto seed = clustra::toInt32(seedText);
  if (!seed.ok()) return fail(clustra::conversionMessage("seed", seedText, seed.error));
  const auto maxParticles = clustra::toInt32(maxText);
  if (!maxParticles.ok())
    return fail(clustra::conversionMessage("maxParticles", maxText, maxParticles.error));

  double stickProbability = 1.0;
  if constexpr (clustra::config::hasStickProbability) {
    const char* probabilityText = argv[3];
    const auto probability = clustra::toDouble(probabilityText);
    if (!probability.ok())
      return fail(
          clustra::conversionMessage("stickProbability", probabilityText, probability.error));
    stickProbability = probability.value;
    // Nothing could ever stick, so a run that needs a second particle would never end.
    if (!(stickProbability > 0.0) && maxParticles.value >= 2)
      return fail(std::string("Invalid stickProbability '") + probabilityText +
                  "': must be greater than 0 when maxParticles is 2 or more");
    // Nor could anything stick with a positive probability that no unit draw
    // ever falls below.
    if (!clustra::someDrawIsBelow(stickProbability) && maxParticles.value >= 2) {
      char smallest[32];
      std::snprintf(smallest, sizeof smallest, "%.17g", clustra::smallestRandom01);
      return fail(std::string("Invalid stickProbability '") + probabilityText +
                  "': no unit draw is below it (the smallest is " + smallest +
                  "), so nothing could stick when maxParticles is 2 or more");
    }
  }
  const std::string csvPath = pathText;

  std::cerr << "Setting seed " << seed.value << std::endl;

#if defined(CLUSTRA_D2_ALWAYS)
  (void)stickProbability;
  engine = new clustra::DLASystem(maxParticles.value, csvPath);
#else
  engine = new clustra::DLASystem(maxParticles.value, csvPath, stickProbability);
#endif
  if (const auto opened = engine->csvStatus(); !opened.ok())
    return fail("Cannot open output file '" + csvPath + "': " + opened.describe());

  engine->setSeed(seed.value);
  engine->running = true;
  while (engine->running) engine->update();

  if (const auto written = engine->exportData(); !written.ok())
    return fail("Failed to write '" + csvPath + "': " + written.describe());
  return 0;
}
