// Video BIOS text output, DAC blocks, refresh and display combination; the BIOS's own
// font and the issue's Font8x16 with the proportions the text pages rely on.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

// Calls the emulated video BIOS directly and checks what it leaves in video memory, the cursor,
// the DAC, the rendered frame and the fake host's console, then checks the shapes of two 8x16
// fonts. Text tests set a mode first, because it homes the cursor and decides whether characters
// become pixels or character and attribute cells. ExpectCell12 takes its expected pixels from
// VideoBios::Font(), so it proves the drawing but not the glyphs. Those are covered by the
// proportion helpers, which work on raw glyph pointers so that the built-in font and the one read
// from disk pass through the same letter rules.
const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Pixel (x, y) of mode 12h video memory, one byte per pixel.
uint8_t Pixel12(Pc& pc, int x, int y) { return pc.vga.video_memory()[y * 640 + x]; }

// Checks that the 8x16 cell at text (row, column) shows `character` in `colour` on 0.
void ExpectCell12(Pc& pc, int row, int column, uint8_t character, uint8_t colour) {
  const auto& font = VideoBios::Font();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // A glyph is 16 bytes, one per pixel row, with bit 7 leftmost. 'H' is 72, so its rows are
      // bytes 1152 to 1167.
      const bool set = font[static_cast<size_t>(character * 16 + y)] & (0x80 >> x);
      // A failed ASSERT leaves only this helper, so a wrong cell reports its first bad pixel and
      // the calling test goes on.
      ASSERT_EQ(Pixel12(pc, column * 8 + x, row * 16 + y), set ? colour : 0)
          << "row " << row << " column " << column << " y " << y << " x " << x;
    }
  }
}

TEST(BiosText, WriteStringInModeTwelveDrawsInTheColour) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  // Write mode 1 moves the cursor past the text: two characters from column 10 leave it at column
  // 12.
  t.pc.video_bios.WriteString(1, 3, {2, 10}, Bytes("Hi"), 2);
  ExpectCell12(t.pc, 2, 10, 'H', 3);
  ExpectCell12(t.pc, 2, 11, 'i', 3);
  EXPECT_EQ(t.pc.video_bios.GetCursor().row, 2);
  EXPECT_EQ(t.pc.video_bios.GetCursor().column, 12);
  // On screen the glyph's set pixels show DAC entry 3.
  auto frame = std::make_unique<Frame>();
  t.pc.vga.Render(*frame);
  int coloured = 0;
  // Text row 2 covers pixel rows 32 to 47, and columns 10 and 11 cover x from 80 to 95.
  for (int y = 32; y < 48; ++y) {
    for (int x = 80; x < 96; ++x) {
      const uint8_t p = frame->pixels[static_cast<size_t>(y * 640 + x)];
      EXPECT_TRUE(p == 0 || p == 3);
      coloured += p == 3;
    }
  }
  // An empty area would pass the loop above, so this makes sure that something was drawn.
  EXPECT_GT(coloured, 20);
}

TEST(BiosText, WriteStringModeZeroKeepsTheCursor) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  // The cursor is parked away from both the start and the end of the text, so a move by the write
  // cannot go unnoticed.
  t.pc.video_bios.SetCursor({5, 5});
  t.pc.video_bios.WriteString(0, 4, {1, 0}, Bytes("A"), 1);
  ExpectCell12(t.pc, 1, 0, 'A', 4);
  EXPECT_EQ(t.pc.video_bios.GetCursor().row, 5);
  EXPECT_EQ(t.pc.video_bios.GetCursor().column, 5);
}

TEST(BiosText, TeletypeControlCharacters) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t row, column;
  };
  // All cases start at row 3, column 4. LF changes only the row, so "ab\n" ends at column 6. The
  // 76 x's fill columns 4 to 79, and the cursor then goes to column 0 of row 4.
  const std::vector<Case> cases = {
      {"characters move right", "abc", 3, 7},
      {"CR goes to column 0", "ab\r", 3, 0},
      {"LF goes down a row", "ab\n", 4, 6},
      {"LF CR as the adapter menu writes it", "ab\n\r", 4, 0},
      {"BS goes back", "ab\b", 3, 5},
      {"BEL does not move", std::string("a\a", 2), 3, 5},
      {"wrap past column 79", std::string(76, 'x'), 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestPc t;
    t.pc.video_bios.SetMode(0x12);
    t.pc.video_bios.SetCursor({3, 4});
    for (char ch : c.text) t.pc.video_bios.Teletype(static_cast<uint8_t>(ch), 2);
    EXPECT_EQ(t.pc.video_bios.GetCursor().row, c.row);
    EXPECT_EQ(t.pc.video_bios.GetCursor().column, c.column);
  }
}

TEST(BiosText, TeletypeScrollsAtTheBottom) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  // Mode 12h has 480 / 16 = 30 text rows, so row 29 is the last one.
  t.pc.video_bios.SetCursor({29, 0});
  t.pc.video_bios.Teletype('A', 5);
  ExpectCell12(t.pc, 29, 0, 'A', 5);
  t.pc.video_bios.Teletype('\r', 5);
  // There is no row 30, so the LF scrolls the picture up by one text row and the cursor stays on
  // row 29. The 'A' moves to row 28.
  t.pc.video_bios.Teletype('\n', 5);
  EXPECT_EQ(t.pc.video_bios.GetCursor().row, 29);
  ExpectCell12(t.pc, 28, 0, 'A', 5);
  // The space glyph has no set pixels, so this demands that the new bottom row is entirely 0,
  // whatever colour is passed.
  ExpectCell12(t.pc, 29, 0, ' ', 5);
}

TEST(BiosText, TextModeCellsAndScroll) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x03);
  uint8_t* cells = t.pc.vga.video_memory();
  const uint8_t pairs[] = {'O', 0x1F, 'K', 0x4E};
  // In write mode 3 the text alternates characters and attributes. The count of 2 is in
  // characters, so four bytes are read, and the separate attribute argument of 0 does not reach
  // the cells.
  t.pc.video_bios.WriteString(3, 0, {0, 0}, pairs, 2);
  EXPECT_EQ(cells[0], 'O');
  EXPECT_EQ(cells[1], 0x1F);
  EXPECT_EQ(cells[2], 'K');
  EXPECT_EQ(cells[3], 0x4E);
  EXPECT_EQ(t.pc.video_bios.GetCursor().column, 2);
  // Teletype keeps the cell's attribute.
  t.pc.video_bios.SetCursor({0, 0});
  t.pc.video_bios.Teletype('Q', 0x70);
  EXPECT_EQ(cells[0], 'Q');
  EXPECT_EQ(cells[1], 0x1F);
  t.pc.video_bios.SetCursor({24, 79});
  // Writing in the last cell wraps at once and scrolls, so the Z is found on row 23 while the
  // cursor waits at the start of row 24.
  t.pc.video_bios.Teletype('Z', 0);
  EXPECT_EQ(t.pc.video_bios.GetCursor().row, 24);
  EXPECT_EQ(t.pc.video_bios.GetCursor().column, 0);
  EXPECT_EQ(cells[(23 * 80 + 79) * 2], 'Z');
  EXPECT_EQ(cells[(24 * 80 + 79) * 2], ' ');
  EXPECT_EQ(cells[0], ' ');  // row 0 scrolled away
}

TEST(BiosText, EverythingWrittenReachesTheConsole) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  // The length of 8 includes the LF and CR before the six letters.
  t.pc.video_bios.WriteString(1, 3, {0, 0}, Bytes("\n\rCHOOSE"), 8);
  // The escape \xA0 ends by itself because r is not a hex digit. A following letter from a to f
  // would be taken into it.
  for (char ch : std::string("k\xA0r\r\n")) t.pc.video_bios.Teletype(static_cast<uint8_t>(ch), 7);
  const uint8_t pairs[] = {'O', 0x1F, 'K', 0x1F};
  // Of these four bytes only O and K may reach the console, not the attributes.
  t.pc.video_bios.WriteString(2, 0, {5, 0}, pairs, 2);
  EXPECT_EQ(t.host.console, "\n\rCHOOSEk\xC3\xA1r\r\nOK");  // A0h is a-acute in code page 852
}

TEST(BiosText, ModeSetPutsTheCursorHomeAndTellsTheHost) {
  test::TestPc t;
  t.pc.video_bios.SetCursor({7, 7});
  t.pc.video_bios.SetMode(0x12);
  EXPECT_EQ(t.pc.video_bios.GetCursor().row, 0);
  EXPECT_EQ(t.pc.video_bios.GetCursor().column, 0);
  // Counts the mode set above and nothing from building the PC.
  EXPECT_EQ(t.host.mode_changes, 1);
  t.pc.video_bios.SetMode(0x77);  // unknown: nothing changes
  EXPECT_EQ(t.host.mode_changes, 1);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kVga640x480x16);
}

TEST(BiosDac, BlockWriteAndRead) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  const uint8_t block[] = {1, 2, 3, 63, 64, 0xFF, 10, 20, 30};
  t.pc.video_bios.SetDacBlock(254, 3, block);  // entries 254, 255, then 0
  EXPECT_EQ(t.pc.vga.dac()[762], 1);
  // Block bytes are cut to six bits on the way in: FFh is stored as 3Fh and 64 as 0. Entry 254
  // starts at byte 762, so these are the blue and green of entry 255.
  EXPECT_EQ(t.pc.vga.dac()[767], 0x3F);
  EXPECT_EQ(t.pc.vga.dac()[766], 0x00);
  EXPECT_EQ(t.pc.vga.dac()[0], 10);
  uint8_t back[9] = {};
  t.pc.video_bios.GetDacBlock(254, 3, back);
  const uint8_t expected[] = {1, 2, 3, 63, 0, 0x3F, 10, 20, 30};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(back[i], expected[i]) << i;
  // The ports see the same registers.
  t.pc.Out8(0x3C7, 255);
  EXPECT_EQ(t.pc.In8(0x3C9), 63);
}

TEST(BiosDac, FadeStepsThroughTheBios) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  std::array<uint8_t, 768> palette{};
  palette[0] = 63;
  palette[1] = 62;
  palette[2] = 1;
  t.pc.video_bios.SetDacBlock(0, 256, palette.data());
  // After 31 steps 63 has become 1 and 62 has become 0, so the last step changes nothing. The 1 is
  // never touched.
  for (int step = 0; step < 32; ++step) {
    t.pc.video_bios.GetDacBlock(0, 256, palette.data());
    // Values below 2 are left alone, since subtracting from them would wrap round to 254 or 255.
    for (auto& v : palette)
      if (v >= 2) v = static_cast<uint8_t>(v - 2);
    t.pc.video_bios.SetDacBlock(0, 256, palette.data());
  }
  EXPECT_EQ(t.pc.vga.dac()[0], 1);
  EXPECT_EQ(t.pc.vga.dac()[1], 0);
  EXPECT_EQ(t.pc.vga.dac()[2], 1);
}

TEST(BiosMisc, RefreshControlAndDisplayCombination) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  // The argument is reversed compared with SetRefresh: 1 turns refresh off and 0 turns it on. The
  // result 12h is the BIOS's sign that the function is supported.
  EXPECT_EQ(t.pc.video_bios.RefreshControl(1), 0x12);
  EXPECT_FALSE(t.pc.vga.refresh_on());
  auto frame = std::make_unique<Frame>();
  t.pc.vga.Render(*frame);
  EXPECT_TRUE(frame->blank);
  EXPECT_EQ(t.pc.video_bios.RefreshControl(0), 0x12);
  EXPECT_TRUE(t.pc.vga.refresh_on());
  uint8_t active = 0;
  EXPECT_EQ(t.pc.video_bios.DisplayCombination(active), 0x1A);
  // Display code 08h is a VGA with a colour analogue monitor.
  EXPECT_EQ(active, 0x08);
}

// ---- fonts ----

struct Extent {
  // Rows count from 0 at the top of the cell to 15. Both stay -1 for a glyph with no pixels.
  int top = -1, bottom = -1;
};

// Scans downwards, keeping the first non-empty row as top and overwriting bottom at each later
// one. Gaps inside are ignored, so an accent on row 0 over a letter ending on row 11 gives 0 and
// 11.
Extent RowsOf(const uint8_t* glyph) {
  Extent e;
  for (int r = 0; r < 16; ++r) {
    if (glyph[r] == 0) continue;
    if (e.top < 0) e.top = r;
    e.bottom = r;
  }
  return e;
}

// The source tree: MIRL_SOURCE_DIR, or else three folders above this file.
std::filesystem::path SourceDir() {
  // A variable that is set but empty counts as not set. The path is returned without checking that
  // it exists.
  if (const char* root = std::getenv("MIRL_SOURCE_DIR"); root != nullptr && *root != 0) {
    return root;
  }
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

std::optional<std::vector<uint8_t>> ReadIssueFont() {
  // Binary mode keeps the bytes from being translated as line ends. The length is not checked
  // here, so the caller must do that before indexing glyphs.
  std::ifstream in(SourceDir() / "issue" / "font" / "mirl8x16.bin", std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Proportion rules shared by both fonts, for the ASCII letters.
void ExpectLetterProportions(const uint8_t* font) {
  for (int c = 'A'; c <= 'Z'; ++c) {
    const Extent e = RowsOf(font + c * 16);
    EXPECT_EQ(e.top, 2) << char(c);
    EXPECT_EQ(e.bottom, c == 'Q' ? 13 : 11) << char(c);  // only the Q's tail goes lower
  }
  for (char c : std::string("acemnorsuvwxz")) {
    const Extent e = RowsOf(font + c * 16);
    EXPECT_EQ(e.top, 5) << c;
    EXPECT_EQ(e.bottom, 11) << c;
  }
  // Tall letters may start on row 2 or 3, but they share the baseline on row 11 with the capitals
  // and small letters.
  for (char c : std::string("bdfhklt")) {
    const Extent e = RowsOf(font + c * 16);
    EXPECT_GE(e.top, 2) << c;
    EXPECT_LE(e.top, 3) << c;
    EXPECT_EQ(e.bottom, 11) << c;
  }
  for (char c : std::string("gjpqy")) EXPECT_EQ(RowsOf(font + c * 16).bottom, 13) << c;
  for (int c = 0; c < 256; ++c) {
    if (c >= 0xB0 && c <= 0xDF) continue;  // box drawing and blocks fill the cell
    if (c == 0x08 || c == 0x0A || c == 0xF4 || c == 0xF5) continue;  // ◘ ◙ ⌠ ⌡
    // Keeps rows 14 and 15 free so that lines of text do not touch. Empty glyphs pass with -1.
    EXPECT_LE(RowsOf(font + c * 16).bottom, 13) << std::hex << c;
  }
  EXPECT_EQ(RowsOf(font).top, -1);
  EXPECT_EQ(RowsOf(font + 0x20 * 16).top, -1);
  // 07h: a small filled dot.
  const Extent dot = RowsOf(font + 7 * 16);
  // Must come first: an empty glyph has top and bottom at -1, a difference of 0, which would pass
  // the height check.
  ASSERT_GE(dot.top, 0);
  EXPECT_LE(dot.bottom - dot.top, 4);
  EXPECT_GE(dot.top, 4);
}

// An accented capital: accent on rows 0 and 1, row 2 empty, the letter on rows 3 to 11.
void ExpectAccentedCapital(const uint8_t* glyph, int code) {
  SCOPED_TRACE(code);
  EXPECT_NE(glyph[0] | glyph[1], 0);
  EXPECT_EQ(glyph[2], 0);
  EXPECT_NE(glyph[3], 0);
  EXPECT_NE(glyph[11], 0);
  // The OR above is satisfied by ink on either accent row. This one insists on row 0.
  EXPECT_EQ(RowsOf(glyph).top, 0);
  EXPECT_EQ(RowsOf(glyph).bottom, 11);
}

// An accented lower-case letter: accent on rows 2 and 3, row 4 empty, letter rows 5-11.
void ExpectAccentedSmall(const uint8_t* glyph, int code) {
  SCOPED_TRACE(code);
  EXPECT_EQ(glyph[0] | glyph[1], 0);
  EXPECT_NE(glyph[2] | glyph[3], 0);
  EXPECT_EQ(glyph[4], 0);
  EXPECT_NE(glyph[5], 0);
  EXPECT_EQ(RowsOf(glyph).bottom, 11);
}

TEST(BiosFont, ProportionsOfCodePage437) {
  const uint8_t* font = VideoBios::Font().data();
  ExpectLetterProportions(font);
  for (int c : {0x8E, 0x8F, 0x90, 0x99, 0x9A, 0xA5}) ExpectAccentedCapital(font + c * 16, c);
  for (int c : {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x88, 0x89, 0x8A, 0x8B, 0x8C,
                0x8D, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4}) {
    ExpectAccentedSmall(font + c * 16, c);
  }
  // Box drawing lines meet the cell's edges.
  EXPECT_NE(font[0xBA * 16], 0);         // ║ top row
  EXPECT_NE(font[0xBA * 16 + 15], 0);    // ║ bottom row
  EXPECT_EQ(font[0xDB * 16 + 7], 0xFF);  // █
  // The lower half block is empty at the top and full at the bottom. The side blocks use F0h for
  // the left four pixels and 0Fh for the right four.
  EXPECT_EQ(font[0xDC * 16 + 0], 0x00);  // ▄
  EXPECT_EQ(font[0xDC * 16 + 15], 0xFF);
  EXPECT_EQ(font[0xDD * 16 + 3], 0xF0);  // ▌
  EXPECT_EQ(font[0xDE * 16 + 3], 0x0F);  // ▐
  EXPECT_EQ(font[0xDF * 16 + 0], 0xFF);  // ▀
}

TEST(IssueFont, ProportionsAndHungarianLetters) {
  const auto file = ReadIssueFont();
  ASSERT_TRUE(file.has_value()) << SourceDir() / "issue/font/mirl8x16.bin";
  // 256 glyphs of 16 bytes. The pointer arithmetic below relies on this size, so the test stops
  // here if it differs.
  ASSERT_EQ(file->size(), 4096u);
  const uint8_t* font = file->data();
  ExpectLetterProportions(font);
  for (int c : {0x8A, 0x8F, 0xA5, 0xB5, 0xD6, 0xE0, 0xE9, 0xEB, 0x90, 0x99, 0x9A}) {
    ExpectAccentedCapital(font + c * 16, c);
  }
  for (int c : {0x8B, 0x93, 0x96, 0xA4, 0xFB, 0x81, 0x82, 0x94, 0xA0, 0xA1, 0xA2, 0xA3}) {
    ExpectAccentedSmall(font + c * 16, c);
  }
  // Compares all 16 rows of two glyphs. It holds a pointer into the file's buffer, so the vector
  // must stay alive and unchanged while it is used.
  auto same = [font](int a, int b) {
    return std::equal(font + a * 16, font + a * 16 + 16, font + b * 16);
  };
  EXPECT_TRUE(same(0x8F, 0xB5));  // Á twice
  EXPECT_TRUE(same(0x8B, 0x93));  // ő twice
  EXPECT_TRUE(same(0x96, 0xFB));  // ű twice
  EXPECT_FALSE(same(0x8A, 0x8B));
  EXPECT_FALSE(same(0x8F, 0x41));  // the accent makes it differ from A
  // Ő and Ö share the letter and differ in the accent; so do ű and ü.
  EXPECT_TRUE(std::equal(font + 0x8A * 16 + 3, font + 0x8A * 16 + 16, font + 0x99 * 16 + 3));
  EXPECT_FALSE(same(0x8A, 0x99));
  EXPECT_FALSE(same(0x96, 0x81));
  // Everywhere else the repertoire is code page 437, as in the BIOS font.
  const std::array<int, 13> hungarian = {0x8A, 0x8B, 0x8F, 0x93, 0x96, 0xA4, 0xA5,
                                         0xB5, 0xD6, 0xE0, 0xE9, 0xEB, 0xFB};
  const auto& bios = VideoBios::Font();
  for (int c = 0; c < 256; ++c) {
    const bool replaced = std::find(hungarian.begin(), hungarian.end(), c) != hungarian.end();
    const bool equal = std::equal(font + c * 16, font + c * 16 + 16, bios.begin() + c * 16);
    // Works both ways: a code in the list must differ from the BIOS glyph, and a code outside it
    // must match exactly. Changing any other glyph in either font alone therefore fails here.
    EXPECT_EQ(equal, !replaced) << std::hex << c;
  }
}

}  // namespace
}  // namespace mirl::platform
