/*
 * Turns article and table-of-contents bytes into pages of positioned lines, each a row of pieces:
 * a run of glyphs in one ink, or a picture's name. Both layouts first scan for the offsets where
 * pages or columns begin, then walk the bytes from there with a current ink and x. LayOutArticle
 * leaves that walk to ArticlePage, while LayOutToc does it itself and numbers each line with its
 * slot. The helpers for glyphs, pictures and picture names serve both.
 */
#include "editions/html_layout.h"

#include <algorithm>

#include "data/picture_reference.h"

namespace mirl::pack {

namespace {

using data::kEndOfText, data::kMarkEmphasis, data::kMarkHighlight, data::kMarkNormal,
    data::kMarkPicture;

// The picture's name as the reader looks it up (data/picture_reference.h), without its
// padding; `pos` moves behind the reference.
std::string ReadPictureName(const uint8_t* text, size_t size, size_t& pos) {
  // The caller has already consumed the picture mark, so pos stands on the reference itself.
  const data::PictureReference ref = data::ReadPictureReference(text, size, pos);
  pos = ref.end;
  std::string name(reinterpret_cast<const char*>(text + ref.name), ref.KeptBytes());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Adds a glyph to the line's last piece when it has the same ink, else starts a piece.
void AddGlyph(PageLine& line, Ink ink, uint8_t glyph, int x) {
  // A piece stores only the x of its first glyph; the others follow from the advance. An ink mark
  // with no glyph behind it leaves no piece.
  if (line.pieces.empty() || line.pieces.back().picture || line.pieces.back().ink != ink) {
    LinePiece piece;
    piece.ink = ink;
    piece.x = x;
    line.pieces.push_back(std::move(piece));
  }
  line.pieces.back().glyphs.push_back(glyph);
}

// The callers do not advance x for a picture, so text behind it starts at the same x.
void AddPicture(PageLine& line, std::string name, int x) {
  LinePiece piece;
  piece.picture = true;
  piece.name = std::move(name);
  piece.x = x;
  line.pieces.push_back(std::move(piece));
}

TextPage ArticlePage(const uint8_t* text, size_t size, size_t pos) {
  using namespace layout;
  TextPage page;
  PageLine line{screen::kArticleLeft, screen::kTextTop, {}, false};
  int x = screen::kArticleLeft;
  Ink ink = Ink::kNormal;  // every page starts in TextColour
  while (pos < size) {
    const uint8_t b = text[pos++];
    if (b == kEndOfText || b == 0x00) break;
    // A line ends at 0Dh alone; the 0Ah after it is skipped here, so the pair does not count
    // twice.
    if (b == 0x0A) continue;
    if (b == kMarkPicture) {
      std::string name = ReadPictureName(text, size, pos);
      AddPicture(line, std::move(name), x);
    } else if (b == kMarkHighlight) {
      ink = Ink::kHighlight;
    } else if (b == kMarkNormal) {
      ink = Ink::kNormal;
    } else if (b == kMarkEmphasis) {
      ink = Ink::kEmphasis;
    } else if (b == 0x0D) {
      line.ended = true;
      const int next_y = line.y + screen::kArticleLineHeight;
      page.lines.push_back(std::move(line));
      if (static_cast<int>(page.lines.size()) == kArticlePageLines) return page;
      line = PageLine{screen::kArticleLeft, next_y, {}, false};
      x = screen::kArticleLeft;
    } else {
      AddGlyph(line, ink, b, x);
      // Glyphs past the right edge are kept, but x stops at the screen width.
      x = std::min(x + screen::kArticleGlyphAdvance, screen::kWidth);
    }
  }
  // Reached when the text ends before the page is full. The last line is added even if empty, with
  // ended false, so a page has at least one line.
  page.lines.push_back(std::move(line));
  return page;
}

}  // namespace

std::vector<TextPage> LayOutArticle(const Bytes& text) {
  using namespace layout;
  // The reader's buffer holds at most 65,535 bytes and a 0 behind them.
  const size_t size = std::min<size_t>(text.size(), kMaxArticleBytes);
  size_t end = 0;
  while (end < size && text[end] != 0) ++end;
  std::vector<size_t> starts = {0};
  int lines = 0;
  for (size_t pos = 0; pos < end; ++pos) {
    // The counter rises only on 0Dh, because the test before it short-circuits. Just a 0 byte
    // bounds this scan: an end-of-text mark stops ArticlePage, but line ends behind it still count
    // towards pages.
    if (text[pos] != 0x0D || ++lines < kArticlePageLines) continue;
    lines = 0;
    if (starts.size() >= static_cast<size_t>(kMaxArticlePages)) break;
    // Steps over 0Dh and 0Ah; the min holds the start at the end of the text when the 0Dh is its
    // last byte.
    starts.push_back(std::min(pos + 2, end));
  }
  std::vector<TextPage> pages;
  for (size_t start : starts) pages.push_back(ArticlePage(text.data(), end, start));
  return pages;
}

std::vector<TocPage> LayOutToc(const uint8_t* toc_text, size_t toc_bytes) {
  using namespace layout;
  std::vector<size_t> blocks = {0};
  int lines = 0;
  for (size_t pos = 0; pos < toc_bytes;) {
    const uint8_t b = toc_text[pos++];
    if (b == 0x00) break;
    if (b != 0x0D) continue;
    ++pos;
    if (++lines == kTocColumnLines) {
      lines = 0;
      blocks.push_back(pos);
    }
  }
  // The last entry is the start of a block not yet filled, so it is not counted. Seven complete
  // blocks give three pages and the seventh is not shown; none or one still gives page 0.
  const size_t complete = blocks.size() - 1;
  std::vector<TocPage> pages;
  // TocLastPage: half the number of complete blocks, minus 1 (page 0 is always drawn).
  const size_t page_count = std::max<size_t>(1, complete / 2);
  for (size_t p = 0; p < page_count; ++p) {
    TocPage page;
    // Set once per page: the second column reads on from where the first stopped.
    size_t pos = blocks[2 * p];
    for (int column = 0; column < 2; ++column) {
      const int left = screen::kTocTextLeft[column];
      int x = left, y = screen::kTextTop, row = 0;
      Ink ink = Ink::kNormal;
      PageLine line{left, y, {}, false};
      // Reads row by reference, so it must run before row is raised, and it moves the line away,
      // so a new one must be set before more is added. Row 3 of the second column on page 1 is
      // slot kTocPageSlots + kTocColumnLines + 3.
      auto close = [&](bool ended) {
        line.ended = ended;
        page.lines.push_back({kTocPageSlots * static_cast<int>(p) + kTocColumnLines * column + row,
                              std::move(line)});
      };
      while (pos < toc_bytes) {
        const uint8_t b = toc_text[pos++];
        if (b == kMarkHighlight) {
          ink = Ink::kHighlight;
        } else if (b == kMarkPicture) {
          AddPicture(line, ReadPictureName(toc_text, toc_bytes, pos), x);
        } else if (b == 0x0D) {
          ++pos;
          close(true);
          // Highlighting ends with the line here, whereas in an article the ink carries over to
          // the next line.
          ink = Ink::kNormal;
          if (++row == kTocColumnLines) break;
          x = left;
          y += screen::kTocLineHeight;
          line = PageLine{left, y, {}, false};
        } else {
          AddGlyph(line, ink, b, x);
          x = std::min(x + screen::kTocGlyphAdvance, screen::kWidth);
        }
      }
      // A full column has already closed its last line; only one cut short by the end of the text
      // still has a line open.
      if (row < kTocColumnLines) close(false);
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::string PageCounter(int current, int last) {
  auto two = [](int n) {
    // Keeps the last two digits: 7 of 12 gives 07/12, and 103 would show as 03.
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  return two(current) + "/" + two(last);
}

}  // namespace mirl::pack
