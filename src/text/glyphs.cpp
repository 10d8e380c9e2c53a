#include "text/glyphs.h"

#include <array>
#include <bit>
#include <cstring>

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "control/program.h"
#include "data/screen_layout.h"
#include "display/modes.h"
#include "platform/pc.h"

#include "forbidden.h"

namespace mirl {

namespace {
constexpr uint8_t kColourCycle[4] = {4, 104, 138, 75};
constexpr char kTocHeader[] = "Mirl CD Magazine      page";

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

}  // namespace

// A glyph row that lies in one bank is written as one 8-byte word (the set pixels from the
// row's mask, the others as they were); only a row that runs into the next bank goes pixel
// by pixel. The banks are selected exactly where the pixel walk crosses them.
void DrawGlyph(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y) {
  const uint8_t* glyph = p.issue.font + 16 * code;
  WindowWalk walk(p, 640u * y + x);
  const uint64_t fill = uint64_t{0x0101010101010101} * colour;
  // BUGFIX: pixels of a cell beyond x 639 or below y 479 are not written: the screen has no
  // clipping of its own and a long line would wrap onto the next row (fixed).
  const bool whole_row_on_screen = x <= 640 - 8;
  for (int row = 0; row < 16; ++row) {
    const uint8_t bits = glyph[row];
    const bool row_on_screen = y + row < 480;
    if (walk.offset() <= 0x10000 - 8) {
      uint8_t* const cell = walk.here();
      if (bits != 0 && row_on_screen) {
        if (whole_row_on_screen) {
          const uint64_t mask = kGlyphRowMasks[bits];
          uint64_t pixels;
          std::memcpy(&pixels, cell, sizeof pixels);
          pixels = (pixels & ~mask) | (fill & mask);
          std::memcpy(cell, &pixels, sizeof pixels);
        } else {
          for (int column = 0; column < 8; ++column) {
            if ((bits & (0x80u >> column)) != 0 && x + column < 640) cell[column] = colour;
          }
        }
      }
      walk.Skip(8);
    } else {
      for (int bit = 7; bit >= 0; --bit) {
        const bool on_screen = x + (7 - bit) < 640 && row_on_screen;
        if (((bits >> bit) & 1) != 0 && on_screen) *walk.here() = colour;
        walk.Step();
      }
    }
    walk.Skip(640 - 8);
  }
}

void DrawArticleText(Program& p, uint16_t start) {
  const uint8_t* text = p.content.ArticleBuffer.data();
  const size_t size = p.content.ArticleBuffer.size();
  uint16_t x = screen::kArticleLeft, y = screen::kTextTop;
  uint8_t colour = p.text.TextColour;
  int lines = 0;
  size_t pos = start;
  while (pos < size) {
    const uint8_t b = text[pos++];
    switch (b) {
      case 0x1A:
      case 0x00:
        return;
      case 0x0A:
        break;
      case MarkPicture: {
        const int entry = FindPicture(p, text, size, pos);
        // A name that is not in the directory draws nothing; the text goes on behind it.
        if (entry >= 0) DrawArchivePicture(p, x, y, static_cast<uint32_t>(entry));
        break;
      }
      case MarkHighlight:
        colour = kHighlightColour;
        break;
      case MarkNormal:
        colour = p.text.TextColour;
        break;
      case MarkEmphasis:
        colour = kEmphasisColour;
        break;
      case 0x0D:
        if (++lines == data::kArticlePageLines) return;
        x = screen::kArticleLeft;
        y = static_cast<uint16_t>(y + screen::kArticleLineHeight);
        break;
      default:
        DrawGlyph(p, b, colour, x, y);
        x = static_cast<uint16_t>(x + screen::kArticleGlyphAdvance);
        // BUGFIX: the pen stops at the screen's right edge instead of running on past 65,535
        // on a line without line ends (fixed: nothing beyond x 639 is drawn anyway).
        if (x > screen::kWidth) x = screen::kWidth;
        break;
    }
  }
}

void DrawTitleLine(Program& p, uint16_t slot) {
  const uint8_t* line = p.issue.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
  for (size_t i = 0; i < data::kTocLineGlyphs; ++i)
    DrawGlyph(p, line[i], p.text.TextColour,
              static_cast<uint16_t>(screen::kTitleLeft + screen::kTitleGlyphAdvance * i), screen::kHeaderTop);
}

void DrawPageCounter(Program& p, uint16_t current, uint16_t last) {
  const uint8_t c = p.text.TextColour;
  const uint8_t counter[5] = {static_cast<uint8_t>('0' + current / 10 % 10), static_cast<uint8_t>('0' + current % 10),
                              '/', static_cast<uint8_t>('0' + last / 10 % 10), static_cast<uint8_t>('0' + last % 10)};
  for (int i = 0; i < 5; ++i)
    DrawGlyph(p, counter[i], c, static_cast<uint16_t>(screen::kPageCounterLeft + screen::kHeaderGlyphAdvance * i), screen::kHeaderTop);
}

void DrawTocHeader(Program& p) {
  for (int i = 0; i < 26; ++i)
    DrawGlyph(p, static_cast<uint8_t>(kTocHeader[i]), p.text.TextColour,
              static_cast<uint16_t>(screen::kTocHeaderLeft + screen::kHeaderGlyphAdvance * i), screen::kHeaderTop);
  DrawPageCounter(p, static_cast<uint16_t>(p.text.TocPage + 1), static_cast<uint16_t>(p.text.TocLastPage + 1));
}

void NextTextColour(Program& p) {
  p.text.TextColourStep = static_cast<uint8_t>(p.text.TextColourStep % 4 + 1);
  p.text.TextColour = kColourCycle[p.text.TextColourStep - 1];
}

}  // namespace mirl
