// OutputFormat: which kind of stored aggregate `tools` reads.
#pragma once

namespace tools {

// Listed in the order the command line shows the possible values.
enum class OutputFormat {
  FullDataJson,  // "full-data-json"
  Positions,     // "positions"
};

}  // namespace tools
