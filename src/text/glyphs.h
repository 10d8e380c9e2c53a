#pragma once
// Glyphs of Font8x16 straight into the video window, the article text with its markup,
// the header line's texts and the text colour cycle.

#include <cstdint>

#include "data/issue_format.h"
#include "data/screen_layout.h"

namespace mirl {

struct Program;

// Markup bytes.
inline constexpr uint8_t MarkHighlight = data::kMarkHighlight;
inline constexpr uint8_t MarkNormal = data::kMarkNormal;
inline constexpr uint8_t MarkEmphasis = data::kMarkEmphasis;
inline constexpr uint8_t MarkPicture = data::kMarkPicture;

// Fixed colours.
inline constexpr uint8_t kHighlightColour = screen::kHighlightColour;
inline constexpr uint8_t kEmphasisColour = screen::kEmphasisColour;
inline constexpr uint8_t kShadowColour = screen::kShadowColour;

// Paints the set bits of glyph `code` in `colour`, the cell's top-left corner at (x, y).
void DrawGlyph(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y);
// The same for a glyph of a run drawn one after the other with nothing else touching the
// card in between: `selected` is the bank the run's previous glyph left selected
// (kNoBankSelected before the first), and a glyph that starts in that bank does not select
// it again. Set to the bank this glyph leaves selected.
inline constexpr int kNoBankSelected = -1;
void DrawGlyphInRun(Program& p, uint8_t code, uint8_t colour, uint16_t x, uint16_t y,
                    int& selected);
// One article page from ArticleBuffer offset `start`, pen from (10, 100).
void DrawArticleText(Program& p, uint16_t start);
// The 31 bytes of TocText line `slot` at x = 125 + 9i, y = 62.
void DrawTitleLine(Program& p, uint16_t slot);
// Current and last page, counted from 1, as two digits each: "cc/ll" at x = 480..519.
void DrawPageCounter(Program& p, uint16_t current, uint16_t last);
// "Mirl CD Magazine      page" and the table of contents' page counter.
void DrawTocHeader(Program& p);
// TextColour through 4, 104, 138, 75.
void NextTextColour(Program& p);

}  // namespace mirl
