// The table of contents: BuildTocIndex and DrawTocPage, on small texts and on the sample
// issue's own TocText, font and logo.

#include <gtest/gtest.h>

#include "display_support.h"
#include "text/glyphs.h"
#include "text/toc_pages.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

// One table-of-contents line drawn as DrawTocPage draws it: each glyph's shadow in colour
// 7 at (+2, +2), then its face, 9 pixels apart; 0xAB turns the rest of the line to 73.
void PaintTocLine(std::vector<uint8_t>& screen, const uint8_t* font, const uint8_t* line,
                  uint8_t colour, int x, int y) {
  // The 31 bytes are the text of the line; the CR LF that completes its 33 bytes is not read.
  for (int i = 0; i < 31; ++i) {
    const uint8_t b = line[i];
    // The mark takes no cell: x stays, and the next glyph goes where the mark would have been.
    if (b == 0xAB) {
      colour = 73;
      continue;
    }
    // Shadow and face are painted glyph by glyph, not in two passes. The last shadow column, x +
    // 9, is the first face column of the next glyph, which therefore covers it. In the same way
    // the lowest two shadow rows reach into the line below.
    PaintGlyph(screen, font, b, 7, x + 2, y + 2);
    PaintGlyph(screen, font, b, colour, x, y);
    x += 9;
  }
}

std::vector<std::string> NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("LINE " + std::to_string(i));
  return lines;
}

// Starts the reader on the given lines and builds the index at once, so a test can read the index
// or draw a page straight away.
struct TocFixture : ReaderFixture {
  explicit TocFixture(const std::vector<std::string>& lines)
      : ReaderFixture(CardConfig(F::kEt4000)) {
    FillDistinctFont(builder.tables().font);
    // The lines must be in the builder before Start(), which fixes the text.
    builder.Toc(lines);
    Program& p = Start();
    UseFamily(p, F::kEt4000);
    BuildTocIndex(p);
  }
  Program& p() { return *program; }
};

// A block is 20 lines and a page holds two of them, so 80 lines are four blocks and the last page
// is 1. Lines that do not fill a block are not counted: 59 lines give two blocks, as 40 do.
TEST(BuildTocIndex, CountsCompleteBlocks) {
  struct Case {
    int lines;
    uint16_t last_page;
  };
  for (const auto& c :
       std::vector<Case>{{40, 0}, {41, 0}, {59, 0}, {80, 1}, {82, 1}, {120, 2}, {160, 3}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    TocFixture fx(NumberedLines(c.lines));
    EXPECT_EQ(fx.p().text.TocLastPage, c.last_page);
    const int blocks = c.lines / 20;
    // The loop includes k == blocks, the offset at which the last complete block ends. For 40
    // lines the entries are 0, 660 and 1320, at 33 bytes a line.
    for (int k = 0; k <= blocks; ++k)
      EXPECT_EQ(fx.p().text.TocBlockIndex[k], 20 * 33 * k) << "block " << k;
    // A zero entry follows the end offset and closes the index.
    EXPECT_EQ(fx.p().text.TocBlockIndex[blocks + 1], 0);
  }
}

TEST(DrawTocPage, LayoutOfAPageAndLinesAfterTheLastBlockNeverDrawn) {
  auto lines = NumberedLines(82);
  // The second mark in a line that is already highlighted changes no colour and takes no cell, so
  // X follows the blank directly.
  lines[3] =
      "\xAB"
      "HEAD "
      "\xAB"
      "X";
  lines[25] =
      "AB"
      "\xAB"
      "CD";
  // Both pages are drawn from the same 82 lines, each by a fresh reader with an empty screen.
  for (uint16_t page : {0, 1}) {
    SCOPED_TRACE("page " + std::to_string(page));
    TocFixture fx(lines);
    fx.p().text.TocPage = page;
    DrawTocPage(fx.p());
    std::vector<uint8_t> expected(kScreenBytes, 0);
    const uint8_t* font = fx.tables->font;
    const std::string header = "Mirl CD Magazine      page";
    for (int i = 0; i < 26; ++i)
      PaintGlyph(expected, font, static_cast<uint8_t>(header[i]), 4, 260 + 8 * i, 62);
    const std::string counter = page == 0 ? "01/02" : "02/02";
    for (int i = 0; i < 5; ++i)
      PaintGlyph(expected, font, static_cast<uint8_t>(counter[i]), 4, 480 + 8 * i, 62);
    for (int column = 0; column < 2; ++column)
      for (int row = 0; row < 20; ++row) {
        const int slot = 40 * page + 20 * column + row;
        PaintTocLine(expected, font, fx.tables->toc_text + 33 * slot, 4, column == 0 ? 20 : 330,
                     100 + 16 * row);
      }
    EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), expected), -1);
  }
}

}  // namespace
}  // namespace mirl::test

#ifdef MIRL_HAVE_SAMPLE_ISSUE
namespace mirl::test {
namespace {

// The reader on the sample issue with its index built and the first page selected, ready for
// DrawTocPage.
struct SampleToc : SampleReader {
  SampleToc() : SampleReader(CardConfig(F::kEt4000)) {
    BuildTocIndex(p());
    p().text.TocPage = 0;
  }
  // Points at the bytes of a line inside the issue's own table, 33 bytes a slot; `slot` is not
  // checked.
  const uint8_t* Line(int slot) const { return data::kIssueTables.toc_text + 33 * slot; }
};

TEST(SampleTableOfContents, FourBlocksAndTwoPages) {
  SampleToc s;
  EXPECT_EQ(s.p().text.TocLastPage, 1);
  // Entry 4 is 2640, the end of the fourth block. The two lines left of the 82 make no block, so
  // entry 5 is zero.
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(s.p().text.TocBlockIndex[k], 20 * 33 * k);
  EXPECT_EQ(s.p().text.TocBlockIndex[5], 0);
  EXPECT_EQ(data::kIssueTables.toc_lines, 82u);
}

// The logo, MIRL.CEL, as extracted from the program file.
struct Cel {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
};
// Width and height are read low byte first from bytes 2 to 5: 40h 01h would be 320. The pixels
// start at byte 800. Data shorter than that gives a size of 0 x 0, which callers have to test for
// before they trust a comparison.
Cel Logo() {
  const auto bytes = SampleItem("MIRL.CEL");
  Cel c;
  if (bytes.size() < 800) return c;
  c.w = bytes[2] | bytes[3] << 8;
  c.h = bytes[4] | bytes[5] << 8;
  c.pixels.assign(bytes.begin() + 800, bytes.end());
  return c;
}

TEST(SampleTableOfContents, TheFirstPage) {
  SampleToc s;
  DrawTocPage(s.p());
  const auto screen = ScreenCopy(s.t.pc);
  const uint8_t* font = data::kIssueTables.font;
  // The header with its counter 01/02.
  std::vector<uint8_t> expected(kScreenBytes, 0);
  const std::string header = "Mirl CD Magazine      page";
  for (int i = 0; i < 26; ++i)
    PaintGlyph(expected, font, static_cast<uint8_t>(header[i]), 4, 260 + 8 * i, 62);
  for (int i = 0; i < 5; ++i)
    PaintGlyph(expected, font, static_cast<uint8_t>("01/02"[i]), 4, 480 + 8 * i, 62);
  EXPECT_EQ(FirstDifference(screen, expected, 0, 62, 640, 80), -1);
  // The two highlighted lines at the top of the left column: colour 73, shadow 7.
  ASSERT_EQ(s.Line(0)[0], 0xAB);
  ASSERT_EQ(s.Line(1)[0], 0xAB);
  // Both lines begin with ABh, so the colour 4 passed here is replaced before the first glyph.
  PaintTocLine(expected, font, s.Line(0), 4, 20, 100);
  PaintTocLine(expected, font, s.Line(1), 4, 20, 116);
  // The area stops at y 134 because the shadow of the second line ends in row 116 + 2 + 15 = 133,
  // and at x 320 to leave out the right column.
  EXPECT_EQ(FirstDifference(screen, expected, 0, 100, 320, 134), -1);
  // The counts show that the lines have visible pixels; two blank lines would also have matched
  // the model.
  int faces = 0, shadows = 0;
  for (int y = 100; y < 134; ++y)
    for (int x = 20; x < 310; ++x) {
      faces += screen[static_cast<size_t>(640 * y + x)] == 73;
      shadows += screen[static_cast<size_t>(640 * y + x)] == 7;
      EXPECT_NE(screen[static_cast<size_t>(640 * y + x)], 4) << x << "," << y;
    }
  EXPECT_GT(faces, 0);
  EXPECT_GT(shadows, 0);
  // The logo with its top-left corner at (20, 148): row 3 of the left column.
  const auto logo = Logo();
  ASSERT_GT(logo.w, 0);
  // The loop below indexes by width and height, so the pixel data must have exactly that size.
  ASSERT_EQ(logo.pixels.size(), static_cast<size_t>(logo.w) * logo.h);
  int drawn = 0;
  for (int r = 0; r < logo.h; ++r)
    for (int c = 0; c < logo.w; ++c) {
      const uint8_t v = logo.pixels[static_cast<size_t>(r * logo.w + c)];
      // Value 0 is transparent and says nothing about the screen. The count of the other pixels
      // makes sure that something was compared.
      if (v == 0) continue;
      ++drawn;
      ASSERT_EQ(screen[static_cast<size_t>(640 * (148 + r) + 20 + c)], v)
          << "logo pixel " << c << "," << r;
    }
  EXPECT_GT(drawn, 0);
}

TEST(SampleTableOfContents, Slots80And81AreNeverDrawn) {
  // The second page ends with slot 79: below its last row nothing is drawn, and the
  // screen is what slots 60 to 79 give.
  SampleToc s;
  s.p().text.TocPage = 1;
  DrawTocPage(s.p());
  const auto screen = ScreenCopy(s.t.pc);
  std::vector<uint8_t> expected(kScreenBytes, 0);
  const uint8_t* font = data::kIssueTables.font;
  // The last row is at y 404 and its shadow ends at y 421, so the comparison down to 480 also
  // demands that the rows below are empty.
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 20; ++row)
      PaintTocLine(expected, font, s.Line(40 + 20 * column + row), 4, column == 0 ? 20 : 330,
                   100 + 16 * row);
  // Page 2 holds no picture: the columns are glyphs only.
  EXPECT_EQ(FirstDifference(screen, expected, 0, 100, 640, 480), -1);
}

TEST(SampleTableOfContents, NextTextColourRecoloursPlainLinesAndTheHeaderButNotHighlights) {
  SampleToc s;
  DrawTocPage(s.p());
  const auto before = ScreenCopy(s.t.pc);
  NextTextColour(s.p());
  // Without the clearing, pixels of the first drawing that the second one missed would stay and
  // hide the fault.
  ClearScreen(s.p());
  DrawTocPage(s.p());
  const auto after = ScreenCopy(s.t.pc);
  const auto logo = Logo();
  int recoloured = 0, highlighted = 0;
  for (int y = 62; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The whole rectangle of the logo is skipped, its transparent pixels included, because a
      // logo pixel of value 4 is not text and must not be expected to change.
      if (x >= 20 && x < 20 + logo.w && y >= 148 && y < 148 + logo.h)
        continue;  // the logo keeps its colours
      const size_t n = static_cast<size_t>(640 * y + x);
      // Outside the logo, a pixel of 4 is taken for plain text and must become 104, the next
      // colour of the cycle. Shadows, highlights and the empty background must stay as they were.
      if (before[n] == 4) {
        ASSERT_EQ(after[n], 104) << x << "," << y;
        ++recoloured;
      } else {
        ASSERT_EQ(after[n], before[n]) << x << "," << y;
        highlighted += before[n] == 73;
      }
    }
  EXPECT_GT(recoloured, 0);
  EXPECT_GT(highlighted, 0);
  // The header is among the recoloured.
  int header = 0;
  // The area takes in the header text from x 260 and the counter, whose five glyphs from x 480 end
  // at x 519.
  for (int y = 62; y < 78; ++y)
    for (int x = 260; x < 520; ++x) header += after[static_cast<size_t>(640 * y + x)] == 104;
  EXPECT_GT(header, 0);
}

}  // namespace
}  // namespace mirl::test
#endif
