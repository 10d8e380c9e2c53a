#pragma once
// Text from files shown in a message or a listing: names and lines from crafted files may
// hold control bytes (an escape sequence, a NUL) that a terminal would act on. ShownText
// writes each such byte as \xHH: the C0 controls, DEL, a byte that is no part of valid
// UTF-8, and the C1 controls written in UTF-8 (U+0080 to U+009F, as \u0080). Everything
// else, UTF-8 letters included, stays as it is.

#include <streambuf>
#include <string>
#include <string_view>

namespace mirl::files {

std::string ShownText(std::string_view text);
// The same for a message of several lines: its line ends ('\n') stay.
std::string ShownLines(std::string_view text);

// A stream buffer that passes everything written to it on to `target` as ShownText, line by
// line, keeping line ends and tabs: a program's standard output and error put through it
// (std::cout.rdbuf(&shown)) can never hand a terminal a control byte from a crafted file,
// whichever message or listing carried it. A line goes out when it is complete, at a flush
// of a stream with nothing pending but whole characters, or when the buffer goes.
class ShownStreamBuffer final : public std::streambuf {
 public:
  explicit ShownStreamBuffer(std::streambuf* target) : target_(target) {}
  ShownStreamBuffer(const ShownStreamBuffer&) = delete;
  ShownStreamBuffer& operator=(const ShownStreamBuffer&) = delete;
  ~ShownStreamBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes out the pending text up to `end` (the rest stays pending).
  void Emit(size_t end);
  std::streambuf* target_;
  std::string pending_;
};

}  // namespace mirl::files
