// The JSON renderings of a number and of a string that the reports share: a
// number with the shortest digits that read back the same (null when not
// finite, which JSON cannot hold), a string with the escapes JSON requires
// after its bytes are made valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dla::report {

std::string json_number(double v);
std::string json_string(std::string_view raw);

}  // namespace dla::report
