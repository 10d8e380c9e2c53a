// DrawGlyph straight into the window, the header line's texts and the colour cycle.

#include <gtest/gtest.h>

#include "display_support.h"
#include "text/glyphs.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

// Gives the values 90h to C4h, none of which is a colour the tests draw with (138, the highest, is
// 8Ah). 640 % 53 is 4, so a pixel written one row too low or in the wrong bank meets a different
// background value.
uint8_t Background(uint32_t n) { return static_cast<uint8_t>(0x90 + n % 53); }

// Keeps a model of video memory beside the real one: a test draws with the code under test into
// the card's memory, repeats the drawing with PaintGlyph in `expected`, and compares the two with
// ExpectScreen.
struct GlyphFixture : ReaderFixture {
  explicit GlyphFixture(F family = F::kEt4000) : ReaderFixture(CardConfig(family)) {
    // The font has to be filled before Start(), which makes the program from the builder's tables.
    FillDistinctFont(builder.tables().font);
    Program& p = Start();
    UseFamily(p, family);
    uint8_t* vram = t.pc.vga.video_memory();
    // Five banks are 327680 bytes, but the 640 x 480 screen needs 307200. The 32 rows after it are
    // patterned too, so that a write below the screen shows up. This comes after UseFamily, which
    // leaves a cleared screen.
    for (uint32_t n = 0; n < 5 * 65536u; ++n) vram[n] = Background(n);
    expected.assign(vram, vram + 5 * 65536u);
  }
  Program& p() { return *program; }
  // The whole of video memory up to bank 5 against `expected`.
  void ExpectScreen() {
    const uint8_t* vram = t.pc.vga.video_memory();
    // The first wrong pixel ends the comparison, and its row can be as high as 511 because the
    // rows below the screen are compared as well.
    for (uint32_t n = 0; n < expected.size(); ++n)
      ASSERT_EQ(vram[n], expected[n]) << "pixel (" << n % 640 << ", " << n / 640 << ")";
  }
  std::vector<uint8_t> expected;
};

// A bank is 65536 bytes or 102.4 rows, so a boundary can fall within a glyph row. At (253, 102)
// the first row starts at 640 * 102 + 253 = 65533: three pixels lie in bank 0 and five in bank 1.
// At (300, 95) row 6 of the cell ends in bank 0 and row 7 starts in bank 1.
TEST(DrawGlyph, CellsAcrossBankBoundariesAreDrawnWhole) {
  struct Case {
    const char* name;
    F family;
    int x, y;
  };
  const std::vector<Case> cases = {
      {"inside a row (65,533)", F::kEt4000, 253, 102},
      {"inside a row (65,533)", F::kVesa, 253, 102},
      {"inside a row (65,533)", F::kS3, 253, 102},
      {"inside a row (65,533)", F::kTrident, 253, 102},
      {"between rows 6 and 7", F::kEt4000, 300, 95},
      {"between rows 6 and 7", F::kVesa, 300, 95},
      {"between rows 6 and 7", F::kNcr, 300, 95},
      {"inside a row from bank 3 into bank 4", F::kEt4000, 380, 409},
      {"inside bank 0", F::kEt4000, 10, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FamilyName(c.family) + ": " + c.name);
    GlyphFixture fx(c.family);
    DrawGlyph(fx.p(), 'A', 73, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
    PaintGlyph(fx.expected, fx.tables->font, 'A', 73, c.x, c.y);
    fx.ExpectScreen();
    // The last bank it used stays selected: the bank of the cell's last row.
    EXPECT_EQ(fx.t.pc.vga.WindowBase() >> 16, (640u * (c.y + 15) + c.x + 7) >> 16);
  }
}

TEST(DrawGlyph, SetBitsTakeTheColourAndClearBitsKeepTheScreen) {
  GlyphFixture fx;
  // A glyph of alternating bits: the clear ones must show the background.
  auto& font = fx.tables->font;
  // A glyph is 16 bytes, one a row, with bit 7 leftmost. Row 0 is 55h, which sets columns 1, 3, 5
  // and 7; row 1 is AAh, which sets the others.
  for (int r = 0; r < 16; ++r) font[16 * 0x41 + r] = r % 2 ? 0xAA : 0x55;
  DrawGlyph(fx.p(), 0x41, 5, 100, 200);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) {
      const uint32_t n = 640u * (200 + r) + 100 + c;
      const bool set = ((r % 2 ? 0xAA : 0x55) >> (7 - c)) & 1;
      EXPECT_EQ(fx.Pixel(100 + c, 200 + r), set ? 5 : Background(n)) << r << "," << c;
    }
  // The blank glyphs draw nothing.
  DrawGlyph(fx.p(), 0x20, 9, 300, 300);
  DrawGlyph(fx.p(), 0x00, 9, 310, 300);
  // The two blanks are left out of the model, so any pixel they drew makes the comparison fail.
  PaintGlyph(fx.expected, fx.tables->font, 0x41, 5, 100, 200);
  fx.ExpectScreen();
}

// Unclipped, the columns past x 639 would land at the left of the next row: from x 636, four of
// the eight would go to x 0 to 3. Rows below 479 would reach row 495 at most, still inside the
// memory that ExpectScreen compares.
TEST(DrawGlyph, CellsBeyondTheScreensEdgesWriteNothingOutsideIt) {
  struct Case {
    const char* name;
    int x, y;
  };
  const std::vector<Case> cases = {
      {"four columns past x 639", 636, 100},
      {"wholly past x 639", 640, 100},
      {"far right", 700, 20},
      {"ten rows below y 479", 300, 470},
      {"wholly below the screen", 10, 480},
      {"the bottom right corner", 635, 475},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphFixture fx;
    auto& font = fx.tables->font;
    for (int r = 0; r < 16; ++r) font[16 * 0xDB + r] = 0xFF;  // a full block
    DrawGlyph(fx.p(), 0xDB, 7, static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
    PaintGlyph(fx.expected, fx.tables->font, 0xDB, 7, c.x, c.y);  // clipped to the screen
    fx.ExpectScreen();
  }
}

// The numbers are printed as given, with nothing added, and a current page above the last one is
// not corrected: 10 and 2 give 10/02.
TEST(DrawPageCounter, TwoDigitsEachWithALeadingZero) {
  struct Case {
    uint16_t current, last;
    const char* glyphs;
  };
  const std::vector<Case> cases = {
      {1, 1, "01/01"}, {3, 12, "03/12"}, {99, 99, "99/99"}, {10, 2, "10/02"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyphs);
    GlyphFixture fx;
    fx.p().text.TextColour = 138;
    DrawPageCounter(fx.p(), c.current, c.last);
    for (int i = 0; i < 5; ++i)
      PaintGlyph(fx.expected, fx.tables->font, static_cast<uint8_t>(c.glyphs[i]), 138, 480 + 8 * i,
                 62);
    fx.ExpectScreen();
  }
}

TEST(DrawTocHeader, TheHeaderTextAndTheTableOfContentsCounter) {
  GlyphFixture fx;
  // Pages count from 0 here, so page 1 of last page 1 is shown as 02/02.
  fx.p().text.TocPage = 1;
  fx.p().text.TocLastPage = 1;
  DrawTocHeader(fx.p());
  const std::string header = "Mirl CD Magazine      page";
  ASSERT_EQ(header.size(), 26u);
  for (int i = 0; i < 26; ++i)
    PaintGlyph(fx.expected, fx.tables->font, static_cast<uint8_t>(header[i]), 4, 260 + 8 * i, 62);
  for (int i = 0; i < 5; ++i)
    PaintGlyph(fx.expected, fx.tables->font, static_cast<uint8_t>("02/02"[i]), 4, 480 + 8 * i, 62);
  fx.ExpectScreen();
}

// Title bytes that are markup elsewhere have to appear as glyphs here. They lie 9 pixels apart
// from x 125, so byte 30 is at x 395.
TEST(DrawTitleLine, AllThirtyOneBytesAreGlyphsEvenMarkup) {
  GlyphFixture fx;
  std::string line0 = "FIRST LINE";
  std::string line1 =
      "\xAB"
      "Title \xAC\xAD\xFD"
      "X.CEL \x1A\x07 end";
  line1.resize(31, ' ');
  // A visible last byte proves that the line is drawn to its end, which a padding blank could not
  // show.
  line1[30] = 'Z';
  // The builder's TocText is fixed at Start(): write the lines into the tables directly.
  std::string text = std::string(line0).append(31 - line0.size(), ' ') + "\r\n" + line1 + "\r\n";
  std::memcpy(fx.tables->toc_text, text.data(), text.size());
  fx.tables->toc_text[text.size()] = 0;
  DrawTitleLine(fx.p(), 1);
  for (int i = 0; i < 31; ++i)
    PaintGlyph(fx.expected, fx.tables->font, static_cast<uint8_t>(line1[i]), 4, 125 + 9 * i, 62);
  fx.ExpectScreen();
}

TEST(NextTextColour, CyclesThroughFourColours) {
  GlyphFixture fx;
  Program& p = fx.p();
  EXPECT_EQ(p.text.TextColour, 4);
  EXPECT_EQ(p.text.TextColourStep, 1);
  // The fourth call brings back step 1 and colour 4; the fifth shows that the cycle then repeats
  // from there.
  const std::vector<std::pair<int, int>> expected = {{2, 104}, {3, 138}, {4, 75}, {1, 4}, {2, 104}};
  for (const auto& [step, colour] : expected) {
    NextTextColour(p);
    EXPECT_EQ(p.text.TextColourStep, step);
    EXPECT_EQ(p.text.TextColour, colour);
  }
}

}  // namespace
}  // namespace mirl::test
