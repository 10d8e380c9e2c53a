#include "html_text.h"

#include "codepage/cp852.h"

namespace mirl::pack {

char32_t GlyphCharacter(uint8_t b) {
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
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

namespace {

// The base letters of U+00C0 to U+017F, one entry per character ("" for the two that are
// no letters, the multiplication and division signs): what each is without its accent.
constexpr const char* kLatinBase[0x180 - 0xC0] = {
    // U+00C0: À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00D0: Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "ss",
    // U+00E0: à á â ã ä å æ ç è é ê ë ì í î ï
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00F0: ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "y",
    // U+0100: Ā ā Ă ă Ą ą Ć ć Ĉ ĉ Ċ ċ Č č Ď ď
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "d",
    "d",
    // U+0110: Đ đ Ē ē Ĕ ĕ Ė ė Ę ę Ě ě Ĝ ĝ Ğ ğ
    "d",
    "d",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "g",
    "g",
    "g",
    "g",
    // U+0120: Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ Ĩ ĩ Ī ī Ĭ ĭ Į į
    "g",
    "g",
    "g",
    "g",
    "h",
    "h",
    "h",
    "h",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    // U+0130: İ ı Ĳ ĳ Ĵ ĵ Ķ ķ ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "i",
    "i",
    "ij",
    "ij",
    "j",
    "j",
    "k",
    "k",
    "k",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    // U+0140: ŀ Ł ł Ń ń Ņ ņ Ň ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "l",
    "l",
    "l",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "o",
    "o",
    "o",
    "o",
    // U+0150: Ő ő Œ œ Ŕ ŕ Ŗ ŗ Ř ř Ś ś Ŝ ŝ Ş ş
    "o",
    "o",
    "oe",
    "oe",
    "r",
    "r",
    "r",
    "r",
    "r",
    "r",
    "s",
    "s",
    "s",
    "s",
    "s",
    "s",
    // U+0160: Š š Ţ ţ Ť ť Ŧ ŧ Ũ ũ Ū ū Ŭ ŭ Ů ů
    "s",
    "s",
    "t",
    "t",
    "t",
    "t",
    "t",
    "t",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    // U+0170: Ű ű Ų ų Ŵ ŵ Ŷ ŷ Ÿ Ź ź Ż ż Ž ž ſ
    "u",
    "u",
    "u",
    "u",
    "w",
    "w",
    "y",
    "y",
    "y",
    "z",
    "z",
    "z",
    "z",
    "z",
    "z",
    "s",
};

}  // namespace

std::string FoldedWordCharacter(char32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return std::string(1, static_cast<char>(c));
  if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
  if (c >= 0xC0 && c < 0x180) return kLatinBase[c - 0xC0];
  return "";
}

void CollectWords(const Bytes& glyphs, std::set<std::string>& words, std::string& word) {
  for (uint8_t b : glyphs) {
    const std::string folded = FoldedWordCharacter(GlyphCharacter(b));
    if (!folded.empty()) {
      word += folded;
      continue;
    }
    if (!word.empty()) words.insert(word);
    word.clear();
  }
}

std::set<std::string> FoldedWords(const std::string& utf8) {
  std::set<std::string> words;
  std::string word;
  for (size_t i = 0; i <= utf8.size(); ++i) {
    char32_t c = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : U' ';
    if (c >= 0xC0 && c < 0xF8) {
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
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
