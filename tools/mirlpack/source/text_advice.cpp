/*
 * Works out the hints shown for text the packer cannot take, without converting any of it. UTF-16
 * is recognised by its mark or by where its zero bytes fall. For 8-bit text, each byte from 80h up
 * is scored under three encodings and the highest sum names the guess. A character without a code
 * page 852 byte is looked up in a fixed table. The functions keep no state between calls, and the
 * table of Hungarian letters serves both the scoring and the character shown in the hint.
 */
#include "source/text_advice.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codepage/cp852.h"

namespace mirl::pack {

namespace {

// The Hungarian accented letters, which Windows-1250 and ISO 8859-2 give the same bytes.
struct Letter {
  uint8_t byte;     // Windows-1250 and ISO 8859-2
  char32_t letter;  // what it is
};
// Searched both ways: by byte for the Windows-1250 and ISO 8859-2 scores, and by character for
// code page 852, whose bytes for these letters differ.
constexpr Letter kHungarianLatin2[] = {
    {0xC1, U'Á'}, {0xC9, U'É'}, {0xCD, U'Í'}, {0xD3, U'Ó'}, {0xD6, U'Ö'}, {0xD5, U'Ő'},
    {0xDA, U'Ú'}, {0xDC, U'Ü'}, {0xDB, U'Ű'}, {0xE1, U'á'}, {0xE9, U'é'}, {0xED, U'í'},
    {0xF3, U'ó'}, {0xF6, U'ö'}, {0xF5, U'ő'}, {0xFA, U'ú'}, {0xFC, U'ü'}, {0xFB, U'ű'},
};

// Windows-1250's printable characters from 80h to 9Fh that Hungarian texts use (Word's
// quotes, dashes, the ellipsis), and the letters of other languages there.
constexpr Letter kWindows1250High[] = {
    {0x84, U'„'}, {0x85, U'…'}, {0x91, U'‘'}, {0x92, U'’'}, {0x93, U'“'},
    {0x94, U'”'}, {0x96, U'–'}, {0x97, U'—'}, {0x80, U'€'}, {0x95, U'•'},
    {0x8A, U'Š'}, {0x8C, U'Ś'}, {0x8D, U'Ť'}, {0x8E, U'Ž'}, {0x8F, U'Ź'},
    {0x9A, U'š'}, {0x9C, U'ś'}, {0x9D, U'ť'}, {0x9E, U'ž'}, {0x9F, U'ź'},
};

bool IsHungarianLetter(char32_t c) {
  return std::any_of(std::begin(kHungarianLatin2), std::end(kHungarianLatin2),
                     [c](const Letter& l) { return l.letter == c; });
}

std::optional<char32_t> Find(const Letter* begin, const Letter* end, uint8_t byte) {
  const auto found = std::find_if(begin, end, [byte](const Letter& l) { return l.byte == byte; });
  if (found == end) return std::nullopt;
  return found->letter;
}

// Hungarian letters weigh most, other Latin letters a little, and the rest counts against the
// encoding. A0h is á and scores 2; C4h is a box-drawing line and scores -1. The multiplication and
// division signs lie among the letters in Unicode, so they are excluded by value.
int Cp852Score(uint8_t byte) {
  const char32_t c = codepage::Cp852ToUnicode(byte);
  if (IsHungarianLetter(c)) return 2;
  if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return 1;
  return -1;  // box drawing, symbols
}

int Latin2Score(uint8_t byte) {
  if (Find(std::begin(kHungarianLatin2), std::end(kHungarianLatin2), byte)) return 2;
  // D7h and F7h are the multiplication and division signs here too, hence neutral.
  if (byte >= 0xC0) return byte == 0xD7 || byte == 0xF7 ? 0 : 1;
  if (byte >= 0xA0) return 0;
  return -2;  // C1 control characters
}

// Equal to Latin2Score from A0h up, so the two sums can differ only through bytes from 80h to 9Fh.
int Windows1250Score(uint8_t byte) {
  if (byte >= 0xA0) return Latin2Score(byte);
  if (Find(std::begin(kWindows1250High), std::end(kWindows1250High), byte)) return 1;
  // The five bytes listed have no character in Windows-1250 and count as much against it as
  // against ISO 8859-2. The others missing from the table are neutral.
  return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98 ? -2 : 0;
}

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[byte >> 4], kDigits[byte & 15], 'h'};
}

std::string Utf8(char32_t c) {
  std::string out;
  codepage::AppendUtf8(out, c);
  return out;
}

}  // namespace

std::optional<std::string> Utf16Name(std::string_view source) {
  if (source.size() >= 2) {
    // The casts matter where char is signed: the byte FFh would be -1 and never equal 0xFF.
    const auto b0 = static_cast<uint8_t>(source[0]), b1 = static_cast<uint8_t>(source[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      return "UTF-16 (little-endian, with a byte-order mark: Notepad's \"Unicode\")";
    }
    if (b0 == 0xFE && b1 == 0xFF) return "UTF-16 (big-endian, with a byte-order mark)";
  }
  // Without a mark: Latin letters in UTF-16 have a 0 byte beside each letter.
  const size_t pairs = std::min<size_t>(source.size(), 2048) / 2;
  if (pairs < 2) return std::nullopt;
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < pairs; ++i) {
    if (source[2 * i] == '\0') ++even;
    if (source[2 * i + 1] == '\0') ++odd;
  }
  // Little-endian puts the zero second: "Hi" is 48h 00h 69h 00h, giving odd 2 and even 0 of 2
  // pairs. Only 40% of the pairs need a zero, as letters like ő (U+0151) have none, while the
  // other side must stay below 10%.
  if (odd * 10 >= pairs * 4 && even * 10 < pairs) {
    return "UTF-16 (little-endian, without a byte-order mark)";
  }
  if (even * 10 >= pairs * 4 && odd * 10 < pairs) {
    return "UTF-16 (big-endian, without a byte-order mark)";
  }
  return std::nullopt;
}

std::string EightBitGuess(std::string_view source, size_t at) {
  int cp852 = 0, latin2 = 0, windows = 0;
  for (const char ch : source) {
    const auto byte = static_cast<uint8_t>(ch);
    // ASCII bytes mean the same in all three encodings and say nothing about which it is.
    if (byte < 0x80) continue;
    cp852 += Cp852Score(byte);
    latin2 += Latin2Score(byte);
    windows += Windows1250Score(byte);
  }
  const uint8_t byte = at < source.size() ? static_cast<uint8_t>(source[at]) : 0;
  std::string name;
  std::optional<char32_t> shown;
  // Code page 852 must beat both others; a tie goes to Windows-1250. The bytes 93h E1h 94h (a
  // quoted á) score 4 as code page 852 (ô, ß, ö), 4 as Windows-1250 and -2 as ISO 8859-2, so
  // Windows-1250 is named.
  if (cp852 > latin2 && cp852 > windows) {
    name = "code page 852";
    shown = codepage::Cp852ToUnicode(byte);
  } else {
    // The Windows sum is never below the ISO 8859-2 one, so otherwise they are equal and nothing
    // tells the two apart.
    name = windows > latin2 ? "Windows-1250" : "Windows-1250 or ISO 8859-2";
    shown = Find(std::begin(kHungarianLatin2), std::end(kHungarianLatin2), byte);
    if (!shown && windows > latin2) {
      shown = Find(std::begin(kWindows1250High), std::end(kWindows1250High), byte);
    }
  }
  std::string text = "it looks like " + name;
  // The byte is explained only if its character is known: a letter outside the tables, such as C4h
  // under Windows-1250, leaves the encoding's name alone.
  if (shown && *shown >= 0xA0) text += " (the byte " + Hex(byte) + " here is " + Utf8(*shown) + ")";
  return text;
}

// An empty name means the character is not in the table. A name with an empty substitute, as for
// the zero-width characters, means there is nothing to write in its place.
CharacterAdvice AdviceFor(char32_t c) {
  struct Known {
    char32_t code_point;
    const char* name;
    const char* substitute;
  };
  static constexpr Known kKnown[] = {
      {0x201E, "DOUBLE LOW-9 QUOTATION MARK", "\""},
      {0x201C, "LEFT DOUBLE QUOTATION MARK", "\""},
      {0x201D, "RIGHT DOUBLE QUOTATION MARK", "\""},
      {0x201F, "DOUBLE HIGH-REVERSED-9 QUOTATION MARK", "\""},
      {0x2033, "DOUBLE PRIME", "\""},
      {0x201A, "SINGLE LOW-9 QUOTATION MARK", "'"},
      {0x2018, "LEFT SINGLE QUOTATION MARK", "'"},
      {0x2019, "RIGHT SINGLE QUOTATION MARK", "'"},
      {0x201B, "SINGLE HIGH-REVERSED-9 QUOTATION MARK", "'"},
      {0x2032, "PRIME", "'"},
      {0x2039, "SINGLE LEFT-POINTING ANGLE QUOTATION MARK", "<"},
      {0x203A, "SINGLE RIGHT-POINTING ANGLE QUOTATION MARK", ">"},
      {0x2010, "HYPHEN", "-"},
      {0x2011, "NON-BREAKING HYPHEN", "-"},
      {0x2012, "FIGURE DASH", "-"},
      {0x2013, "EN DASH", "-"},
      {0x2014, "EM DASH", "-"},
      {0x2015, "HORIZONTAL BAR", "-"},
      {0x2212, "MINUS SIGN", "-"},
      {0x2026, "HORIZONTAL ELLIPSIS", "..."},
      {0x2022, "BULLET", "*"},
      {0x2002, "EN SPACE", " "},
      {0x2003, "EM SPACE", " "},
      {0x2007, "FIGURE SPACE", " "},
      {0x2009, "THIN SPACE", " "},
      {0x200A, "HAIR SPACE", " "},
      {0x202F, "NARROW NO-BREAK SPACE", " "},
      {0x20AC, "EURO SIGN", "EUR"},
      {0x2122, "TRADE MARK SIGN", "(TM)"},
      {0x00A9, "COPYRIGHT SIGN", "(C)"},
      {0x00AE, "REGISTERED SIGN", "(R)"},
      {0x00BD, "VULGAR FRACTION ONE HALF", "1/2"},
      {0x200B, "ZERO WIDTH SPACE", ""},
      {0xFEFF, "ZERO WIDTH NO-BREAK SPACE (a byte-order mark inside the text)", ""},
  };
  for (const auto& known : kKnown) {
    if (known.code_point == c) return {known.name, known.substitute};
  }
  return {};
}

}  // namespace mirl::pack
