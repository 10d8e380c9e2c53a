#pragma once
// The geometry of the menu and reader screens, 640x480 pixels: where the table of contents,
// the highlight bar, the article text and the ButtonBar stand, and which pointer positions
// count as hovering over or clicking on them. The reader draws and hit-tests by these
// values, the packer checks picture places against them and the tests look at shots
// through them.

#include <cstddef>
#include <cstdint>

#include "data/issue_format.h"

namespace mirl::screen {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// --- The header line (menu and reader) -----------------------------------------------------

inline constexpr int kHeaderTop = 62;
inline constexpr int kTitleLeft = 125;  // the reader's title: TocText line, 9 px a glyph
inline constexpr int kTitleGlyphAdvance = 9;
inline constexpr int kTocHeaderLeft = 260;  // the menu's heading, 8 px a glyph
inline constexpr char kTocHeaderText[] = "Mirl CD Magazine      page";  // the menu's heading
inline constexpr int kPageCounterLeft = 480;                            // "cc/ll", 8 px a glyph
inline constexpr int kHeaderGlyphAdvance = 8;  // the heading's and the page counter's

// --- The table of contents ------------------------------------------------------------------

// A page shows 40 slots in two columns of 20 lines; row r of either column has its top at
// y = 100 + 16 r.
inline constexpr int kTocPageLines = static_cast<int>(data::kTocPageSlots);
inline constexpr int kTocColumnLines = static_cast<int>(data::kTocColumnLines);
inline constexpr int kTextTop = 100;  // the first line's top, in the menu and the reader
inline constexpr int kTocLineHeight = 16;
inline constexpr int kTocTextLeft[2] = {20, 330};  // the columns' text, 9 px a glyph
inline constexpr int kTocGlyphAdvance = 9;
inline constexpr int kTocShadowOffset = 2;  // each glyph's shadow, right of and below it

// The highlight bar: 295 x 14 pixels over the line, recoloured in place.
inline constexpr int kBarWidth = 295;
inline constexpr int kBarHeight = 14;
inline constexpr int kBarLeft[2] = {10, 325};
// HighlightColumn's values for the left and the right column.
inline constexpr uint16_t kHighlightColumn[2] = {10, 320};
inline constexpr uint8_t kBarColour = 74;        // every colour but the text's and its shadow's
inline constexpr uint8_t kBarShadowColour = 76;  // the text's shadow on the bar (the text is 0)

// The pointer over the table of contents. The hover moves the highlight for 100 < y < 400
// and takes x > 310 as the right column; a click acts for 100 < y <= 415 and takes x > 330
// as the right column. The two disagree on purpose: the program always did.
inline constexpr int kHoverRightColumnX = 310;
inline constexpr int kHoverBottom = 400;  // y < 400
inline constexpr int kClickRightColumnX = 330;
inline constexpr int kClickBottom = 415;  // y <= 415

// --- The article reader -------------------------------------------------------------------

// Twenty lines of 15 pixels from (10, 100), 8 px a glyph; 78 glyphs fit a line.
inline constexpr int kArticleLeft = 10;
inline constexpr int kArticleLineHeight = 15;
inline constexpr int kArticleGlyphAdvance = 8;
inline constexpr int kArticleLineGlyphs = (kWidth - kArticleLeft) / kArticleGlyphAdvance;
// Pictures in the text should end above this line, where the ButtonBar's area begins.
inline constexpr int kTextAreaBottom = 416;

// --- The text's colours ----------------------------------------------------------------------

// Menu palette indices: highlighted and emphasised text, the table of contents' shadow, and
// the text colour a session starts with (the colour button steps it through 4, 104, 138, 75).
inline constexpr uint8_t kHighlightColour = 73;
inline constexpr uint8_t kEmphasisColour = 83;
inline constexpr uint8_t kShadowColour = 7;
inline constexpr uint8_t kFirstTextColour = 4;

// --- The ButtonBar --------------------------------------------------------------------------

// Seven buttons whose looks have their top-left corner at y = 427. A button is hit when
// 427 < y <= 475 and look_x < x <= hit_right.
enum class Button : uint8_t { kPrevPage, kNextPage, kBack, kMusic, kExport, kQuit, kColour, kNone };
inline constexpr size_t kButtonCount = 7;
inline constexpr int kButtonTop = 427;
inline constexpr int kButtonHitBottom = 475;

struct ButtonPlace {
  uint16_t look_x;     // the looks' left edge; the hit range starts behind it
  uint16_t hit_right;  // the hit range's last x
};
// In Button order.
inline constexpr ButtonPlace kButtonBar[kButtonCount] = {
    {25, 73}, {114, 162}, {202, 250}, {291, 340}, {379, 427}, {468, 516}, {556, 603},
};
inline constexpr const ButtonPlace& PlaceOf(Button b) { return kButtonBar[static_cast<size_t>(b)]; }

}  // namespace mirl::screen
