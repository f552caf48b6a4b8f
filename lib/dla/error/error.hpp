// The toolkit's one error value: what failed, in words a program can print,
// and the operating-system error code behind it when there is one. Libraries
// return it inside `dla::expected`; only a program's entry turns it into a
// message on stderr and an exit status.
#pragma once

#include <string>
#include <utility>

namespace dla {

struct error {
  // One line, no trailing newline, without any "error: " prefix.
  std::string message;
  // errno of the failure, 0 when the failure is not an OS error.
  int os_code = 0;

  error() = default;
  explicit error(std::string text, int code = 0) : message(std::move(text)), os_code(code) {}
};

}  // namespace dla
