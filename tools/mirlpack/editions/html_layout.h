#pragma once
// The reader's pages as the archival edition lays them out: the table of contents' pages
// of two 20-line columns and an article's pages of 20 lines, with every glyph run, colour
// change and picture at the pen position where the reader draws it. The rules are the
// reader's own (BuildTocIndex and DrawTocPage, BuildArticlePageIndex and DrawArticleText);
// the geometry is the reader's screen layout.

#include <cstdint>
#include <string>
#include <vector>

#include "base/io.h"
#include "data/issue_format.h"
#include "data/screen_layout.h"

namespace mirl::pack {

// The reader's text limits as the edition's layout counts them (ints), under the names
// they have in data/issue_format.h; the geometry and the colours are screen_layout.h's own
// (screen::kTextTop, screen::kButtonTop, ...).
namespace layout {
inline constexpr int kArticlePageLines = static_cast<int>(data::kArticlePageLines);
inline constexpr int kTocColumnLines = static_cast<int>(data::kTocColumnLines);
inline constexpr int kTocPageSlots = static_cast<int>(data::kTocPageSlots);
inline constexpr int kMaxArticlePages = static_cast<int>(data::kMaxArticlePages);
inline constexpr size_t kMaxArticleBytes = data::kMaxArticleBytes;
}  // namespace layout

enum class Ink : uint8_t { kNormal, kHighlight, kEmphasis };

// A piece of a line: glyphs in one colour, or a picture at the pen.
struct LinePiece {
  bool picture = false;
  Ink ink = Ink::kNormal;
  Bytes glyphs;      // glyph codes (code page 852 bytes), when not a picture
  std::string name;  // the picture's directory name without padding
  int x = 0;         // the pen's x where the piece starts
};

struct PageLine {
  int x = 0, y = 0;  // pen at the line's start
  std::vector<LinePiece> pieces;
  bool ended = false;  // closed by a line end (CR), not by the page's end
};

struct TextPage {
  std::vector<PageLine> lines;
};

// An article's pages exactly as the reader breaks and draws them: pages start behind every
// 20th CR LF up to the text's first 0 byte (at most 100 pages); a page is drawn until
// 1Ah, 0 or its 20th line end. `text` is the unpacked article (at most 65,535 bytes).
std::vector<TextPage> LayOutArticle(const Bytes& text);

// The table of contents' pages: each of two complete 20-line blocks, left column at
// x = 20, right at x = 330, lines 16 pixels apart, glyphs 9 apart; kMarkHighlight highlights the
// rest of its line. `slot` of each line is 40 page + 20 column + row.
struct TocLine {
  int slot = 0;
  PageLine line;
};
struct TocPage {
  std::vector<TocLine> lines;  // left column rows 0..19, then the right column
};
std::vector<TocPage> LayOutToc(const uint8_t* toc_text, size_t toc_bytes);

// The page counter "cc/ll" (two digits each, counted from 1).
std::string PageCounter(int current, int last);

}  // namespace mirl::pack
