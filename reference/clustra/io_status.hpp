// The outcome of a file operation of the engine, as a value: 0 for success,
// otherwise the errno code of the failure. The entry turns it into a message.
#pragma once

#include <string>
#include <system_error>

namespace clustra {

struct IoStatus {
  int error = 0;

  bool ok() const { return error == 0; }
  // The system's text for the error, such as "No space left on device".
  std::string describe() const { return std::generic_category().message(error); }
};

}  // namespace clustra
