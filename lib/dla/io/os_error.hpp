// An operating-system error as a value: the errno code, with its kind and text.
// Shared by the CSV writer and the readers of `tools`, so that every failure
// report that carries an OS error describes it the same way.
#pragma once

#include <string>
#include <string_view>

namespace dla::io {

struct OsError {
  int code = 0;

  // The system's message for the code, such as "No such file or directory".
  std::string text() const;
  // A short name for the class of error, such as "NotFound" or "StorageFull".
  std::string_view kind() const;
  // "No such file or directory (os error 2, kind NotFound)".
  std::string describe() const;

  // The error in errno right now.
  static OsError last();
};

}  // namespace dla::io
