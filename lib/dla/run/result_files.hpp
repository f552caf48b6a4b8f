// The files one run leaves in its folder, named once: the result files of a
// finished run (which grow writes, the summary of a sweep reads and
// `dla grow` lists at its end) and the checkpoint of a run stopped or under
// way (which grow writes and a sweep's task resumes from).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "dla/space/kind.hpp"

namespace dla::run {

enum class result_file {
  positions,    // the particles in joining order, the bytes `model` writes
  box_count,    // square lattice: the table `tools box-count` writes
  dimension,    // the dimension report of `dla dimension --json`
  picture,      // the picture of `dla image` with its defaults
  fit_figure,   // the panels of `dla plot`, when a method could be applied
  point_cloud,  // cubic lattice: the particles as a PLY cloud
  run_record,   // parameters, toolkit version, updates, elapsed time, rate
};

// Every result file in the order `dla grow` lists them.
inline constexpr std::array<result_file, 7> all_result_files = {
    result_file::positions,  result_file::box_count,   result_file::dimension, result_file::picture,
    result_file::fit_figure, result_file::point_cloud, result_file::run_record};

// "positions.csv", "boxcount.csv", "dimension.json", "aggregate.png",
// "dimension.png", "aggregate.ply", "run.json".
std::string_view file_name(result_file file);

// The files a finished run in a space of `kind` has written, in listing
// order; `fitted`: whether any dimension estimate could be made; `pictures`:
// whether it drew (not under --no-pictures).
std::vector<result_file> result_files_of(space::kind kind, bool fitted, bool pictures = true);

// Written while a run is stopped or under way, removed at its end.
inline constexpr const char* checkpoint_name = "checkpoint";

}  // namespace dla::run
