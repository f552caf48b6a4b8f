// The names of the rules the rows list and the rows' file headers.
#include "dla/space/kind.hpp"

namespace dla::space {

// The rows are indexed by their kind.
static_assert([] {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // row() indexes the table by enumerator value, so a row out of place would answer for another
    // kind; here it stops the build instead.
    if (static_cast<std::size_t>(kinds[i].id) != i) return false;
  }
  return true;
}());

std::vector<std::string_view> space_names() {
  std::vector<std::string_view> names;
  for (const kind_row& r : kinds) {
    bool seen = false;
    // The rows repeat their space (lattice, lattice, continuum, continuum), so a name is added
    // only at its first appearance, which keeps table order.
    for (std::string_view n : names) seen = seen || n == r.space;
    if (!seen) names.push_back(r.space);
  }
  return names;
}

std::string column_header(kind k) {
  std::string header;
  for (std::string_view c : row(k).column_names()) {
    if (!header.empty()) header += ',';
    header += c;
  }
  return header;
}

std::optional<kind> kind_of_header(std::string_view header, coordinate_type coordinates) {
  for (const kind_row& r : kinds) {
    // The header alone is ambiguous: "x,y" belongs to both square and continuum_2d, and the
    // coordinate type decides between them. The match is exact, and the first matching row wins.
    if (r.coordinates == coordinates && column_header(r.id) == header) return r.id;
  }
  return std::nullopt;
}

std::string_view release_name(release_rule rule) {
  return rule == release_rule::octant ? "octant" : "sphere";
}

std::optional<release_rule> release_from_name(std::string_view name) {
  // Exact, case-sensitive match; any other spelling gives nullopt rather than the default rule.
  if (name == "sphere") return release_rule::sphere;
  if (name == "octant") return release_rule::octant;
  return std::nullopt;
}

std::string_view walk_name(walk_rule rule) {
  return rule == walk_rule::jumps ? "jumps" : "steps";
}

std::optional<walk_rule> walk_from_name(std::string_view name) {
  if (name == "steps") return walk_rule::steps;
  if (name == "jumps") return walk_rule::jumps;
  return std::nullopt;
}

}  // namespace dla::space
