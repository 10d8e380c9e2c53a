#include "text/glyphs.h"

#include <array>
#include <bit>
#include <cstring>

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "data/screen_layout.h"
#include "display/modes.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {
constexpr uint8_t kColourCycle[4] = {4, 104, 138, 75};

// The 8 pixels of a glyph row as byte lanes of a 64-bit word in screen order: bit 7, the
// leftmost pixel, is the byte at the lowest address.
constexpr auto kGlyphRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned column = 0; column < 8; ++column) {
      if ((bits & (0x80u >> column)) == 0) continue;
      const unsigned lane = std::endian::native == std::endian::little ? column : 7 - column;
      masks[bits] |= uint64_t{0xFF} << (8 * lane);
    }
  }
  return masks;
}();

// Paints the set pixels of one glyph row at `at` as one 8-byte word: the set pixels from the
// row's mask in `fill` (the colour in every byte), the others as they were.
void PaintRowWord(uint8_t* at, uint8_t bits, uint64_t fill) {
  const uint64_t mask = kGlyphRowMasks[bits];
  uint64_t pixels;
  std::memcpy(&pixels, at, sizeof pixels);
  pixels = (pixels & ~mask) | (fill & mask);
  std::memcpy(at, &pixels, sizeof pixels);
}

// Where a glyph's pixel walk stands: the next row and column, the window offset there and
// the bank that offset lies in.
struct GlyphWalk {
  const uint8_t* glyph;
  uint8_t colour;
  uint16_t x, y;
  uint8_t row, column;  // column 8: the row's pixels are done, its end is not
  uint16_t o;
  uint8_t bank;
};

// Glyph remainders put off at a bank crossing, drawn together after one selection of the
// next bank (see DrawArticleText).
struct GlyphTails {
  static constexpr int kCapacity = screen::kWidth / screen::kArticleGlyphAdvance + 1;
  GlyphWalk walks[kCapacity];
  int count = 0;
};

// Walks a cell from `w` on with the bank `w.bank` selected: a row that lies in one bank is
// written as one 8-byte word (the set pixels from the row's mask, the others as they were);
// only a row that runs into the next bank goes pixel by pixel. The banks are selected
// exactly where the walk crosses them; with `tails`, the walk stops at a crossing instead
// and is kept there to be finished later. Returns the bank selected at the end.
uint8_t WalkGlyph(Program& p, GlyphWalk w, GlyphTails* tails) {
  uint8_t* window = p.pc.vga.Window();
  const uint64_t fill = uint64_t{0x0101010101010101} * w.colour;
  // BUGFIX: pixels of a cell beyond x 639 or below y 479 are not written: the screen has no
  // clipping of its own and a long line would wrap onto the next row (fixed).
  const bool whole_row_on_screen = w.x <= 640 - 8;
  uint8_t selected = w.bank;
  // Moves the walk into the next bank; false when it is put off.
  auto cross = [&] {
    ++w.bank;
    if (tails != nullptr && tails->count < GlyphTails::kCapacity) {
      tails->walks[tails->count++] = w;
      return false;
    }
    SelectBank(p, w.bank);
    selected = w.bank;
    window = p.pc.vga.Window();
    return true;
  };
  for (; w.row < 16; ++w.row, w.column = 0) {
    const uint8_t bits = w.glyph[w.row];
    const bool row_on_screen = w.y + w.row < 480;
    if (w.column == 0 && w.o <= 0x10000 - 8) {
      if (bits != 0 && row_on_screen) {
        if (whole_row_on_screen) {
          PaintRowWord(window + w.o, bits, fill);
        } else {
          for (int column = 0; column < 8; ++column) {
            if ((bits & (0x80u >> column)) != 0 && w.x + column < 640)
              window[w.o + column] = w.colour;
          }
        }
      }
      w.o = static_cast<uint16_t>(w.o + 8);
      w.column = 8;
      if (w.o == 0 && !cross()) return selected;
    }
    while (w.column < 8) {
      const int bit = 7 - w.column;
      const bool on_screen = w.x + w.column < 640 && row_on_screen;
      if (((bits >> bit) & 1) != 0 && on_screen) window[w.o] = w.colour;
      ++w.column;
      if (++w.o == 0 && !cross()) return selected;
    }
    const uint16_t before = w.o;
    w.o = static_cast<uint16_t>(w.o + 632);
    if (w.o < before) {
      ++w.row;
      w.column = 0;
      if (!cross()) return selected;
      --w.row;  // the loop's step moves it on again
    }
  }
  return selected;
}

// Draws the walks put off in `tails`, selecting a bank only where it differs from the one
// selected; empties the list.
void FinishTails(Program& p, GlyphTails& tails, int& selected) {
  for (int i = 0; i < tails.count; ++i) {
    const GlyphWalk& w = tails.walks[i];
    if (selected != w.bank) SelectBank(p, w.bank);
    selected = WalkGlyph(p, w, nullptr);
  }
  tails.count = 0;
}

// A cell that lies wholly on screen and in one bank (most of them) is one loop of 16 row
// words with no tests at all; the others take the walk.
void DrawGlyphCell(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y, int& selected,
                   GlyphTails* tails) {
  const uint8_t* glyph = p.issue.font + 16 * code;
  const uint32_t a = 640u * y + x;
  const auto bank = static_cast<uint8_t>(a >> 16);
  const auto o = static_cast<uint16_t>(a);
  if (selected != bank) SelectBank(p, bank);
  if (x <= 640 - 8 && y <= 480 - 16 && o <= 0x10000 - (15 * 640 + 8)) {
    const uint64_t fill = uint64_t{0x0101010101010101} * colour;
    uint8_t* at = p.pc.vga.Window() + o;
    for (int row = 0; row < 16; ++row, at += 640) {
      if (glyph[row] == 0) continue;  // the empty rows above and below a letter
      PaintRowWord(at, glyph[row], fill);
    }
    selected = bank;
    return;
  }
  selected = WalkGlyph(p, GlyphWalk{glyph, colour, x, y, 0, 0, o, bank}, tails);
}

}  // namespace

void DrawGlyphInRun(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y,
                    int& selected) {
  DrawGlyphCell(p, code, colour, x, y, selected, nullptr);
}

void DrawGlyph(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y) {
  int selected = kNoBankSelected;
  DrawGlyphInRun(p, code, colour, x, y, selected);
}

// The glyphs of one text line do not overlap (each cell is as wide as the pen's step), so
// the part of a cell that runs into the next bank can wait until the line's end: a line
// across a bank boundary then selects each of its two banks once instead of twice per
// glyph. Lines overlap by a row and pictures may cover glyphs, so what was put off is
// drawn before the next line and before a picture, and video memory ends exactly as if
// every cell had been drawn whole in turn.
void DrawArticleText(Program& p, uint16_t start) {
  const uint8_t* text = p.content.ArticleBuffer.data();
  const size_t size = p.content.ArticleBuffer.size();
  uint16_t x = screen::kArticleLeft, y = screen::kTextTop;
  uint8_t colour = p.text.TextColour;
  int lines = 0;
  int selected = kNoBankSelected;
  GlyphTails tails;
  size_t pos = start;
  while (pos < size) {
    const uint8_t b = text[pos++];
    switch (b) {
      case data::kEndOfText:
      case 0x00: FinishTails(p, tails, selected); return;
      case 0x0A: break;
      case MarkPicture: {
        FinishTails(p, tails, selected);
        const int entry = FindPicture(p, text, size, pos);
        // A name that is not in the directory draws nothing; the text goes on behind it.
        if (entry >= 0) DrawArchivePicture(p, x, y, static_cast<uint32_t>(entry));
        selected = kNoBankSelected;
        break;
      }
      case MarkHighlight: colour = kHighlightColour; break;
      case MarkNormal: colour = p.text.TextColour; break;
      case MarkEmphasis: colour = kEmphasisColour; break;
      case 0x0D:
        FinishTails(p, tails, selected);
        if (++lines == data::kArticlePageLines) return;
        x = screen::kArticleLeft;
        y = static_cast<uint16_t>(y + screen::kArticleLineHeight);
        break;
      default:
        DrawGlyphCell(p, b, colour, x, y, selected, &tails);
        x = static_cast<uint16_t>(x + screen::kArticleGlyphAdvance);
        // BUGFIX: the pen stops at the screen's right edge instead of running on past 65,535
        // on a line without line ends (fixed: nothing beyond x 639 is drawn anyway).
        if (x > screen::kWidth) x = screen::kWidth;
        break;
    }
  }
  FinishTails(p, tails, selected);
}

void DrawTitleLine(Program& p, uint16_t slot) {
  const uint8_t* line = p.issue.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
  int selected = kNoBankSelected;
  for (size_t i = 0; i < data::kTocLineGlyphs; ++i)
    DrawGlyphInRun(p, line[i], p.text.TextColour,
                   static_cast<uint16_t>(screen::kTitleLeft + screen::kTitleGlyphAdvance * i),
                   screen::kHeaderTop, selected);
}

void DrawPageCounter(Program& p, uint16_t current, uint16_t last) {
  const uint8_t c = p.text.TextColour;
  const uint8_t counter[5] = {
      static_cast<uint8_t>('0' + current / 10 % 10), static_cast<uint8_t>('0' + current % 10), '/',
      static_cast<uint8_t>('0' + last / 10 % 10), static_cast<uint8_t>('0' + last % 10)};
  int selected = kNoBankSelected;
  for (int i = 0; i < 5; ++i)
    DrawGlyphInRun(
        p, counter[i], c,
        static_cast<uint16_t>(screen::kPageCounterLeft + screen::kHeaderGlyphAdvance * i),
        screen::kHeaderTop, selected);
}

void DrawTocHeader(Program& p) {
  int selected = kNoBankSelected;
  for (int i = 0; i < static_cast<int>(sizeof screen::kTocHeaderText) - 1; ++i)
    DrawGlyphInRun(p, static_cast<uint8_t>(screen::kTocHeaderText[i]), p.text.TextColour,
                   static_cast<uint16_t>(screen::kTocHeaderLeft + screen::kHeaderGlyphAdvance * i),
                   screen::kHeaderTop, selected);
  DrawPageCounter(p, static_cast<uint16_t>(p.text.TocPage + 1),
                  static_cast<uint16_t>(p.text.TocLastPage + 1));
}

void NextTextColour(Program& p) {
  p.text.TextColourStep = static_cast<uint8_t>(p.text.TextColourStep % 4 + 1);
  p.text.TextColour = kColourCycle[p.text.TextColourStep - 1];
}

}  // namespace mirl
