// DIR/plan.tsv on disk: reading the plan a folder holds, and making the plan of
// a sweep there (reused, extended or refused as extend_plan decides).
#pragma once

#include <filesystem>
#include <vector>

#include "dla/error/expected.hpp"
#include "dla/sweep/plan.hpp"
#include "dla/sweep/space.hpp"

namespace dla::sweep {

// DIR/plan.tsv.
std::filesystem::path plan_path(const std::filesystem::path& dir);

// The plan in DIR; an error when there is none or it is damaged.
expected<std::vector<task>> read_plan(const std::filesystem::path& dir);

// Creates DIR when missing, and writes DIR/plan.tsv whole for `space`: a new
// plan, or the existing one extended by new seeds (rewritten only when it
// grows). Returns the plan's tasks.
expected<std::vector<task>> make_plan(const std::filesystem::path& dir, const sweep_space& space);

}  // namespace dla::sweep
