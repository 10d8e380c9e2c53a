/*
 * Turns glyph bytes into characters, strings into HTML and JSON, and both kinds of text into
 * search words. Shown text and indexed words both start from GlyphCharacter, so the index sees the
 * characters the page shows. Glyph runs, UTF-8 text and the exported table all fold through
 * FoldedWordCharacter, so a change there reaches the three together. Nothing is kept between
 * calls: a word cut by the end of a run stays with the caller.
 */
#include "editions/html_text.h"

#include "codepage/cp852.h"
#include "data/issue_identity.h"

namespace mirl::pack {

char32_t GlyphCharacter(uint8_t b) {
  // Caught before the code page lookup: 1Bh becomes U+E01B, 7Fh becomes U+E07F.
  if (b < 0x20 || b == 0x7F) return char32_t{0xE000} + b;
  return codepage::Cp852ToUnicode(b);
}

std::array<char32_t, 256> GlyphCharacters() {
  std::array<char32_t, 256> characters{};
  for (unsigned b = 0; b < 256; ++b) characters[b] = GlyphCharacter(static_cast<uint8_t>(b));
  return characters;
}

std::string Utf8(const Bytes& glyphs) {
  std::string out;
  for (uint8_t b : glyphs) codepage::AppendUtf8(out, GlyphCharacter(b));
  return out;
}

// One pass over the input, so an ampersand written here is not escaped again. Apostrophes pass
// unchanged, so an attribute value needs double quotes around it.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else if (c == '<') {
      out += "\\u003c";  // never "</script" inside a script
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // Empty or all blanks: substr from npos would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LineText(const PageLine& line) {
  std::string text;
  for (const LinePiece& piece : line.pieces) {
    if (!piece.picture) text += Utf8(piece.glyphs);
  }
  return text;
}

// 7 at width 3 gives 007; 1234 stays whole.
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

std::string FoldedWordCharacter(char32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return std::string(1, static_cast<char>(c));
  if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
  // The letters with diacritics: the base letter the key takes for them too.
  const char base = data::identity_detail::BaseLetter(static_cast<uint32_t>(c));
  return base == 0 ? "" : std::string(1, base);
}

void CollectWords(const Bytes& glyphs, std::set<std::string>& words, std::string& word) {
  for (uint8_t b : glyphs) {
    const std::string folded = FoldedWordCharacter(GlyphCharacter(b));
    if (!folded.empty()) {
      word += folded;
      continue;
    }
    // Separators in a row leave `word` empty, and the set must not hold an empty word.
    if (!word.empty()) words.insert(word);
    word.clear();
  }
}

std::set<std::string> FoldedWords(const std::string& utf8) {
  std::set<std::string> words;
  std::string word;
  for (size_t i = 0; i <= utf8.size(); ++i) {
    // The step past the end reads as a blank, which ends a word that reaches the end of the text.
    char32_t c = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : U' ';
    if (c >= 0xC0 && c < 0xF8) {
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      // Keeps the lead byte's value bits: for C3h A9h, C3h & 1Fh is 3, then 3 << 6 | 29h is E9h,
      // "é".
      c &= 0x3Fu >> extra;
      for (; extra > 0 && i + 1 < utf8.size(); --extra) c = c << 6 | (utf8[++i] & 0x3F);
    }
    const std::string folded = FoldedWordCharacter(c);
    if (!folded.empty()) {
      word += folded;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

std::string WordRuleJson() {
  std::string json = "{";
  const auto add = [&json](char32_t c) {
    const std::string folded = FoldedWordCharacter(c);
    if (folded.empty()) return;
    std::string character;
    codepage::AppendUtf8(character, c);
    // Longer than the opening brace means an entry is already there.
    if (json.size() > 1) json += ',';
    json += JsonString(character) + ":" + JsonString(folded);
  };
  for (char32_t c = '0'; c <= '9'; ++c) add(c);
  for (char32_t c = 'A'; c <= 'Z'; ++c) add(c);
  for (char32_t c = 'a'; c <= 'z'; ++c) add(c);
  for (char32_t c = 0xC0; c < 0x180; ++c) add(c);
  return json + "}";
}

}  // namespace mirl::pack
