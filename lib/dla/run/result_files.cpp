// The result files' names and which a run writes.
#include "dla/run/result_files.hpp"

namespace dla::run {

// The views point at string literals, so they stay valid for the whole program.
std::string_view file_name(result_file file) {
  switch (file) {
    case result_file::positions:
      return "positions.csv";
    case result_file::box_count:
      return "boxcount.csv";
    case result_file::dimension:
      return "dimension.json";
    case result_file::picture:
      return "aggregate.png";
    case result_file::fit_figure:
      return "dimension.png";
    case result_file::point_cloud:
      return "aggregate.ply";
    case result_file::run_record:
      return "run.json";
  }
  // Reached only by a value that is none of the enumerators; the result is then an empty view.
  return {};
}

namespace {

// The files --no-pictures leaves out: what is drawn, not measured.
bool is_picture(result_file f) {
  return f == result_file::picture || f == result_file::fit_figure || f == result_file::point_cloud;
}

}  // namespace

std::vector<result_file> result_files_of(space::kind kind, bool fitted, bool pictures) {
  const space::kind_row& row = space::row(kind);
  std::vector<result_file> files;
  // Filtering the full list keeps its order, so the result needs no sorting.
  for (result_file f : all_result_files) {
    if (f == result_file::box_count && !row.box_count_table) continue;
    if (f == result_file::point_cloud && !row.solid) continue;
    // The fit figure must also pass the picture test below: it needs both a fit and pictures,
    // while dimension.json is listed even without a fit.
    if (f == result_file::fit_figure && !fitted) continue;
    if (!pictures && is_picture(f)) continue;
    files.push_back(f);
  }
  return files;
}

}  // namespace dla::run
