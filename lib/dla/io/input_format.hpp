// input_format: which kind of stored aggregate `tools` reads.
#pragma once

namespace dla::io {

// Listed in the order the command line shows the possible values.
enum class input_format {
  FullDataJson,  // "full-data-json"
  Positions,     // "positions"
};

}  // namespace dla::io
