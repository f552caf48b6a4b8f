// Fuzz target of the command line of `model-2d` (see model_cli_check.hpp).
#include <cstddef>
#include <cstdint>

#include "model_cli_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzcheck::check_model_cli(data, size, model::Program::Model2d);
}
