#include "text/toc_pages.h"

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "data/screen_layout.h"
#include "state/program.h"
#include "text/glyphs.h"

#include "forbidden.h"

namespace mirl {

namespace {

// Draws one 20-line column from `pos` with its left edge at `left`; returns the position
// behind it.
size_t DrawTocColumn(Program& p, size_t pos, uint16_t left) {
  const uint8_t* text = p.issue.toc_text;
  const size_t size = sizeof(p.issue.toc_text);
  uint16_t x = left, y = screen::kTextTop;
  uint8_t colour = p.text.TextColour;
  int row = 0;
  int selected = kNoBankSelected;
  while (pos < size) {
    const uint8_t b = text[pos++];
    if (b == MarkHighlight) {
      colour = kHighlightColour;
    } else if (b == MarkPicture) {
      const int entry = FindPicture(p, text, size, pos);
      if (entry >= 0) DrawArchivePicture(p, x, y, static_cast<uint32_t>(entry));
      selected = kNoBankSelected;
    } else if (b == 0x0D) {
      ++pos;  // the LF
      colour = p.text.TextColour;
      if (++row == screen::kTocColumnLines) break;
      x = left;
      y = static_cast<uint16_t>(y + screen::kTocLineHeight);
    } else {
      DrawGlyphInRun(p, b, kShadowColour, static_cast<uint16_t>(x + screen::kTocShadowOffset),
                     static_cast<uint16_t>(y + screen::kTocShadowOffset), selected);
      DrawGlyphInRun(p, b, colour, x, y, selected);
      x = static_cast<uint16_t>(x + screen::kTocGlyphAdvance);
      if (x > screen::kWidth)
        x = screen::kWidth;  // a line without its line end stops at the screen's edge
    }
  }
  return pos;
}

}  // namespace

void BuildTocIndex(Program& p) {
  const uint8_t* text = p.issue.toc_text;
  const size_t size = sizeof(p.issue.toc_text);
  auto& index = p.text.TocBlockIndex;
  index.fill(0);
  size_t blocks = 0;
  int lines = 0;
  for (size_t pos = 0; pos < size;) {
    const uint8_t b = text[pos++];
    if (b == 0x00) break;
    if (b != 0x0D) continue;
    ++pos;  // the LF
    if (++lines == data::kTocColumnLines) {
      lines = 0;
      if (blocks + 1 >= index.size()) break;
      index[++blocks] = static_cast<uint16_t>(pos);
    }
  }
  // Half the number of complete blocks, minus 1 (the packer guarantees at least two).
  p.text.TocLastPage = static_cast<uint16_t>(blocks >= 2 ? blocks / 2 - 1 : 0);
}

void DrawTocPage(Program& p) {
  DrawTocHeader(p);
  size_t pos = p.text.TocBlockIndex[2 * p.text.TocPage];
  pos = DrawTocColumn(p, pos, screen::kTocTextLeft[0]);
  DrawTocColumn(p, pos, screen::kTocTextLeft[1]);
}

}  // namespace mirl
