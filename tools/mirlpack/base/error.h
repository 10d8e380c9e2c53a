#pragma once
// Errors of the packer. Every problem with a source or a program file becomes one
// PackError whose text names where it is ("issue.txt:12:5: ...", "MIRL#CD.EXE: offset
// 1234: ..."); the command line prints it and exits with status 1.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "files/shown_text.h"

namespace mirl::pack {

// Its text's control bytes (which crafted files may bring into a name or a quoted line:
// terminal escapes, a NUL) are shown escaped, the line ends kept (files::ShownLines).
class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& what) : std::runtime_error(files::ShownLines(what)) {}
};

// "FILE:LINE:COLUMN: WHAT" (line and column from 1; 0 leaves them out).
std::string Where(const std::string& file, size_t line = 0, size_t column = 0);

[[noreturn]] void Fail(const std::string& file, size_t line, size_t column,
                       const std::string& what);
[[noreturn]] inline void Fail(const std::string& file, const std::string& what) {
  Fail(file, 0, 0, what);
}

}  // namespace mirl::pack
