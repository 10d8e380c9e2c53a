#pragma once
// Text from files shown in a message or a listing: names and lines from crafted files may
// hold control bytes (an escape sequence, a NUL) that a terminal would act on. ShownText
// writes each such byte as \xHH: the C0 controls, DEL, a byte that is no part of valid
// UTF-8, and the C1 controls written in UTF-8 (U+0080 to U+009F, as \u0080). Everything
// else, UTF-8 letters included, stays as it is.

#include <string>
#include <string_view>

namespace mirl::files {

std::string ShownText(std::string_view text);
// The same for a message of several lines: its line ends ('\n') stay.
std::string ShownLines(std::string_view text);

}  // namespace mirl::files
