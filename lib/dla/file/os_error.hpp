// The description of an operating-system error: the errno code, with its kind
// and text. Every OS error the toolkit reports is described through it (the
// CSV writer and the readers by describe(), the whole-file writes, the folder
// lock and the other file messages by text()), so that the system's words for
// one errno read the same everywhere.
#pragma once

#include <string>
#include <string_view>

#include "dla/error/error.hpp"

namespace dla::file {

struct OsError {
  int code = 0;

  // The system's message for the code, such as "No such file or directory".
  std::string text() const;
  // A short name for the class of error, such as "NotFound" or "StorageFull".
  std::string_view kind() const;
  // "No such file or directory (os error 2, kind NotFound)".
  std::string describe() const;

  // As the toolkit's error value: the description and the code.
  error as_error() const { return error(describe(), code); }

  // The error in errno right now.
  static OsError last();
};

}  // namespace dla::file
