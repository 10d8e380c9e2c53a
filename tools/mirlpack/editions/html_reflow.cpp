#include "editions/html_reflow.h"

#include <string>

#include "editions/html_text.h"

namespace mirl::pack {

LineFlow FlowOf(const PageLine& line) {
  // The line's characters, a picture as '\1', with the blanks around a picture dropped.
  std::u32string text;
  for (const LinePiece& piece : line.pieces) {
    if (piece.picture) {
      while (!text.empty() && text.back() == U' ') text.pop_back();
      text += U'\1';
      continue;
    }
    for (uint8_t b : piece.glyphs) {
      const char32_t c = GlyphCharacter(b);
      if (c == U' ' && !text.empty() && text.back() == U'\1') continue;
      text += c;
    }
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  std::u32string words;  // without the pictures
  for (char32_t c : text) {
    if (c != U'\1') words += c;
  }
  if (words.empty()) return text.empty() ? LineFlow::kBlank : LineFlow::kProse;
  if (text[0] == U' ') return LineFlow::kFixed;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0x2500 && c <= 0x259F) return LineFlow::kFixed;
    if (c == U' ' && i + 1 < text.size() && text[i + 1] == U' ') return LineFlow::kFixed;
  }
  // List marks; glyph 07h is the issue font's bullet, which articles use as one ({x07}).
  if (text.size() >= 2 &&
      (text[0] == U'-' || text[0] == U'*' || text[0] == 0x2022 || text[0] == 0x2013 ||
       text[0] == 0xB7 || text[0] == GlyphCharacter(0x07)) &&
      text[1] == U' ') {
    return LineFlow::kItem;
  }
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= U'0' && text[digits] <= U'9') ++digits;
  if (digits > 0 && digits <= 3 && digits + 1 < text.size() &&
      (text[digits] == U'.' || text[digits] == U')') && text[digits + 1] == U' ') {
    return LineFlow::kItem;
  }
  return LineFlow::kProse;
}

}  // namespace mirl::pack
