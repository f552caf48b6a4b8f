// history_record: one record of a full-data JSON history, the state of a growth
// run after one frame. The JSON reader builds these; `tools` keeps only the
// position of each.
#pragma once

#include <cstdint>

namespace dla::io {

template <class P>
struct history_record {
  std::uint64_t frame = 0;
  float cluster_radius = 0.0f;
  float fractal_dimension = 0.0f;  // the record's "fd" field
  P position{};

  friend bool operator==(const history_record&, const history_record&) = default;
};

}  // namespace dla::io
