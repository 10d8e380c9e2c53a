#pragma once
// Code page 852 (Central European DOS), the reader's character set, and Unicode.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "unicode/utf8.h"

namespace mirl::codepage {

// The Unicode code point of a code page 852 byte. Bytes below 20h are the control
// characters (0Dh, 0Ah, ...), kept as themselves.
char32_t Cp852ToUnicode(uint8_t byte);

// The code page 852 byte of a code point, or nothing when the code page has none.
std::optional<uint8_t> UnicodeToCp852(char32_t code_point);

// Whole texts. Control bytes pass through unchanged.
std::string Cp852ToUtf8(const uint8_t* text, size_t length);
inline std::string Cp852ToUtf8(std::string_view text) {
  return Cp852ToUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Decodes one UTF-8 sequence at `text[pos]`; advances `pos`. Returns nothing (and
// advances by one byte) on a malformed sequence (unicode/utf8.h).
using unicode::DecodeUtf8;
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace mirl::codepage
