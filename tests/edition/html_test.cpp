// The archival edition's parts: the reader's page breaking and pen positions as the site
// lays them out, the web font's outlines and tables, and the site written from a small
// issue (full-screen picture entry, reader link, sitemap base, refused addresses).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "error.h"
#include "html_font.h"
#include "html_layout.h"
#include "html_site.h"
#include "mirlpack/pack_fixture.h"
#include "png_io.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Built from the string's iterators, so a 0 byte inside the text survives; the "ab\0cd" case below
// depends on that.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A line as "x:ink:glyphs" pieces and "x:[NAME]" pictures, for compact expectations.
std::string Describe(const PageLine& line) {
  std::string out = std::to_string(line.x) + "," + std::to_string(line.y) + ":";
  for (const auto& piece : line.pieces) {
    if (piece.picture) {
      out += " " + std::to_string(piece.x) + "[" + piece.name + "]";
    } else {
      // The ink's numeric value picks its letter from "nhe": 0 gives n, 1 gives h, 2 gives e.
      // Reordering Ink or adding a value to it means changing this string too.
      out += " " + std::to_string(piece.x) + "nhe"[static_cast<int>(piece.ink)] + "'" +
             S(piece.glyphs) + "'";
    }
  }
  return out;
}

// Each case feeds one raw article through LayOutArticle and compares the leading lines of one
// page, in Describe's form, so pen positions, inks and page counts are checked together.
TEST(EditionLayout, ArticlePagesBreakAndDrawAsTheReaderDoes) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\r\n";
  struct Case {
    const char* what;
    std::string text;
    size_t pages;
    size_t page;  // the page looked at
    std::vector<std::string> lines;
  };
  // The pen starts at x 10 and moves 8 per glyph: after the two blanks of the picture case it
  // stands at 26, and both the picture and the text after it are placed there. Literals are split
  // behind an escape such as \x1A because a following a to f would be read as more hex digits, and
  // the text holding a 0 byte passes its length, 5, since a plain literal would end at the 0.
  const std::vector<Case> cases = {
      {"end byte first draws nothing",
       "\x1A"
       "abc\r\n",
       1,
       0,
       {"10,100:"}},
      {"0 byte ends the text", std::string("ab\0cd", 5), 1, 0, {"10,100: 10n'ab'"}},
      {"LF is ignored, glyph 7 is a glyph",
       "a\nb\x07\r\nc",
       1,
       0,
       {"10,100: 10n'ab\x07'", "10,115: 10n'c'"}},
      {"highlight runs on over a line end",
       "\xAB"
       "a\r\nb\xAC"
       "c\xAD"
       "d",
       1,
       0,
       {"10,100: 10h'a'", "10,115: 10h'b' 18n'c' 26e'd'"}},
      {"a picture at the pen, text after it from the same pen",
       "  \xFDSVGA1.CEL xy\r\n",
       1,
       0,
       {"10,100: 10n'  ' 26[SVGA1] 26n' xy'", "10,115:"}},
      {"20 line ends give a second page holding the rest", twenty + "\x1A", 2, 1, {"10,100:"}},
      {"the colour starts anew on every page", "\xAB" + twenty + "x", 2, 1, {"10,100: 10n'x'"}},
      {"line ends behind the end byte still count pages",
       "a\x1A" + twenty + twenty,
       3,
       0,
       {"10,100: 10n'a'"}},
      {"a long name keeps eight characters",
       "\xFDLONGERNAME.CEL!",
       1,
       0,
       {"10,100: 10[LONGERNA] 10n'!'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = LayOutArticle(B(c.text));
    // Fatal on purpose: a wrong page count would make the index c.page below run past the end.
    ASSERT_EQ(pages.size(), c.pages);
    const auto& lines = pages[c.page].lines;
    // Only the lines a case lists are compared; a page may hold more, so a case need not spell out
    // trailing empty lines.
    ASSERT_GE(lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Describe(lines[i]), c.lines[i]) << i;
  }
}

TEST(EditionLayout, ArticlePagesStopAtOneHundred) {
  std::string text;
  // 2,600 lines at 20 to a page would fill 130 pages, so the cap cuts 30 of them, and page index
  // 99 must still be full.
  for (int i = 0; i < 20 * 130; ++i) text += "x\r\n";
  const auto pages = LayOutArticle(B(text));
  ASSERT_EQ(pages.size(), 100u);
  EXPECT_EQ(pages[99].lines.size(), 20u);
  // Lines are 15 rows apart from y 100, so the twentieth stands at 100 + 285 = 385.
  EXPECT_EQ(pages[0].lines[19].y, 100 + 15 * 19);
}

// A page takes 40 lines: slots 0 to 19 in the left column at x 20 and 20 to 39 in the right at x
// 330, with rows 16 apart from y 100. Slot 21 is thus right column, row 1, y 116.
TEST(EditionLayout, TocPagesAreTwoColumnsOfTwentyLines) {
  std::string toc;
  for (int line = 0; line < 82; ++line) {
    std::string text = line == 3    ? "\xFDMIRL.CEL"
                       : line == 21 ? "\xAB"
                                      "HEAD"
                                    : "L" + std::to_string(line);
    // Every line is padded to 31 characters, which with its CR LF makes a fixed 33 bytes, whatever
    // control bytes or picture names it carries.
    text.resize(31, ' ');
    toc += text + "\r\n";
  }
  toc += '\0';
  const auto pages = LayOutToc(reinterpret_cast<const uint8_t*>(toc.data()), toc.size());
  ASSERT_EQ(pages.size(), 2u);  // four complete blocks; lines 80 and 81 are never shown
  ASSERT_EQ(pages[1].lines.size(), 40u);
  EXPECT_EQ(pages[1].lines[39].slot, 79);
  const auto& logo = pages[0].lines[3];
  // The first 19 characters end just behind the second pen position, which leaves out the ink
  // letter and the padding blanks. The y is 100 + 3 * 16 = 148, and the text resumes at x 20,
  // where the picture stands.
  EXPECT_EQ(Describe(logo.line).substr(0, 19), "20,148: 20[MIRL] 20");
  const auto& heading = pages[0].lines[21];  // right column, row 1
  EXPECT_EQ(heading.slot, 21);
  EXPECT_EQ(heading.line.x, 330);
  EXPECT_EQ(heading.line.y, 116);
  // The colour byte makes no piece of its own; it only sets the ink of the text behind it.
  ASSERT_EQ(heading.line.pieces.size(), 1u);
  EXPECT_EQ(heading.line.pieces[0].ink, Ink::kHighlight);
  EXPECT_EQ(pages[0].lines[22].line.pieces[0].ink, Ink::kNormal);  // the next line is normal again
  EXPECT_EQ(pages[1].lines[5].line.pieces[0].x, 20);
  EXPECT_EQ(PageCounter(1, 2), "01/02");
  EXPECT_EQ(PageCounter(12, 41), "12/41");
}

// The font as a browser reads it: the table directory, loca, glyf and cmap.
struct FontReader {
  // A reference, not a copy: the font bytes must outlive the reader.
  const Bytes& f;
  // Font numbers are stored high byte first, so they are put together by hand and do not depend on
  // the host's byte order.
  uint32_t U16(size_t at) const { return (f[at] << 8) | f[at + 1]; }
  int S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
  // Searches the 16-byte directory records, which start at byte 12, and returns the table's offset
  // from the start of the file. 0 means absent; no table can start there, since the file header
  // does.
  size_t Table(const char* tag) const {
    for (uint32_t i = 0; i < U16(4); ++i) {
      if (std::memcmp(f.data() + 12 + 16 * i, tag, 4) == 0) return U32(12 + 16 * i + 8);
    }
    return 0;
  }
  // The glyph's contours painted back into an 8x16 cell (rectangles of whole pixels).
  std::array<uint8_t, 16> Paint(uint32_t glyph) const {
    std::array<uint8_t, 16> rows{};
    const size_t loca = Table("loca"), glyf = Table("glyf");
    const size_t start = glyf + U32(loca + 4 * glyph), end = glyf + U32(loca + 4 * glyph + 4);
    // Two equal loca offsets mean a glyph without outline data. Reading on would take the next
    // glyph's bytes for this one's contour count.
    if (start == end) return rows;
    const int contours = S16(start);
    const size_t ends = start + 10;
    // The last contour's end entry is the index of the last point, so one more gives the number of
    // points.
    const uint32_t points = U16(ends + 2 * (contours - 1)) + 1;
    // Skips the instruction length word and as many instruction bytes as it states; the flags
    // follow directly.
    const size_t flags = ends + 2 * contours + 2 + U16(ends + 2 * contours);
    // Holds only while every flag is 1: one flag byte per point with no repeats, and each
    // coordinate a full 16-bit difference. The loop below checks that flag for each point.
    size_t xs = flags + points, ys = xs + 2 * points;
    std::vector<int> x(points), y(points);
    int px = 0, py = 0;
    for (uint32_t i = 0; i < points; ++i) {
      EXPECT_EQ(f[flags + i], 1u);
      // Coordinates are differences from the previous point and run on from one contour to the
      // next, so px and py must not be reset between contours.
      x[i] = px += S16(xs + 2 * i);
      y[i] = py += S16(ys + 2 * i);
    }
    // Each contour is a rectangle of four points: point 0 to point 1 is the top edge from left to
    // right, and point 2 gives the bottom.
    for (uint32_t c = 0; c < points / 4; ++c) {
      const int left = x[4 * c], right = x[4 * c + 1], top = y[4 * c], bottom = y[4 * c + 2];
      EXPECT_EQ(left % kFontUnitsPerPixel, 0);
      EXPECT_EQ(top - bottom, kFontUnitsPerPixel);  // one contour per pixel row run
      // Font y grows upward from the baseline while cell rows count downward from the top, hence
      // the subtraction.
      const int row = kFontBaselineRow - top / kFontUnitsPerPixel;
      for (int px2 = left / kFontUnitsPerPixel; px2 < right / kFontUnitsPerPixel; ++px2) {
        // The leftmost pixel is the high bit, as in the source glyphs: a run from pixel 2 up to 5
        // sets 20h, 10h and 08h, giving 38h.
        rows[row] |= static_cast<uint8_t>(0x80 >> px2);
      }
    }
    return rows;
  }
  // cmap format 4 lookup.
  uint32_t GlyphOf(uint32_t cp) const {
    // Takes the subtable of the first encoding record, whose offset is counted from the start of
    // the cmap table.
    const size_t sub = Table("cmap") + U32(Table("cmap") + 8);
    const uint32_t segments = U16(sub + 6) / 2;
    const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
    for (uint32_t s = 0; s < segments; ++s) {
      // Segments are sorted by their end codes, so the first one ending at or behind cp is the
      // only one that can hold it. If it starts later, cp lies in a gap and gives glyph 0. The
      // delta is added modulo 65,536: E007h + 2001h wraps to glyph 8.
      if (cp <= U16(ends + 2 * s))
        return cp >= U16(starts + 2 * s) ? (cp + U16(deltas + 2 * s)) & 0xFFFF : 0;
    }
    return 0;
  }
};

TEST(EditionFont, EveryGlyphIsItsPixelsOnTheGridAndTheFileIsWhole) {
  uint8_t glyphs[4096];
  for (size_t i = 0; i < sizeof glyphs; ++i)
    glyphs[i] = static_cast<uint8_t>((i * 97) ^ (i >> 3) ^ 0x5A);
  std::memset(glyphs + 16 * 0x20, 0, 16);  // the blank
  std::array<char32_t, 256> characters{};
  // Gives every byte a code point of its own: control bytes go to E000h and up, the others to 100h
  // and up. Byte 42h therefore stands for 142h, and a lookup of 'B' must find nothing.
  for (int b = 0; b < 256; ++b) characters[b] = b < 0x20 ? 0xE000 + b : 0x100 + b;
  characters[0x41] = U'A';
  characters[0x20] = U' ';
  const Bytes font = WriteTrueTypeFont(glyphs, characters, "Test 8x16");
  const FontReader r{font};
  ASSERT_EQ(r.U32(0), 0x00010000u);
  uint32_t sum = 0;  // the whole file sums to B1B0AFBAh through head's adjustment
  for (size_t i = 0; i < font.size(); i += 4) sum += r.U32(i);
  EXPECT_EQ(font.size() % 4, 0u);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  for (const char* tag :
       {"OS/2", "cmap", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"}) {
    EXPECT_NE(r.Table(tag), 0u) << tag;
  }
  EXPECT_EQ(r.U16(r.Table("head") + 18), 1024u);       // units per em
  EXPECT_EQ(r.U16(r.Table("gasp") + 2), 1u);           // one range:
  EXPECT_EQ(r.U16(r.Table("gasp") + 4), 0xFFFFu);      // every size,
  EXPECT_EQ(r.U16(r.Table("gasp") + 6), 5u);           // grid-fitted, no grey
  EXPECT_EQ(r.S16(r.Table("hhea") + 4), 768);          // ascent: 12 rows
  EXPECT_EQ(r.S16(r.Table("hhea") + 6), -256);         // descent: 4 rows
  // Glyph 0 is the one for unmapped characters, so byte b is glyph b + 1 and 'A', byte 41h, is
  // glyph 42h.
  EXPECT_EQ(r.U16(r.Table("hmtx") + 4 * 0x42), 512u);  // 8 pixels advance
  EXPECT_EQ(r.GlyphOf(U'A'), 0x42u);
  EXPECT_EQ(r.GlyphOf(0xE007), 0x08u);
  EXPECT_EQ(r.GlyphOf(0x1FF), 0x100u);
  EXPECT_EQ(r.GlyphOf(U'B'), 0u);
  for (uint32_t b = 0; b < 256; ++b) {
    const auto rows = r.Paint(b + 1);
    EXPECT_EQ(0, std::memcmp(rows.data(), glyphs + 16 * b, 16)) << "glyph " << b;
  }
  EXPECT_EQ(font, WriteTrueTypeFont(glyphs, characters, "Test 8x16"));  // reproducible
  // Bytes 41h and 42h now both claim 'A'; one character cannot lead to two glyphs, so the writer
  // must refuse the table.
  characters[0x42] = U'A';
  EXPECT_THROW(WriteTrueTypeFont(glyphs, characters, "Test 8x16"), PackError);
}

// Gives each test its own temporary folder with the small issue in "issue", extended by a
// full-screen picture at slot 7; the tests write their editions beside it.
class EditionSite : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Files files = testing::SmallIssue();
    // Paints a 10 by 10 board of blocks, each in its own index: the top left is 0, the bottom
    // right 9 * 16 + 9 = 153.
    files["art/full.png"] = testing::IndexedPng(640, 480, [](uint32_t x, uint32_t y) {
      return static_cast<uint8_t>((x / 64) * 16 + y / 48);
    });
    // Slot 7 (a rule in the small issue) becomes the picture's title line.
    testing::SetTocLine(files, 7, "Teljes képernyős kép");
    files["issue.txt"] += "entry 7 picture art/full.png\n";
    testing::WriteIssue(dir_.path() / "issue", files);
  }
  std::string Read(const std::string& name) const {
    return testing::ReadText(dir_.path() / "site" / name);
  }
  TempDir dir_;
};

TEST_F(EditionSite, HoldsEveryEntryWithItsPicturesAndLinks) {
  const ProgramFile model = LoadIssueModel(dir_.path() / "issue");
  WriteHtmlEdition(model, dir_.path() / "site",
                   {"../reader/index.html?adapter=vesa", "https://example.org/mirl"});
  const std::string index = Read("index.html");
  // A page's file name is its kind and its slot in three digits: cikk for an article, kep for a
  // picture.
  EXPECT_NE(index.find("href=\"cikk005.html\""), std::string::npos);
  EXPECT_NE(index.find("href=\"cikk025.html\""), std::string::npos);
  EXPECT_NE(index.find("href=\"kep007.html\""), std::string::npos);
  EXPECT_NE(index.find("<h1>MIRL CD MAGAZINE</h1>"), std::string::npos);
  EXPECT_NE(index.find("href=\"../reader/index.html?adapter=vesa\">Megnyitás az olvasóban"),
            std::string::npos);
  EXPECT_NE(
      index.find("<img class=\"x0\" src=\"pic/MIRL.png\" width=\"40\" height=\"32\" alt=\"MIRL\">"),
      std::string::npos);

  const std::string article = Read("cikk005.html");
  EXPECT_NE(article.find("<div class=\"hd c\">01/01</div>"), std::string::npos);
  EXPECT_NE(article.find("<span class=\"h\">Bevezető</span><span class=\"n\"> és </span><span "
                         "class=\"e\">kiemelés</span>"),
            std::string::npos);
  EXPECT_NE(article.find("Kapcsos {zárójel} és egy pont: \xEE\x80\x87"),
            std::string::npos);  // U+E007
  // The next link follows slot order across kinds: from the article at slot 5 to the picture at
  // slot 7.
  EXPECT_NE(article.find("rel=\"next\" href=\"kep007.html\""), std::string::npos);
  EXPECT_NE(article.find("<meta name=\"description\" content=\"Bevezető és kiemelés árvíztűrő"),
            std::string::npos);
  EXPECT_NE(Read("kep007.html").find("<img src=\"pic/MIRL0007.png\" width=\"640\" height=\"480\""),
            std::string::npos);
  EXPECT_NE(Read("sitemap.xml").find("<loc>https://example.org/mirl/kep007.html</loc>"),
            std::string::npos);
  // The doubled backslashes match a backslash and the letter n in the script, where the word list
  // is one string literal with escaped line ends.
  EXPECT_NE(Read("search-index.js").find("\\ntükörfúrógép 00\\n"), std::string::npos);

  // Pictures drawn with colour 0 left out are transparent there; the rest take the menu palette.
  const PngPicture logo =
      DecodePng(testing::ReadBytes(dir_.path() / "site/pic/MIRL.png"), "MIRL.png");
  // Fatal, so that the pixel reads below do not index a picture that is too small. Each pixel
  // takes four bytes, with alpha last.
  ASSERT_EQ(logo.width, 40u);
  EXPECT_EQ(logo.rgba[3], 0u);        // (0, 0): index 0
  EXPECT_EQ(logo.rgba[4 + 3], 255u);  // (1, 0): index 101
  for (const char* file : {"pic/MENU.png", "pic/TITLE.png", "pic/ICON13.png", "mirl8x16.ttf",
                           "mirlcd.mod", "edition.css", "edition.js", "search.js", "search.html"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / "site" / file)) << file;
  }
}

// The play control comes with a browser edition at a relative address (its music folder
// holding the player); an absolute address, or a folder without the player, gives the link
// alone.
TEST_F(EditionSite, PlaysTheModuleWhereTheSiteHoldsTheBrowserEdition) {
  const ProgramFile model = LoadIssueModel(dir_.path() / "issue");
  const fs::path site = dir_.path() / "site";
  testing::WriteIssue(site, {{"olvaso/music/chiptune3.js", "export class ChiptuneJsPlayer {}\n"},
                             {"empty/index.html", "<!DOCTYPE html>\n"}});
  testing::WriteIssue(dir_.path() / "beside",
                      {{"music/chiptune3.js", "export class ChiptuneJsPlayer {}\n"}});
  // The player is looked for in the address's folder: a file name, query or fragment is dropped,
  // and a missing final slash is supplied.
  const struct {
    const char* reader_site;
    const char* player;  // data-player, or nullptr: no play control
  } cases[] = {
      {"olvaso/", "olvaso/music/"},
      {"olvaso", "olvaso/music/"},
      {"olvaso/index.html?adapter=vesa#x", "olvaso/music/"},
      {"../beside/", "../beside/music/"},  // served beside the site
      {"empty/", nullptr},
      {"https://example.org/olvaso/", nullptr},
      {"/olvaso/", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader_site);
    // All cases write into the same site folder, so a music.js left by an earlier case would spoil
    // the check for the ones that must not have it.
    fs::remove(site / "music.js");
    WriteHtmlEdition(model, site, {c.reader_site, ""});
    const std::string article = Read("cikk005.html");
    const bool play = article.find("<button id=\"play\"") != std::string::npos;
    EXPECT_EQ(play, c.player != nullptr);
    EXPECT_EQ(fs::exists(site / "music.js"), c.player != nullptr);
    EXPECT_EQ(article.find("<script type=\"module\" src=\"music.js\">") != std::string::npos,
              c.player != nullptr);
    if (c.player) {
      EXPECT_NE(article.find(std::string("data-player=\"") + c.player + "\""), std::string::npos);
    }
    EXPECT_NE(article.find("href=\"mirlcd.mod\" download"),
              std::string::npos);  // the download always
  }
}

// Past 36 x 36 pages the search index's page numbers take a third digit: an issue of 14
// articles of 100 pages (at slots 10 to 23, between the small issue's two) and the two short
// ones.
TEST_F(EditionSite, SearchesIssuesOfMoreThan1296Pages) {
  // Starts from a fresh small issue, without the slot 7 picture that SetUp adds, so the page
  // numbers below count the articles alone.
  testing::Files files = testing::SmallIssue();
  std::string long_text;
  // 1,990 lines fill 99 pages of 20 and half of another, which makes exactly 100, the most an
  // article may have.
  for (int line = 0; line < 1990; ++line) long_text += "sor\n";
  for (int slot = 10; slot < 24; ++slot) {
    files["articles/long" + std::to_string(slot) + ".txt"] = long_text;
    testing::SetTocLine(files, static_cast<size_t>(slot), "Hosszú cikk " + std::to_string(slot));
    files["issue.txt"] += "entry " + std::to_string(slot) + " article articles/long" +
                          std::to_string(slot) + ".txt\n";
  }
  testing::WriteIssue(dir_.path() / "big", files);
  WriteHtmlEdition(LoadIssueModel(dir_.path() / "big"), dir_.path() / "site", {});
  const std::string index = Read("search-index.js");
  EXPECT_NE(index.find("\"k\":3,"), std::string::npos);
  // Slot 5's one page is page 0, slot 25's page 1 + 14 x 100 = 1401 = 1 * 1296 + 2 * 36 + 33.
  EXPECT_NE(index.find("[\"cikk025.html\",\"Második: áéíóöőúüű\",1401]"), std::string::npos)
      << index.substr(0, 400);
  // Page numbers are written in base 36 with a to z for 10 to 35: 1401 has the digits 1, 2 and 33,
  // so 12x.
  EXPECT_NE(index.find("\\nmásodik 12x\\n"), std::string::npos);
  // A word on several pages has their numbers run together without separators, here 000 and 12x;
  // only the fixed width of three digits lets them be told apart.
  EXPECT_NE(index.find("\\nvége 00012x\\n"), std::string::npos);
  const size_t sor = index.find("\\nsor ");
  ASSERT_NE(sor, std::string::npos);
  // The six characters skipped are the backslash, the n, "sor" and the blank. The first long
  // article starts at page 1, so its word's list opens with 001 and 002.
  EXPECT_EQ(index.substr(sor + 6, 6), "001002");
  // The hundredth page: its anchor p100, its counter two digits each as the reader draws it.
  const std::string last = Read("cikk023.html");
  EXPECT_NE(last.find("<section id=\"p100\""), std::string::npos);
  EXPECT_NE(last.find("<div class=\"hd c\">00/00</div>"), std::string::npos);
}

TEST_F(EditionSite, RefusesAddressesThatWouldChangeThePages) {
  const ProgramFile model = LoadIssueModel(dir_.path() / "issue");
  for (const char* address :
       {"javascript:alert(1)", "x\" onclick=\"y", "a<b", "DATA:text/html,x"}) {
    SCOPED_TRACE(address);
    // Each address is tried both as the reader link and as the sitemap base, since both end up in
    // written files.
    EXPECT_THROW(WriteHtmlEdition(model, dir_.path() / "site", {address, ""}), PackError);
    EXPECT_THROW(WriteHtmlEdition(model, dir_.path() / "site", {"", address}), PackError);
  }
  // The addresses must be checked before the output folder is made, or a refusal would leave an
  // empty or partial site behind.
  EXPECT_FALSE(fs::exists(dir_.path() / "site"));  // nothing written
}

TEST_F(EditionSite, CommandLineWritesTheSameSiteFromTheFolderAndReportsBadInput) {
  const auto ok = testing::RunMirlpack(
      {"html", (dir_.path() / "issue").string(), (dir_.path() / "a").string()});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "a" / "index.html"));
  const auto missing = testing::RunMirlpack(
      {"html", (dir_.path() / "nothing.exe").string(), (dir_.path() / "b").string()});
  EXPECT_EQ(missing.status, 1);
  // The message has to name the input that could not be read, and the check after it requires that
  // no output folder was made for it.
  EXPECT_NE(missing.err.find("nothing.exe"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "b"));
}

}  // namespace
}  // namespace mirl::pack
