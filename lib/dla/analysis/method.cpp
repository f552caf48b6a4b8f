// The methods' names as users type them and as the JSON output prints them.
#include "dla/analysis/types.hpp"

namespace dla::analysis {

// Turns a method into its spelling through one switch, and a spelling back into a method by
// comparing it with the switch's result for every entry of a fixed list. The spellings therefore
// stand in one place, but a new enumerator needs both a case and a list entry, or its name can't
// be looked up.
std::string_view method_name(method m) {
  switch (m) {
    case method::gyration:
      return "gyration";
    case method::mass_radius:
      return "mass-radius";
    case method::box_counting:
      return "box-counting";
    case method::correlation:
      return "correlation";
    case method::sandbox:
      return "sandbox";
    case method::generalised:
      return "dq";
    case method::lacunarity:
      return "lacunarity";
  }
  return "unknown";
}

std::span<const method> all_method_kinds() {
  static constexpr method kAll[] = {method::gyration,    method::mass_radius, method::box_counting,
                                    method::correlation, method::sandbox,     method::generalised,
                                    method::lacunarity};
  return kAll;
}

std::optional<method> method_from_name(std::string_view name) {
  for (method m : all_method_kinds()) {
    if (method_name(m) == name) return m;
  }
  return std::nullopt;
}

}  // namespace dla::analysis
