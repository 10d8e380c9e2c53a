// DrawArticleText and its markup on small article pages.

#include <gtest/gtest.h>

#include "display_support.h"
#include "text/glyphs.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

// One expected glyph, with the top-left pixel of its 8 x 16 cell.
struct Cell {
  uint8_t glyph;
  uint8_t colour;
  int x, y;
};

// A 16 x 16 picture of colour 31h with a transparent pixel at (5, 5).
std::vector<uint8_t> PicturePixels() {
  std::vector<uint8_t> px(256, 0x31);
  px[5 * 16 + 5] = 0;
  return px;
}

// Starts the reader with one picture, PIC, and a black screen. Tests put a page in the article
// buffer, draw it, build the same screen in `expected` with Paint and PaintPicture, and compare.
struct ArticleFixture : ReaderFixture {
  ArticleFixture() : ReaderFixture(CardConfig(F::kEt4000)) {
    FillDistinctFont(builder.tables().font);
    // The picture and the font go into the builder before Start(), as the program is made from
    // them there.
    builder.StartPictureSection();
    builder.Picture("PIC", MakeCel(16, 16, PicturePixels()));
    Program& p = Start();
    UseFamily(p, F::kEt4000);  // a cleared screen
    expected.assign(kScreenBytes, 0);
  }
  Program& p() { return *program; }
  // The buffer is zeroed first, so a text shorter than it is followed by 00h. The size of the
  // string is used, not a terminator, so a text may itself begin with 00h. Nothing checks that the
  // text fits.
  void SetText(const std::string& text) {
    auto& buffer = program->content.ArticleBuffer;
    buffer.fill(0);
    std::memcpy(buffer.data(), text.data(), text.size());
  }
  // Cells are painted in list order and a later one covers an earlier one where they overlap, so
  // the list must follow the text.
  void Paint(const std::vector<Cell>& cells) {
    for (const auto& c : cells) PaintGlyph(expected, tables->font, c.glyph, c.colour, c.x, c.y);
  }
  // Pixels of value 0 leave what lies beneath. There is no clipping: the whole 16 x 16 picture
  // must be on the screen.
  void PaintPicture(int x, int y) {
    const auto px = PicturePixels();
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        if (px[static_cast<size_t>(16 * r + c)] != 0)
          expected[static_cast<size_t>(640 * (y + r) + x + c)] = 0x31;
  }
  std::vector<uint8_t> expected;
};

// Each line gets its own CR LF, the last one too, so an empty `line` gives n blank lines of two
// bytes each.
std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}

TEST(DrawArticleText, Markup) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Cell> cells;
    bool picture_at_pen = false;  // the 16x16 picture at (10, 100) before the cells
  };
  // Twenty lines from y 100, 15 apart, put the last at y 385. The case that uses them has 25
  // lines, and the other five must not appear.
  std::vector<Cell> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back({'A', 4, 10, 100 + 15 * i});
  // The literals are split after a hex escape because the compiler would take a following A, B or
  // C as more of its digits. Colour 4 is plain text, 73 follows ABh and 83 follows ADh.
  const std::vector<Case> cases = {
      {"1Ah first draws nothing",
       "\x1A"
       "AB\r\nCD",
       {}},
      {"00h first draws nothing", std::string("\0AB\r\nCD", 7), {}},
      {"plain text, 8 pixels a glyph, 15 a line",
       "AB\r\nC",
       {{'A', 4, 10, 100}, {'B', 4, 18, 100}, {'C', 4, 10, 115}}},
      {"1Ah ends the page",
       "AB\x1A"
       "CD",
       {{'A', 4, 10, 100}, {'B', 4, 18, 100}}},
      {"highlight across a line end stays on",
       "\xAB"
       "AB\r\nCD",
       {{'A', 73, 10, 100}, {'B', 73, 18, 100}, {'C', 73, 10, 115}, {'D', 73, 18, 115}}},
      {"MarkNormal without a previous colour changes nothing",
       "A\xAC"
       "B\xAC\r\n\xAC"
       "C",
       {{'A', 4, 10, 100}, {'B', 4, 18, 100}, {'C', 4, 10, 115}}},
      {"MarkNormal ends a highlight",
       "\xAB"
       "A\xAC"
       "B",
       {{'A', 73, 10, 100}, {'B', 4, 18, 100}}},
      {"emphasis",
       "A\xAD"
       "B\r\nC",
       {{'A', 4, 10, 100}, {'B', 83, 18, 100}, {'C', 83, 10, 115}}},
      {"07h is the dot glyph",
       "\x07"
       "A\x07",
       {{0x07, 4, 10, 100}, {'A', 4, 18, 100}, {0x07, 4, 26, 100}}},
      {"LF alone is ignored",
       "A\nB\n\nC",
       {{'A', 4, 10, 100}, {'B', 4, 18, 100}, {'C', 4, 26, 100}}},
      {"the 20th line end ends the page", Lines(25, "A"), twenty},
      {"a picture followed by text: the text over the picture",
       "\xFD"
       "PIC.CELAB\r\nC",
       {{'A', 4, 10, 100}, {'B', 4, 18, 100}, {'C', 4, 10, 115}},
       true},
      {"the written extension is not compared",
       "\xFD"
       "PIC.XYZA",
       {{'A', 4, 10, 100}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArticleFixture fx;
    fx.SetText(c.text);
    // The second argument is the offset in the article buffer at which the page starts.
    DrawArticleText(fx.p(), 0);
    // The picture goes into the model first, since the text after it is drawn from the same pen
    // position and covers it.
    if (c.picture_at_pen) fx.PaintPicture(10, 100);
    fx.Paint(c.cells);
    EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
  }
}

// A full page: lines across the bank boundaries at rows 102, 204 and 307, one colour per
// line so that the row the lines share shows which was drawn last, and a picture in a line
// across a boundary with glyphs over it. The screen must be what drawing cell after cell
// in text order gives.
TEST(DrawArticleText, AFullPageIsDrawnAsCellAfterCellInTextOrder) {
  ArticleFixture fx;
  std::string text;
  const uint8_t colours[3] = {4, 73, 83};
  // The marks give colours 4, 73 and 83 in turn. Highlight is followed by emphasis with no ACh
  // between them, and the next ACh must still go back to 4, not to 73.
  const char* const marks[3] = {"\xAC", "\xAB", "\xAD"};
  for (int line = 0; line < 20; ++line) {
    const int y = 100 + 15 * line;
    text += marks[line % 3];
    for (int i = 0; i < 78; ++i) {
      // This line is at y 295, so the 16 rows of the picture cross the boundary in row 307. It
      // covers the bottom row of the line above, and the glyphs 40 and 41 then go over it.
      if (line == 13 && i == 40) {
        text +=
            "\xFD"
            "PIC.CEL";
        fx.PaintPicture(10 + 8 * i, y);
      }
      // The range 21h to 7Ah holds no markup or control byte, so all 78 bytes of a line are glyphs
      // and the last ends at x 633.
      const auto glyph = static_cast<uint8_t>(0x21 + (line * 7 + i) % 90);
      text += static_cast<char>(glyph);
      fx.Paint({{glyph, colours[line % 3], 10 + 8 * i, y}});
    }
    text += "\r\n";
  }
  fx.SetText(text);
  DrawArticleText(fx.p(), 0);
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
  // The bank of the last cell's last row is left selected, as a cell drawn whole leaves it.
  EXPECT_EQ(fx.t.pc.vga.WindowBase() >> 16, (640u * (100 + 15 * 19 + 15) + 10 + 8 * 77 + 7) >> 16);
}

TEST(DrawArticleText, APictureAfterBlanksLiesAtThePenAndThePenDoesNotMove) {
  ArticleFixture fx;
  fx.SetText(
      "\r\n   \xFD"
      "PIC.CEL\xAB"
      "X");
  DrawArticleText(fx.p(), 0);
  // One line end moves the pen to y 115 and three blanks move it 24 pixels, to x 34. The X is
  // expected at the same x, as the picture takes no room in the line.
  fx.PaintPicture(10 + 3 * 8, 115);
  fx.Paint({{'X', 73, 10 + 3 * 8, 115}});
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
}

TEST(DrawArticleText, AHighlightOnAtThe20thLineEndIsOffOnTheNextPage) {
  ArticleFixture fx;
  // Nineteen blank lines are 38 bytes and the highlighted line is 4, so the second page starts at
  // offset 42, on the B.
  const std::string page1 = Lines(19, "") +
                            "\xAB"
                            "A\r\n";
  fx.SetText(page1 + "B\r\n");
  DrawArticleText(fx.p(), 0);
  fx.Paint({{'A', 73, 10, 100 + 15 * 19}});
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
  // Both the screen and the model are emptied, so the second comparison sees the second page
  // alone.
  ClearScreen(fx.p());
  DrawArticleText(fx.p(), static_cast<uint16_t>(page1.size()));
  std::fill(fx.expected.begin(), fx.expected.end(), 0);
  fx.Paint({{'B', 4, 10, 100}});
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
}

TEST(DrawArticleText, PlainTextTakesTheCurrentTextColour) {
  ArticleFixture fx;
  NextTextColour(fx.p());
  NextTextColour(fx.p());  // 138
  fx.SetText(
      "A\xAB"
      "B\xAC"
      "C");
  DrawArticleText(fx.p(), 0);
  // After ACh the C has to return to the colour in force when drawing began, 138, and not to the
  // initial 4.
  fx.Paint({{'A', 138, 10, 100}, {'B', 73, 18, 100}, {'C', 138, 26, 100}});
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
}

TEST(DrawArticleText, ALongLineDrawsNothingPastTheRightEdge) {
  ArticleFixture fx;
  fx.SetText(std::string(83, 'M') + "\r\nN");
  DrawArticleText(fx.p(), 0);
  std::vector<Cell> cells;
  // Glyph 78 starts at x 634 and shows six of its columns; glyphs 79 to 82 start at x 642 or more
  // and show nothing.
  for (int i = 0; i < 83; ++i) cells.push_back({'M', 4, 10 + 8 * i, 100});
  cells.push_back({'N', 4, 10, 115});
  fx.Paint(cells);  // clipped at x 639: nothing of the line wraps onto the next rows
  EXPECT_EQ(FirstDifference(ScreenCopy(fx.t.pc), fx.expected), -1);
}

}  // namespace
}  // namespace mirl::test
