// The archival edition's parts: the reader's page breaking and pen positions as the site
// lays them out, the web font's outlines and tables, and the site written from a small
// issue (full-screen picture entry, reader link, sitemap base, refused addresses).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "editions/html_font.h"
#include "editions/html_layout.h"
#include "editions/html_reflow.h"
#include "editions/html_search.h"
#include "editions/html_site.h"
#include "editions/html_text.h"
#include "mirlpack/pack_fixture.h"
#include "source/png_io.h"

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
    out += ' ';
    out += std::to_string(piece.x);
    if (piece.picture) {
      out += "[" + piece.name + "]";
    } else {
      out += "nhe"[static_cast<int>(piece.ink)];
      out += '\'';
      out += S(piece.glyphs);
      out += '\'';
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

TEST(EditionLayout, TocPagesAreTwoColumnsOfTwentyLines) {
  std::string toc;
  for (int line = 0; line < 82; ++line) {
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    std::string text = line == 3    ? "\xFDMIRL.CEL"
                       : line == 21 ? "\xAB"
                                      "HEAD"
                                    : "L" + std::to_string(line);
#pragma GCC diagnostic pop
    text.resize(31, ' ');
    toc += text + "\r\n";
  }
  toc += '\0';
  const auto pages = LayOutToc(reinterpret_cast<const uint8_t*>(toc.data()), toc.size());
  ASSERT_EQ(pages.size(), 2u);  // four complete blocks; lines 80 and 81 are never shown
  ASSERT_EQ(pages[1].lines.size(), 40u);
  EXPECT_EQ(pages[1].lines[39].slot, 79);
  const auto& logo = pages[0].lines[3];
  EXPECT_EQ(Describe(logo.line).substr(0, 19), "20,148: 20[MIRL] 20");
  const auto& heading = pages[0].lines[21];  // right column, row 1
  EXPECT_EQ(heading.slot, 21);
  EXPECT_EQ(heading.line.x, 330);
  EXPECT_EQ(heading.line.y, 116);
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
  EXPECT_NE(article.find("rel=\"next\" href=\"kep007.html\""), std::string::npos);
  EXPECT_NE(article.find("<meta name=\"description\" content=\"Bevezető és kiemelés árvíztűrő"),
            std::string::npos);
  EXPECT_NE(Read("kep007.html").find("<img src=\"pic/_kep007.png\" width=\"640\" height=\"480\""),
            std::string::npos);
  EXPECT_NE(Read("sitemap.xml").find("<loc>https://example.org/mirl/kep007.html</loc>"),
            std::string::npos);
  // The search's dictionary and postings: folded words, the one page (0) of shard 0.
  EXPECT_NE(Read("search/w/tu.js").find("\"tukorfurogep 0\\n"), std::string::npos)
      << Read("search/w/tu.js");
  EXPECT_NE(Read("search/p/0/tu.js").find("tukorfurogep 0\\n"), std::string::npos);
  EXPECT_NE(Read("search/t/0/0.js").find("\"u\":\"cikk005.html\",\"i\":\"MIRL CD MAGAZINE"),
            std::string::npos);

  // Pictures drawn with colour 0 left out are transparent there; the rest take the menu palette.
  const PngPicture logo =
      DecodePng(testing::ReadBytes(dir_.path() / "site/pic/MIRL.png"), "MIRL.png");
  ASSERT_EQ(logo.width, 40u);
  EXPECT_EQ(logo.rgba[3], 0u);        // (0, 0): index 0
  EXPECT_EQ(logo.rgba[4 + 3], 255u);  // (1, 0): index 101
  for (const char* file : {"pic/_menu.png", "pic/_title.png", "pic/_icon13.png", "pic/_icon.png",
                           "mirl8x16.ttf", "mirlcd.mod", "edition.css", "edition.js", "search.js",
                           "search.html", "words.js", "search/meta.js"}) {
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
  // Browser editions as publish --web writes them: the player in the asset set that the
  // issue's site.sha256 names, beside an older set; in a run, the set beside the issue.
  const std::string digest(64, 'a');
  testing::WriteIssue(site / "web",
                      {{"assets.00000000000000aa/music/chiptune3.js", "old\n"},
                       {"assets.0123456789abcdef/music/chiptune3.js", "new\n"},
                       {"site.sha256", digest + "  MIRL#CD.EXE\n" + digest +
                                           "  assets.0123456789abcdef/offline.js\n"}});
  testing::WriteIssue(site / "run",
                      {{"assets.0123456789abcdef/music/chiptune3.js", "new\n"},
                       {"key/site.sha256", digest + "  ../assets.0123456789abcdef/offline.js\n"}});
  const struct {
    const char* reader_site;
    const char* player;  // data-player, or nullptr: no play control
  } cases[] = {
      {"olvaso/", "olvaso/music/"},
      {"olvaso", "olvaso/music/"},
      {"olvaso/index.html?adapter=vesa#x", "olvaso/music/"},
      {"../beside/", "../beside/music/"},  // served beside the site
      {"web/", "web/assets.0123456789abcdef/music/"},
      {"run/key/", "run/key/../assets.0123456789abcdef/music/"},
      {"empty/", nullptr},
      {"https://example.org/olvaso/", nullptr},
      {"/olvaso/", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader_site);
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

// The hundredth page of a long article: its anchor p100, its counter two digits each as the
// reader draws it; its pages numbered in the search after those of the articles before it.
TEST_F(EditionSite, LongArticlesKeepTheirPagesInTheSearch) {
  testing::Files files = testing::SmallIssue();
  std::string long_text;
  for (int line = 0; line < 1990; ++line) long_text += "sor\n";
  for (int slot = 10; slot < 24; ++slot) {
    files["articles/long" + std::to_string(slot) + ".txt"] = long_text;
    testing::SetTocLine(files, static_cast<size_t>(slot), "Hosszú cikk " + std::to_string(slot));
    files["issue.txt"] += "entry " + std::to_string(slot) + " article articles/long" +
                          std::to_string(slot) + ".txt\n";
  }
  testing::WriteIssue(dir_.path() / "big", files);
  WriteHtmlEdition(LoadIssueModel(dir_.path() / "big"), dir_.path() / "site", {});
  // Slot 5's one page is page 0, slot 25's page 1 + 14 x 100 = 1401 (43 x 32 + 25: "x" "H" "p" in
  // the code).
  EXPECT_NE(Read("search/w/ma.js").find("masodik 0\\n"), std::string::npos);
  EXPECT_NE(Read("search/p/0/ma.js").find("masodik xHp\\n"), std::string::npos)
      << Read("search/p/0/ma.js");
  EXPECT_NE(Read("search/t/1/401.js").find("\"u\":\"cikk025.html\""), std::string::npos);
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

// The search's word rule: each word character stands for its folded form, so that a query
// without accents or in another case finds the words; the table the site carries is the
// same rule.
TEST(EditionSearch, WordsAreFoldedToLowerCaseWithoutAccents) {
  const struct {
    const char* glyphs;  // code page 852 bytes
    std::vector<std::string> words;
  } cases[] = {
      {"\xE9jS\xB5G hangk\xA0rtya", {"hangkartya", "ujsag"}},  // ÚjSÁG hangkártya
      {"\x8B\x8A\xFB\xEB", {"oouu"}},                          // őŐűŰ
      {"Zs\xE1r 1995/3", {"1995", "3", "zssr"}},               // ß folds to "s"
      {"a-b\x07"
       "c",
       {"a", "b", "c"}},  // no word character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyphs);
    std::set<std::string> words;
    std::string word;
    CollectWords(B(c.glyphs), words, word);
    CollectWords(B(" "), words, word);
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words);
  }
  const std::string rule = WordRuleJson();
  EXPECT_NE(rule.find("\"Ú\":\"u\""), std::string::npos);
  EXPECT_NE(rule.find("\"ő\":\"o\""), std::string::npos);
  EXPECT_NE(rule.find("\"Z\":\"z\""), std::string::npos);
  EXPECT_EQ(rule.find("\"×\""), std::string::npos);  // not a letter
}

// Postings across shards: each shard's line starts from the shard's first page, the gaps
// after it less one; the dictionary names the shards that hold the word.
TEST(EditionSearch, PostingsAreSplitIntoShardsOfFixedSize) {
  std::string code;
  for (uint32_t v : {0u, 31u, 32u, 1401u}) {
    SearchIndex::Encode(v, code);
    code += ' ';
  }
  EXPECT_EQ(code, "0 v x0 xHp ");
  EXPECT_EQ(SearchIndex::KeyOf("ujsag"), "uj");
  EXPECT_EQ(SearchIndex::KeyOf("a"), "a_");
  SearchIndex index;
  const int pages = SearchIndex::kShardPages + 3;
  for (int p = 0; p < pages; ++p) {
    std::set<std::string> words = {"minden"};
    if (p == 2 || p == 5 || p == SearchIndex::kShardPages + 1) words.insert("ritka");
    index.Add({"cikk001.html", "Szám", "Cikk", p + 1, "szöveg"}, words);
  }
  std::map<std::string, std::string> files;
  for (auto& [name, text] : index.Files()) files[name] = text;
  EXPECT_NE(files["meta.js"].find("\"shards\":2,"), std::string::npos);
  EXPECT_NE(files["w/ri.js"].find("\"ritka 0,1\\n\""), std::string::npos) << files["w/ri.js"];
  EXPECT_NE(files["p/0/ri.js"].find("\"ritka 22\\n\""), std::string::npos) << files["p/0/ri.js"];
  EXPECT_NE(files["p/1/ri.js"].find("\"ritka 1\\n\""), std::string::npos) << files["p/1/ri.js"];
  EXPECT_EQ(files.count("t/4/98.js"), 1u);  // the last page, 4098
  EXPECT_EQ(files.count("t/4/99.js"), 0u);
}

// How the plain look reflows: a table of article lines and what each is.
TEST(EditionReflow, ParagraphsFlowAndTablesCodeAndListsKeepTheirLines) {
  const struct {
    const char* what;
    std::string text;  // one line, the source's bytes
    LineFlow flow;
  } cases[] = {
      {"prose", "A hangk\xA0rtya ara csokken, es", LineFlow::kProse},
      {"blank", "", LineFlow::kBlank},
      {"only blanks", "     ", LineFlow::kBlank},
      {"table row: runs of inner blanks", "Sound Blaster     12 900 Ft", LineFlow::kFixed},
      {"code: indented", "  MOV AX, 13h", LineFlow::kFixed},
      {"box characters", "\xC9\xCD\xCD\xBB", LineFlow::kFixed},  // ╔══╗
      {"list item", "- a hangkartya", LineFlow::kItem},
      {"the font's bullet glyph as a list mark", "\x07 Elado 386DX/40 gep", LineFlow::kItem},
      {"the bullet glyph before a table row", "\x07 Demo:       1. Fenyev", LineFlow::kFixed},
      {"numbered item", "12. sor", LineFlow::kItem},
      {"a year is no item", "1995-ben", LineFlow::kProse},
      {"the blanks around a picture make room for it",
       "ujabb       \xFDHWNEWS1.CEL     arcsokkentest", LineFlow::kProse},
      {"a picture alone", "\xFDHWNEWS1.CEL", LineFlow::kProse},
      {"trailing blanks", "vege.      ", LineFlow::kProse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = LayOutArticle(B(c.text + "\r\n"));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(FlowOf(pages[0].lines[0]), c.flow);
  }
}

// The page groups the lines as the cases above say: one paragraph of prose lines, each
// list item a paragraph, the table's lines together, a blank line outside any group.
TEST_F(EditionSite, ArticlePagesGroupTheirLinesForThePlainLook) {
  testing::Files files = testing::SmallIssue();
  files["articles/a25.txt"] =
      "Első sor\nmásodik sor\n\n- egy\n- kettő\nfolytatás\nNév     Ár\nEgy     12\nvége\n";
  testing::WriteIssue(dir_.path() / "flow", files);
  WriteHtmlEdition(LoadIssueModel(dir_.path() / "flow"), dir_.path() / "site", {});
  std::string groups;  // "p(0 1) b f(6 7)": each group with its lines' rows
  const std::string page = Read("cikk025.html");
  for (size_t at = page.find("<div class=\""); at != std::string::npos;
       at = page.find("<div class=\"", at + 1)) {
    const std::string cls = page.substr(at + 12, page.find('"', at + 12) - at - 12);
    if (cls == "g p" || cls == "g f")
      groups += std::string(groups.empty() ? "" : " ") + cls[2] + ":";
    if (cls.rfind("l r", 0) == 0) groups += cls.substr(3) + ",";
  }
  EXPECT_EQ(groups.substr(0, groups.find("p:8")), "p:0,1,2 b, p:3, p:4,5, f:6,7, ");
}

// One full-screen picture named by many entries shares one stream in the program file, and
// one PNG of the site: each entry's page shows that file.
TEST_F(EditionSite, AFullScreenPictureNamedByManyEntriesIsWrittenOnce) {
  testing::Files files = testing::SmallIssue();
  files["art/full.png"] = testing::IndexedPng(
      640, 480, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x ^ y); });
  const size_t lines[] = {8, 9, 10, 11, 12};
  for (size_t line : lines) {
    testing::SetTocLine(files, line,
                        "Kép " + std::to_string(line) + " {entry picture art/full.png}");
  }
  testing::WriteIssue(dir_.path() / "many", files);
  WriteHtmlEdition(LoadIssueModel(dir_.path() / "many"), dir_.path() / "site", {});
  std::vector<std::string> full;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "site" / "pic")) {
    const std::string name = entry.path().filename();
    if (name.rfind("_kep", 0) == 0) full.push_back(name);
  }
  EXPECT_EQ(full, std::vector<std::string>{"_kep008.png"});
  for (size_t line : lines) {
    const std::string page = "kep" + std::string(line < 10 ? "00" : "0") + std::to_string(line);
    EXPECT_NE(Read(page + ".html").find("<img src=\"pic/_kep008.png\" width=\"640\""),
              std::string::npos)
        << page;
  }
}

// Pictures of a valid name are written beside the edition's own files, never over them: the
// backdrop, the title, the icons and the full-screen pictures keep their places.
TEST_F(EditionSite, PicturesNamedLikeTheEditionsOwnFilesKeepTheirPlace) {
  testing::Files files = testing::SmallIssue();
  for (const char* name : {"MENU", "TITLE", "ICON00", "MIRL0007"}) {
    files["pictures/" + std::string(name) + ".png"] =
        testing::IndexedPng(24, 8, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x); });
    files["issue.txt"] += std::string("picture ") + name + " pictures/" + name + ".png\n";
  }
  files["art/full.png"] =
      testing::IndexedPng(640, 480, [](uint32_t, uint32_t) { return uint8_t{7}; });
  testing::SetTocLine(files, 7, "Teljes képernyős kép");
  files["issue.txt"] += "entry 7 picture art/full.png\n";
  files["articles/a25.txt"] = "{pic TITLE} {pic MENU} {pic ICON00} {pic MIRL0007}\n";
  testing::WriteIssue(dir_.path() / "names", files);
  WriteHtmlEdition(LoadIssueModel(dir_.path() / "names"), dir_.path() / "site", {});
  const auto size = [&](const std::string& file) {
    const PngPicture png = DecodePng(testing::ReadBytes(dir_.path() / "site" / file), file);
    return std::to_string(png.width) + "x" + std::to_string(png.height);
  };
  EXPECT_EQ(size("pic/_menu.png"), "640x480");
  EXPECT_EQ(size("pic/_title.png"), "640x480");
  EXPECT_EQ(size("pic/_kep007.png"), "640x480");
  EXPECT_EQ(size("pic/_icon00.png"), "49x49");
  for (const char* name : {"MENU", "TITLE", "ICON00", "MIRL0007"}) {
    EXPECT_EQ(size(std::string("pic/") + name + ".png"), "24x8") << name;
    EXPECT_NE(Read("cikk025.html").find(std::string("src=\"pic/") + name + ".png\" width=\"24\""),
              std::string::npos)
        << name;
  }
  EXPECT_NE(Read("index.html").find("<img src=\"pic/_title.png\" width=\"640\""),
            std::string::npos);
  EXPECT_NE(Read("edition.css").find("background-image:url(pic/_menu.png)"), std::string::npos);
}

// A link planted in the site's folder is never written through: a link at a folder of the
// site is refused before anything is written there (the linked folder keeps what it had),
// a link at a file's name is replaced by the file.
TEST_F(EditionSite, LinksPlantedInTheSiteAreNeverWrittenThrough) {
  const ProgramFile model = LoadIssueModel(dir_.path() / "issue");
  const fs::path outside = dir_.path() / "outside";
  const struct {
    const char* link;     // below the site
    bool folder;          // a link to the outside folder (else to a file in it)
    const char* refused;  // a word of the message, or nullptr: written
  } cases[] = {
      {"pic", true, "is a link"},      {"search", true, "is a link"},
      {"search/w", true, "is a link"}, {"pic/_menu.png", false, nullptr},
      {"index.html", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove_all(outside);
    testing::WriteIssue(outside, {{"_menu.png", "kept"}, {"index.html", "kept"}, {"0.js", "kept"}});
    const fs::path site = dir_.path() / "planted";
    fs::remove_all(site);
    fs::create_directories((site / c.link).parent_path());
    fs::create_symlink(c.folder ? outside : outside / fs::path(c.link).filename(), site / c.link);
    if (c.refused != nullptr) {
      try {
        WriteHtmlEdition(model, site, {});
        ADD_FAILURE() << "written through " << c.link;
      } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.link), std::string::npos) << e.what();
      }
      EXPECT_TRUE(fs::is_symlink(site / c.link));
      EXPECT_FALSE(fs::exists(site / "cikk005.html"));  // what was written went again
    } else {
      WriteHtmlEdition(model, site, {});
      EXPECT_FALSE(fs::is_symlink(site / c.link));
      EXPECT_TRUE(fs::is_regular_file(site / c.link));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outside))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0.js", "_menu.png", "index.html"}));
    for (const char* name : {"_menu.png", "index.html", "0.js"}) {
      EXPECT_EQ(testing::ReadText(outside / name), "kept") << name;
    }
  }
}

// A run: the shelf of the issues, newest first, each issue in the folder of its key, linked
// to the issues before and after it; one search and one sitemap over all; the metadata of
// every page. Two issues of one key are refused.
TEST_F(EditionSite, ARunOfIssuesHasAShelfAndEachIssueItsFolder) {
  testing::Files newer = testing::SmallIssue();
  newer["issue.txt"] += "name Mirl CD\nnumber 1996/2\ndate 1996-02-01\n";
  newer["articles/a25.txt"] = "Újság a polcon.\n";
  testing::WriteIssue(dir_.path() / "newer", newer);
  testing::Files older = testing::SmallIssue();
  older["issue.txt"] += "name Mirl CD\nnumber 1995/11\ndate 1995-11-01\n";
  testing::WriteIssue(dir_.path() / "older", older);
  const ProgramFile a = LoadIssueModel(dir_.path() / "older");
  const ProgramFile b = LoadIssueModel(dir_.path() / "newer");
  const auto summaries =
      WriteHtmlRun({&a, &b}, dir_.path() / "site", {"", "https://example.org/mirl"});
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].folder, "mirl-cd-1996-2/");
  EXPECT_EQ(summaries[1].folder, "mirl-cd-1995-11/");
  const std::string shelf = Read("index.html");
  const size_t first = shelf.find("href=\"mirl-cd-1996-2/index.html\"");
  const size_t second = shelf.find("href=\"mirl-cd-1995-11/index.html\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);  // newest first
  EXPECT_NE(shelf.find("<img src=\"mirl-cd-1996-2/pic/_title.png\""), std::string::npos);
  EXPECT_NE(shelf.find("<span class=\"number\">1996/2</span>"), std::string::npos);
  EXPECT_NE(shelf.find("<time datetime=\"1995-11-01\">"), std::string::npos);
  EXPECT_NE(shelf.find("\"@type\":\"Periodical\""), std::string::npos);
  const std::string newest = Read("mirl-cd-1996-2/index.html");
  EXPECT_NE(newest.find("class=\"older\" href=\"../mirl-cd-1995-11/index.html\""),
            std::string::npos);
  EXPECT_EQ(newest.find("class=\"newer\""), std::string::npos);
  EXPECT_NE(newest.find("<a class=\"shelf\" href=\"../index.html\">"), std::string::npos);
  EXPECT_NE(newest.find("\"@type\":\"PublicationIssue\""), std::string::npos);
  EXPECT_NE(newest.find("\"issueNumber\":\"1996/2\",\"datePublished\":\"1996-02-01\""),
            std::string::npos);
  EXPECT_NE(newest.find("<meta property=\"og:image\" content=\"https://example.org/mirl/"
                        "mirl-cd-1996-2/pic/_title.png\">"),
            std::string::npos);
  EXPECT_NE(Read("mirl-cd-1995-11/index.html")
                .find("class=\"newer\" href=\"../mirl-cd-1996-2/index.html\""),
            std::string::npos);
  // An article: Article, part of its issue, in Hungarian, dated; its first picture.
  const std::string article = Read("mirl-cd-1995-11/cikk005.html");
  EXPECT_NE(article.find("\"@type\":\"Article\",\"headline\":\"Első cikk: ÁÉÍÓÖŐÚÜŰ\""),
            std::string::npos);
  EXPECT_NE(article.find("\"inLanguage\":\"hu\",\"datePublished\":\"1995-11-01\""),
            std::string::npos);
  EXPECT_NE(article.find("\"isPartOf\":{\"@type\":\"PublicationIssue\""), std::string::npos);
  EXPECT_NE(article.find("og:image\" content=\"https://example.org/mirl/"
                         "mirl-cd-1995-11/pic/SVGA1.png\""),
            std::string::npos);
  EXPECT_NE(article.find("<link rel=\"icon\" type=\"image/png\" href=\"pic/_icon.png\">"),
            std::string::npos);
  EXPECT_NE(article.find("<html lang=\"hu\" data-root=\"../\">"), std::string::npos);
  // The search and the sitemap at the top, over both issues; the newest issue's pages first.
  EXPECT_NE(Read("search/t/0/0.js").find("\"u\":\"mirl-cd-1996-2/cikk005.html\""),
            std::string::npos);
  EXPECT_NE(Read("search/w/uj.js").find("ujsag 0"), std::string::npos);
  const std::string sitemap = Read("sitemap.xml");
  for (const char* page :
       {"index.html", "mirl-cd-1996-2/cikk025.html", "mirl-cd-1995-11/index.html"}) {
    EXPECT_NE(sitemap.find(std::string("<loc>https://example.org/mirl/") + page + "</loc>"),
              std::string::npos)
        << page;
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "site" / "mirl-cd-1996-2" / "search"));

  // The run's browser editions, each in the folder of its key (as publish --web writes a run),
  // each with its player: every issue's pages play the module with it, also at the first
  // write, before the issues' folders are there.
  testing::WriteIssue(dir_.path() / "linked",
                      {{"olvaso/mirl-cd-1995-11/music/chiptune3.js", "export class P {}\n"},
                       {"olvaso/mirl-cd-1996-2/music/chiptune3.js", "export class P {}\n"}});
  const auto linked = WriteHtmlRun({&a, &b}, dir_.path() / "linked", {"olvaso/", ""});
  for (const auto& issue : linked) {
    SCOPED_TRACE(issue.folder);
    EXPECT_EQ(issue.music_player, "../olvaso/" + issue.folder + "music/");
    const std::string page =
        testing::ReadText(dir_.path() / "linked" / issue.folder / "cikk005.html");
    EXPECT_NE(page.find("<a class=\"reader\" href=\"../olvaso/" + issue.folder + "\">"),
              std::string::npos);
    EXPECT_NE(page.find("data-player=\"../olvaso/" + issue.folder + "music/\""), std::string::npos);
  }

  // The shelf named by --title.
  WriteHtmlRun({&a, &b}, dir_.path() / "named", {"", "", "Házi <Lap>"});
  const std::string named = testing::ReadText(dir_.path() / "named" / "index.html");
  EXPECT_NE(named.find("<title>Házi &lt;Lap&gt;</title>"), std::string::npos) << named;
  EXPECT_NE(named.find("<h1>Házi &lt;Lap&gt;</h1>"), std::string::npos) << named;

  try {
    WriteHtmlRun({&a, &a}, dir_.path() / "twice", {});
    ADD_FAILURE() << "one issue twice made a run";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("the same issue (mirl-cd-1995-11)"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "twice"));
  // Another date alone makes no other issue: the key comes from the name and number, and
  // the refusal says so.
  testing::Files redated = testing::SmallIssue();
  redated["issue.txt"] += "name Mirl CD\nnumber 1995/11\ndate 1995-12-24\n";
  testing::WriteIssue(dir_.path() / "redated", redated);
  const ProgramFile c = LoadIssueModel(dir_.path() / "redated");
  try {
    WriteHtmlRun({&a, &c}, dir_.path() / "redated-run", {});
    ADD_FAILURE() << "two dates of one name and number made a run";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("needs its own name or number"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("the date is not part of it"), std::string::npos)
        << e.what();
  }
}

// Every file below `dir`, by its path there, with its bytes.
std::map<std::string, std::string> SiteFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = testing::ReadText(entry.path());
    }
  }
  return files;
}

// A run made by many workers is the site one makes, byte for byte, from issue folders and
// from program files alike; a damaged issue stops it with the error one worker meets
// first (the first damaged issue in the order given), and nothing is written.
TEST_F(EditionSite, ARunMadeByManyWorkersIsTheSiteOneMakes) {
  // Six issues given oldest, newest, then the rest, each with an article of its own length.
  std::vector<fs::path> folders;
  for (const int n : {1, 6, 3, 2, 5, 4}) {
    testing::Files files = testing::SmallIssue();
    files["issue.txt"] += "name Mirl CD\nnumber 1996/" + std::to_string(n) + "\ndate 1996-0" +
                          std::to_string(n) + "-01\n";
    std::string article = "A " + std::to_string(n) + ". szám cikke.\n";
    for (int line = 0; line < 60 * n; ++line) article += "Sor " + std::to_string(line) + ".\n";
    files["articles/a25.txt"] = article;
    folders.push_back(dir_.path() / ("issue" + std::to_string(n)));
    testing::WriteIssue(folders.back(), files);
  }
  std::vector<ProgramFile> programs;
  std::vector<fs::path> program_files;
  for (const fs::path& folder : folders) {
    programs.push_back(LoadIssueModel(folder));
    program_files.push_back(folder.string() + ".exe");
    WriteFileAtomic(program_files.back(), programs.back().file);
  }
  std::vector<const ProgramFile*> run;
  for (const ProgramFile& program : programs) run.push_back(&program);
  HtmlOptions one{"olvaso/", "https://example.org/mirl"};
  one.jobs = 1;
  const auto one_summaries = WriteHtmlRun(run, dir_.path() / "one", one);
  const auto site = SiteFiles(dir_.path() / "one");
  ASSERT_GT(site.size(), 6u * 20);
  EXPECT_EQ(one_summaries.front().folder, "mirl-cd-1996-6/");
  const auto same_summaries = [&](const std::vector<HtmlSummary>& summaries) {
    ASSERT_EQ(summaries.size(), one_summaries.size());
    for (size_t i = 0; i < summaries.size(); ++i) {
      EXPECT_EQ(summaries[i].folder, one_summaries[i].folder);
      EXPECT_EQ(summaries[i].reader_pages, one_summaries[i].reader_pages);
    }
  };
  for (const unsigned jobs : {2u, 4u, 0u}) {
    SCOPED_TRACE(jobs);
    HtmlOptions many = one;
    many.jobs = jobs;
    const fs::path out = dir_.path() / ("programs" + std::to_string(jobs));
    same_summaries(WriteHtmlRun(run, out, many));
    EXPECT_TRUE(SiteFiles(out) == site);
  }
  // From the sources on disk: the folders (each built once, kept from the check to the
  // writing) and the program files (each read by both passes).
  HtmlOptions three = one;
  three.jobs = 3;
  const std::pair<const std::vector<fs::path>*, const char*> from_disk[] = {
      {&folders, "folders"}, {&program_files, "files"}};
  for (const auto& [sources, name] : from_disk) {
    SCOPED_TRACE(name);
    const fs::path out = dir_.path() / name;
    same_summaries(WriteHtmlSources(*sources, out, three));
    EXPECT_TRUE(SiteFiles(out) == site);
  }

  // Issues 2 and 4 of the order given damaged: an article's stream with no dictionary size
  // the format has.
  for (const size_t damaged : {size_t{1}, size_t{3}}) {
    ProgramFile& program = programs[damaged];
    for (const ArchiveItem& item : program.items) {
      if (item.kind == ItemKind::kArticle) {
        program.file[program.archive_offset + item.offset + 1] = 9;
        break;
      }
    }
    program.shown_name = "damaged" + std::to_string(damaged);
  }
  std::string first_error;
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    HtmlOptions many = one;
    many.jobs = jobs;
    const fs::path out = dir_.path() / ("damaged" + std::to_string(jobs));
    try {
      WriteHtmlRun(run, out, many);
      ADD_FAILURE() << "a damaged issue was written";
    } catch (const PackError& e) {
      if (first_error.empty()) first_error = e.what();
      EXPECT_EQ(e.what(), first_error);
      EXPECT_EQ(first_error.rfind("damaged1: ", 0), 0u) << first_error;
      EXPECT_NE(first_error.find("does not unpack"), std::string::npos) << first_error;
    }
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace mirl::pack
