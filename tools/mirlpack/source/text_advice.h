#pragma once
// What to do about a text source the packer cannot take: the encoding a file that is not
// UTF-8 most likely is, and the plain substitute of a character code page 852 lacks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirl::pack {

// When `source` is UTF-16 (with or without a byte-order mark): its name, for example
// "UTF-16 (little-endian, with a byte-order mark: Notepad's \"Unicode\")".
std::optional<std::string> Utf16Name(std::string_view source);

// The 8-bit encoding a source that is not UTF-8 most likely is, judged by its bytes from
// 80h up read as Hungarian text: "Windows-1250", "ISO 8859-2", "Windows-1250 or ISO 8859-2"
// (the two agree on every Hungarian letter) or "code page 852". `at` is the first byte
// that is not UTF-8; the result also says what that byte would be in the encoding.
std::string EightBitGuess(std::string_view source, size_t at);

// A character that code page 852 has no byte for: its Unicode name when it is one of the
// usual ones (typographic quotes, dashes, the ellipsis, spaces of other widths), and what
// to write instead.
struct CharacterAdvice {
  std::string name;        // "DOUBLE LOW-9 QUOTATION MARK", or empty
  std::string substitute;  // "\"", "-", "...", " ", or empty
};
CharacterAdvice AdviceFor(char32_t code_point);

}  // namespace mirl::pack
