// Reading and writing DIR/plan.tsv.
#include "dla/sweep/plan_file.hpp"

#include <cerrno>

#include "dla/file/file.hpp"
#include "dla/sweep/files.hpp"

namespace dla::sweep {

// Ties the pure plan functions to a folder: both readers load plan.tsv, parse it and put the
// folder in front of a parse error. read_plan treats an absent file as an error, while make_plan
// takes it as an empty plan for extend_plan to fill. Writing comes last, after the refusals, so a
// damaged or foreign plan is not overwritten.
std::filesystem::path plan_path(const std::filesystem::path& dir) {
  return dir / "plan.tsv";
}

expected<std::vector<task>> read_plan(const std::filesystem::path& dir) {
  auto text = read_file_if_present(plan_path(dir));
  if (!text) return unexpected(std::move(text).error());
  if (!*text) return unexpected(error(plan_path(dir).string() + " does not exist", ENOENT));
  auto tasks = parse_plan(**text);
  if (!tasks) {
    return unexpected(error(dir.string() + "/" + tasks.error().message));
  }
  return tasks;
}

expected<std::vector<task>> make_plan(const std::filesystem::path& dir, const sweep_space& space) {
  if (auto made = make_folders(dir); !made) return unexpected(std::move(made).error());
  auto text = read_file_if_present(plan_path(dir));
  if (!text) return unexpected(std::move(text).error());
  std::vector<task> existing;
  if (*text) {
    auto parsed = parse_plan(**text);
    if (!parsed) return unexpected(error(dir.string() + "/" + parsed.error().message));
    existing = std::move(parsed).value();
  }
  auto tasks = extend_plan(existing, space);
  if (!tasks) return unexpected(error(dir.string() + ": " + tasks.error().message));
  // extend_plan only appends, so an equal size means an unchanged plan and the write can be
  // skipped.
  if (tasks->size() != existing.size()) {
    if (auto written = file::write_whole_file(plan_path(dir), render_plan(*tasks)); !written) {
      return unexpected(std::move(written).error());
    }
  }
  return tasks;
}

}  // namespace dla::sweep
