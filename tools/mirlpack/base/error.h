#pragma once
// Errors of the packer. Every problem with a source or a program file becomes one
// PackError whose text names where it is ("issue.txt:12:5: ...", "MIRL#CD.EXE: offset
// 1234: ..."); the command line prints it and exits with status 1.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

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

// The errors of one build, gathered so that a build names every error in its sources at
// once, as a compiler does: each step that may fail runs through Keep, which keeps what it
// throws and lets the build go on with the next file or line. At kLimit errors the build
// stops (TooManyErrors); ThrowIfAny ends it with all of them.
class TooManyErrors : public PackError {
 public:
  using PackError::PackError;
};

class ErrorList {
 public:
  static constexpr size_t kLimit = 20;

  // Runs `step`; true when it went through, false when it threw a PackError (kept).
  template <class Step>
  bool Keep(Step&& step) {
    try {
      step();
      return true;
    } catch (const TooManyErrors&) {
      throw;
    } catch (const PackError& error) {
      Add(error.what());
      return false;
    }
  }
  // Keeps `message` ("FILE:LINE:COLUMN: WHAT"); at the limit, throws the list.
  void Add(const std::string& message);
  bool empty() const { return messages_.empty(); }
  size_t size() const { return messages_.size(); }
  // Throws one PackError holding every message, one a line (one alone as it is), when any.
  void ThrowIfAny() const;

 private:
  std::string Text() const;
  std::vector<std::string> messages_;
};

}  // namespace mirl::pack
