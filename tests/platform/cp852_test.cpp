// Code page 852 and UTF-8.

#include "codepage/cp852.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace mirl::codepage {
namespace {

// Checks the conversions between code page 852 bytes, Unicode code points and UTF-8 in both
// directions. The first group sends single bytes through Cp852ToUnicode and back through
// UnicodeToCp852, then whole strings through Cp852ToUtf8. The second group tries AppendUtf8 and
// DecodeUtf8 at the length boundaries and on malformed input. The last test joins the two: byte to
// code point to UTF-8 and back to the code point.
TEST(Cp852, HungarianLettersAndLineDrawing) {
  struct Case {
    uint8_t byte;
    char32_t code_point;
  };
  const Case cases[] = {
      {0xA0, U'á'},      {0x82, U'é'},      {0xA1, U'í'}, {0xA2, U'ó'}, {0x94, U'ö'}, {0x8B, U'ő'},
      {0xA3, U'ú'},      {0x81, U'ü'},      {0xFB, U'ű'}, {0xB5, U'Á'}, {0x90, U'É'}, {0xD6, U'Í'},
      {0xE0, U'Ó'},      {0x99, U'Ö'},      {0x8A, U'Ő'}, {0xE9, U'Ú'}, {0x9A, U'Ü'}, {0xEB, U'Ű'},
      {0xC9, U'╔'},      {0xCD, U'═'},      {0xBB, U'╗'}, {0xB3, U'│'}, {0xDB, U'█'}, {0xFE, U'■'},
      {0xFF, U'\u00A0'}, {0xF0, U'\u00AD'}, {0x80, U'Ç'}, {0x4D, U'M'}, {0x24, U'$'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << int{c.byte});
    EXPECT_EQ(Cp852ToUnicode(c.byte), c.code_point);
    EXPECT_EQ(UnicodeToCp852(c.code_point), c.byte);
  }
}

// Bytes below 20h and 7Fh keep their value instead of becoming the glyphs a PC screen shows for
// them, so line ends and 1Ah pass through a text conversion unchanged.
TEST(Cp852, ControlBytesStayThemselves) {
  for (int b = 0; b < 0x20; ++b) EXPECT_EQ(Cp852ToUnicode(static_cast<uint8_t>(b)), char32_t(b));
  EXPECT_EQ(Cp852ToUnicode(0x7F), char32_t{0x7F});
  const std::string text = "a\r\n\x1A";
  EXPECT_EQ(Cp852ToUtf8(text), text);
}

TEST(Cp852, EveryByteHasItsOwnCodePointAndComesBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp852ToUnicode(static_cast<uint8_t>(b));
    // insert() reports false for a value already in the set. Two bytes sharing a code point would
    // leave the reverse conversion unable to return both.
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its code point";
    EXPECT_EQ(UnicodeToCp852(cp), b);
  }
}

TEST(Cp852, CodePointsOutsideTheCodePageHaveNoByte) {
  for (char32_t cp : {U'€', U'ñ', U'Ω', U'ã', char32_t{0x1F600}}) {
    EXPECT_FALSE(UnicodeToCp852(cp).has_value()) << std::hex << uint32_t{cp};
  }
}

TEST(Cp852, MessageBecomesUtf8) {
  // "Nincs XMS Driver a memóriában!" with ó = A2h and á = A0h.
  const uint8_t text[] =
      "Nincs XMS Driver a mem\xA2ri\xA0"
      "ban!";
  // sizeof counts the closing NUL, hence the 1 taken off. The literal is split after \xA0 because
  // a hex escape swallows every hex digit that follows, here the "ba" of "ban!".
  EXPECT_EQ(Cp852ToUtf8(text, sizeof text - 1), "Nincs XMS Driver a memóriában!");
}

TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t code_point;
    const char* utf8;
  };
  // Most entries sit on either side of a length change: 7Fh is the last single byte, 80h the first
  // pair. Inside a range, U+0151 splits into 00101 and 010001, giving C5h 91h.
  const Case cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'ő', "\xC5\x91"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'═', "\xE2\x95\x90"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // Not code points: the replacement character.
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.code_point);
    EXPECT_EQ(out, c.utf8) << std::hex << uint32_t{c.code_point};
  }
}

TEST(Utf8, DecodesWellFormedSequences) {
  const std::string text = "a\xC5\x91\xE2\x95\x90\xF0\x9F\x98\x80";
  size_t pos = 0;
  EXPECT_EQ(DecodeUtf8(text, pos), U'a');
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(DecodeUtf8(text, pos), U'ő');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(DecodeUtf8(text, pos), U'═');
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(DecodeUtf8(text, pos), char32_t{0x1F600});
  EXPECT_EQ(pos, text.size());
  EXPECT_FALSE(DecodeUtf8(text, pos).has_value());  // at the end
  EXPECT_EQ(pos, text.size());
}

TEST(Utf8, MalformedSequencesAreRefusedOneByteAtATime) {
  const char* cases[] = {
      "\x80",              // continuation without a lead
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\x80",      // overlong
      "\xF0\x80\x80\x80",  // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE2\x95",          // cut short
      "\xC5\x41",          // lead followed by ASCII
      "\xF8\x88\x80\x80",  // five-byte form
      "\xFF",
  };
  for (const char* c : cases) {
    const std::string text = c;
    size_t pos = 0;
    EXPECT_FALSE(DecodeUtf8(text, pos).has_value()) << testing::PrintToString(text);
    // A refusal still moves on by one byte, so a decoding loop cannot stall. In C5h 41h the
    // position then stands on the 'A', which is not lost.
    EXPECT_EQ(pos, 1u) << testing::PrintToString(text);
  }
}

TEST(Utf8, RoundTripsEveryCodePageCharacter) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp852ToUnicode(static_cast<uint8_t>(b));
    std::string out;
    AppendUtf8(out, cp);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(out, pos), cp);
    EXPECT_EQ(pos, out.size());
  }
}

}  // namespace
}  // namespace mirl::codepage
