#pragma once
// The one reading of UTF-8 text, for every program and layer: the code page conversion,
// the escaping of shown names, the key and the packer's checks of the manifest
// all decode through it, so that a text one of them takes is a text all of them take.
// It is strict: overlong forms, surrogates (D800h to DFFFh), code points above 10FFFFh and
// cut sequences are malformed. Standard library only, so that the lowest layers use it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mirl::unicode {

// Decodes one UTF-8 sequence at `text[pos]` and advances `pos` past it. A malformed
// sequence gives nothing and advances `pos` by one byte; at the end of the text it gives
// nothing and leaves `pos`.
inline std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  size_t extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;  // smallest value the length may carry (no overlong forms)
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;  // a continuation byte or F8h..FFh where a sequence should start
    return std::nullopt;
  }
  if (text.size() - pos <= extra) {
    ++pos;
    return std::nullopt;
  }
  for (size_t i = 1; i <= extra; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += extra + 1;
  return value;
}

// True when the whole text is well-formed UTF-8.
inline bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (!DecodeUtf8(text, pos)) return false;
  }
  return true;
}

}  // namespace mirl::unicode
