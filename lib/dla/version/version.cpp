// The version string compiled in from the build system (DLA_TOOLKIT_VERSION),
// kept in one translation unit so a version change rebuilds only this file.
#include "dla/version/version.hpp"

namespace dla::version {

std::string_view toolkit_version() {
  return DLA_TOOLKIT_VERSION;
}

}  // namespace dla::version
