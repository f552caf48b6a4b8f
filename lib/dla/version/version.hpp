// The toolkit's version ("0.1.0"), as the build system declares it. Programs
// print it and the files that record how a result was made carry it.
#pragma once

#include <string_view>

namespace dla::version {

// MAJOR.MINOR.PATCH of the toolkit this was built from.
std::string_view toolkit_version();

}  // namespace dla::version
