#pragma once
// Text for the archival edition's files: the glyphs as UTF-8 characters, escaping
// for HTML and JSON, and the search's word rule. The word rule is defined here once: the
// index is built with it and the site carries it as a table (WordRuleJson) that the
// search page, the hit marking of an article page and the browser test all read.

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "base/io.h"
#include "editions/html_layout.h"

namespace mirl::pack {

// The character that shows glyph b in the edition's text and font: the code page 852
// character, and for the control bytes (which have no printable character) a place of the
// Private Use Area, E000h + b.
char32_t GlyphCharacter(uint8_t b);
std::array<char32_t, 256> GlyphCharacters();
std::string Utf8(const Bytes& glyphs);

std::string Escape(const std::string& text);      // for HTML text and attribute values
std::string JsonString(const std::string& text);  // a quoted JSON string, safe in <script>
std::string Trim(const std::string& text);        // without leading and trailing blanks
std::string Digits(int value, int width);         // decimal, zero-padded to `width`
std::string LineText(const PageLine& line);       // its glyphs as text, pictures left out

// The word rule: a word is a run of word characters; each word character stands in the
// index for its folded form, lower case without accents ("Á" and "á" are "a", "ő" is "o"),
// so that a query with or without accents, in any case, finds the same words. Letters and
// digits of ASCII and the Latin letters of U+00C0 to U+017F are word characters, each
// standing for the base letter the key gives it (data/issue_identity.h). Returns ""
// for a character that is not one.
std::string FoldedWordCharacter(char32_t c);
// The folded words of a run of glyphs added to `words`; `word` carries a word that goes on
// into the next run (call with a blank glyph to end it).
void CollectWords(const Bytes& glyphs, std::set<std::string>& words, std::string& word);
// The folded words of UTF-8 text.
std::set<std::string> FoldedWords(const std::string& utf8);
// The rule as a JSON object: every word character (as a UTF-8 string) with its folded form.
std::string WordRuleJson();

}  // namespace mirl::pack
