#include "editions/html_font.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/error.h"

namespace mirl::pack {

namespace {

// Big-endian writers, as every TrueType table is.
struct Writer {
  Bytes out;
  void U8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void S16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Tag(const char* tag) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(tag[i]));
  }
  void Zeros(size_t n) { out.insert(out.end(), n, 0); }
  void Pad4() {
    while (out.size() % 4 != 0) U8(0);
  }
  // The binary-search fields before a sorted array of `count` entries of `entry_bytes`
  // each (searchRange, entrySelector, rangeShift): the largest power of two of entries not
  // above `count`, in bytes; its base-2 logarithm; the bytes of the entries beyond it.
  void SearchFields(uint32_t count, uint32_t entry_bytes) {
    uint32_t search = 1, selector = 0;
    while (search * 2 <= count) {
      search *= 2;
      ++selector;
    }
    U16(entry_bytes * search);
    U16(selector);
    U16(entry_bytes * (count - search));
  }
};

uint32_t Checksum(const Bytes& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

constexpr int kPixel = kFontUnitsPerPixel;
constexpr int kAdvance = 8 * kPixel;
constexpr int kAscent = kFontBaselineRow * kPixel;
constexpr int kDescent = (16 - kFontBaselineRow) * kPixel;

struct Outline {
  Bytes glyf;  // empty for a glyph without pixels
  int x_min = 0;
  int points = 0;
  int contours = 0;
};

// One contour per run of set pixels in a row, clockwise (the filled side on the right,
// as TrueType wants outer contours), all points on the curve.
Outline GlyphOutline(const uint8_t* rows) {
  struct Run {
    int row, first, last;  // pixels first..last of the row
  };
  std::vector<Run> runs;
  for (int row = 0; row < 16; ++row) {
    int x = 0;
    while (x < 8) {
      if (((rows[row] >> (7 - x)) & 1) == 0) {
        ++x;
        continue;
      }
      const int first = x;
      while (x < 8 && ((rows[row] >> (7 - x)) & 1) != 0) ++x;
      runs.push_back({row, first, x - 1});
    }
  }
  Outline outline;
  if (runs.empty()) return outline;
  int x_min = 8 * kPixel, x_max = 0, y_min = kAscent, y_max = -kDescent;
  for (const Run& run : runs) {
    x_min = std::min(x_min, run.first * kPixel);
    x_max = std::max(x_max, (run.last + 1) * kPixel);
    y_max = std::max(y_max, (kFontBaselineRow - run.row) * kPixel);
    y_min = std::min(y_min, (kFontBaselineRow - run.row - 1) * kPixel);
  }
  Writer w;
  w.S16(static_cast<int>(runs.size()));
  w.S16(x_min);
  w.S16(y_min);
  w.S16(x_max);
  w.S16(y_max);
  for (size_t i = 0; i < runs.size(); ++i) w.U16(static_cast<uint32_t>(4 * i + 3));
  w.U16(0);  // no instructions: the outline already lies on the pixel grid
  for (size_t i = 0; i < 4 * runs.size(); ++i) w.U8(0x01);  // on curve, 16-bit deltas
  std::vector<std::pair<int, int>> points;
  for (const Run& run : runs) {
    const int left = run.first * kPixel, right = (run.last + 1) * kPixel;
    const int top = (kFontBaselineRow - run.row) * kPixel, bottom = top - kPixel;
    points.insert(points.end(), {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  }
  int previous = 0;
  for (const auto& point : points) {
    w.S16(point.first - previous);
    previous = point.first;
  }
  previous = 0;
  for (const auto& point : points) {
    w.S16(point.second - previous);
    previous = point.second;
  }
  w.Pad4();
  outline.glyf = std::move(w.out);
  outline.x_min = x_min;
  outline.points = static_cast<int>(points.size());
  outline.contours = static_cast<int>(runs.size());
  return outline;
}

// cmap format 4 over the BMP: runs of consecutive characters with consecutive glyphs share
// a segment; the closing segment FFFFh maps to .notdef.
Bytes CmapTable(const std::map<uint32_t, uint32_t>& to_glyph) {
  struct Segment {
    uint32_t start, end, glyph;
  };
  std::vector<Segment> segments;
  for (const auto& [cp, glyph] : to_glyph) {
    if (!segments.empty() && segments.back().end + 1 == cp &&
        segments.back().glyph + (cp - segments.back().start) == glyph) {
      segments.back().end = cp;
    } else {
      segments.push_back({cp, cp, glyph});
    }
  }
  segments.push_back({0xFFFF, 0xFFFF, 1});  // idDelta 1: FFFFh + 1 wraps to glyph 0
  const uint32_t count = static_cast<uint32_t>(segments.size());
  Writer sub;
  sub.U16(4);
  sub.U16(16 + 8 * count);
  sub.U16(0);
  sub.U16(2 * count);
  sub.SearchFields(count, 2);
  for (const auto& s : segments) sub.U16(s.end);
  sub.U16(0);
  for (const auto& s : segments) sub.U16(s.start);
  for (const auto& s : segments) sub.U16((s.glyph - s.start) & 0xFFFF);
  for (size_t i = 0; i < segments.size(); ++i) sub.U16(0);
  Writer w;
  w.U16(0);
  w.U16(1);
  w.U16(3);  // Windows, Unicode BMP
  w.U16(1);
  w.U32(12);
  w.out.insert(w.out.end(), sub.out.begin(), sub.out.end());
  return w.out;
}

Bytes NameTable(const std::string& family) {
  const std::string postscript = [&] {
    std::string name;
    for (char c : family) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    }
    return name.empty() ? std::string("Font") : name;
  }();
  const std::vector<std::pair<int, std::string>> names = {
      {1, family}, {2, "Regular"},       {3, postscript + "-Regular"},
      {4, family}, {5, "Version 1.000"}, {6, postscript + "-Regular"}};
  Writer strings;
  Writer w;
  w.U16(0);
  w.U16(static_cast<uint32_t>(names.size()));
  w.U16(static_cast<uint32_t>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    const size_t offset = strings.out.size();
    for (char c : text) strings.U16(static_cast<uint8_t>(c) < 0x80 ? static_cast<uint8_t>(c) : '?');
    w.U16(3);
    w.U16(1);
    w.U16(0x409);
    w.U16(static_cast<uint32_t>(id));
    w.U16(static_cast<uint32_t>(strings.out.size() - offset));
    w.U16(static_cast<uint32_t>(offset));
  }
  w.out.insert(w.out.end(), strings.out.begin(), strings.out.end());
  return w.out;
}

}  // namespace

namespace {

constexpr uint32_t kGlyphs = 257;  // .notdef, then glyph b as glyph b + 1

// The characters' glyphs: code point -> glyph; refused beyond the BMP or twice.
std::map<uint32_t, uint32_t> CharacterGlyphs(const std::array<char32_t, 256>& code_points) {
  std::map<uint32_t, uint32_t> to_glyph;
  for (uint32_t b = 0; b < 256; ++b) {
    const uint32_t cp = code_points[b];
    if (cp == 0) continue;
    if (cp >= 0xFFFF)
      throw PackError("web font: character U+" + std::to_string(cp) + " is beyond the BMP");
    if (!to_glyph.emplace(cp, b + 1).second) {
      throw PackError("web font: two glyphs for one character (" + std::to_string(cp) + ")");
    }
  }
  return to_glyph;
}

Bytes HeadTable() {
  Writer head;
  head.U32(0x00010000);
  head.U32(0x00010000);
  head.U32(0);  // checkSumAdjustment, filled in below
  head.U32(0x5F0F3CF5);
  head.U16(0x000B);  // baseline at y 0, left side bearing at x 0, integer ppem
  head.U16(kFontUnitsPerEm);
  head.Zeros(16);  // created, modified: 0, so that builds are reproducible
  head.S16(0);
  head.S16(-kDescent);
  head.S16(kAdvance);
  head.S16(kAscent);
  head.U16(0);  // macStyle
  head.U16(8);  // lowestRecPPEM
  head.S16(2);
  head.S16(1);  // long loca offsets
  head.S16(0);
  return head.out;
}

Bytes HheaTable() {
  Writer hhea;
  hhea.U32(0x00010000);
  hhea.S16(kAscent);
  hhea.S16(-kDescent);
  hhea.S16(0);
  hhea.U16(kAdvance);
  hhea.S16(0);
  hhea.S16(0);
  hhea.S16(kAdvance);
  hhea.S16(1);
  hhea.S16(0);
  hhea.S16(0);
  hhea.Zeros(8);
  hhea.S16(0);
  hhea.U16(kGlyphs);
  return hhea.out;
}

Bytes MaxpTable(int max_points, int max_contours) {
  Writer maxp;
  maxp.U32(0x00010000);
  maxp.U16(kGlyphs);
  maxp.U16(static_cast<uint32_t>(max_points));
  maxp.U16(static_cast<uint32_t>(max_contours));
  maxp.U16(0);
  maxp.U16(0);
  maxp.U16(2);  // maxZones
  maxp.Zeros(16);
  return maxp.out;
}

Bytes Os2Table(const std::map<uint32_t, uint32_t>& to_glyph) {
  Writer os2;
  os2.U16(4);
  os2.S16(kAdvance);  // xAvgCharWidth
  os2.U16(400);
  os2.U16(5);
  os2.U16(0);  // fsType: installable
  for (int v : {4 * kPixel, 7 * kPixel, 0, kPixel, 4 * kPixel, 7 * kPixel, 0, 6 * kPixel, kPixel,
                5 * kPixel}) {
    os2.S16(v);  // sub- and superscript sizes and offsets, strikeout
  }
  os2.S16(0);
  os2.out.insert(os2.out.end(), {2, 0, 6, 9, 0, 0, 0, 0, 0, 0});  // panose: monospaced
  os2.U32(0x00000007);  // Basic Latin, Latin-1, Latin Extended-A
  os2.U32(0);
  os2.U32(0);
  os2.U32(0);
  os2.Tag("MIRL");
  os2.U16(0x00C0);  // REGULAR, USE_TYPO_METRICS
  uint32_t first = 0xFFFF, last = 0;
  for (const auto& entry : to_glyph) {
    first = std::min(first, entry.first);
    last = std::max(last, entry.first);
  }
  os2.U16(to_glyph.empty() ? 0 : first);
  os2.U16(to_glyph.empty() ? 0 : last);
  os2.S16(kAscent);
  os2.S16(-kDescent);
  os2.S16(0);
  os2.U16(kAscent);
  os2.U16(kDescent);
  os2.U32(0x00000002);  // Latin 2
  os2.U32(0);
  os2.S16(5 * kPixel);  // x height: lower-case letters on rows 5 to 11
  os2.S16(8 * kPixel);  // capitals on rows 2 to 11
  os2.U16(0);
  os2.U16(0x20);
  os2.U16(1);
  return os2.out;
}

Bytes HmtxTable(const std::vector<Outline>& outlines) {
  Writer hmtx;
  for (const Outline& outline : outlines) {
    hmtx.U16(kAdvance);
    hmtx.S16(outline.x_min);
  }
  return hmtx.out;
}

Bytes PostTable() {
  Writer post;
  post.U32(0x00030000);
  post.U32(0);
  post.S16(-3 * kPixel);
  post.S16(kPixel);
  post.U32(1);  // fixed pitch
  post.Zeros(16);
  return post.out;
}

Bytes GaspTable() {
  // The rasterizer's hint: grid-fitted, not smoothed, at every size. The edges already lie
  // on pixel boundaries at 16 and 32 px (zoom 1 and 2), so there the glyphs come out as the
  // reader's pixels; elsewhere they stay hard-edged pixels instead of blurring.
  Writer gasp;
  gasp.U16(1);
  gasp.U16(1);
  gasp.U16(0xFFFF);  // up to any size
  gasp.U16(0x0005);  // GRIDFIT | SYMMETRIC_GRIDFIT, no DOGRAY: no grey levels
  return gasp.out;
}

struct Table {
  const char* tag;
  Bytes data;
};

// The font file: the table directory, the tables, and head's checkSumAdjustment.
Bytes AssembleFont(const std::vector<Table>& tables) {
  const uint32_t count = static_cast<uint32_t>(tables.size());
  Writer font;
  font.U32(0x00010000);
  font.U16(count);
  font.SearchFields(count, 16);
  uint32_t offset = 12 + 16 * count;
  size_t head_offset = 0;
  for (const Table& table : tables) {
    font.Tag(table.tag);
    font.U32(Checksum(table.data));
    font.U32(offset);
    font.U32(static_cast<uint32_t>(table.data.size()));
    if (std::string(table.tag) == "head") head_offset = offset;
    offset += static_cast<uint32_t>((table.data.size() + 3) & ~size_t{3});
  }
  for (const Table& table : tables) {
    font.out.insert(font.out.end(), table.data.begin(), table.data.end());
    font.Pad4();
  }
  const uint32_t adjustment = 0xB1B0AFBAu - Checksum(font.out);
  for (int i = 0; i < 4; ++i) {
    font.out[head_offset + 8 + static_cast<size_t>(i)] =
        static_cast<uint8_t>(adjustment >> (24 - 8 * i));
  }
  return font.out;
}

}  // namespace

Bytes WriteTrueTypeFont(const uint8_t* glyphs, const std::array<char32_t, 256>& code_points,
                        const std::string& family) {
  std::vector<Outline> outlines(kGlyphs);
  for (uint32_t b = 0; b < 256; ++b) outlines[b + 1] = GlyphOutline(glyphs + 16 * b);
  const std::map<uint32_t, uint32_t> to_glyph = CharacterGlyphs(code_points);
  int max_points = 0, max_contours = 0;
  Writer glyf, loca;
  for (const Outline& outline : outlines) {
    loca.U32(static_cast<uint32_t>(glyf.out.size()));
    glyf.out.insert(glyf.out.end(), outline.glyf.begin(), outline.glyf.end());
    max_points = std::max(max_points, outline.points);
    max_contours = std::max(max_contours, outline.contours);
  }
  loca.U32(static_cast<uint32_t>(glyf.out.size()));
  return AssembleFont({{"OS/2", Os2Table(to_glyph)},
                       {"cmap", CmapTable(to_glyph)},
                       {"gasp", GaspTable()},
                       {"glyf", glyf.out},
                       {"head", HeadTable()},
                       {"hhea", HheaTable()},
                       {"hmtx", HmtxTable(outlines)},
                       {"loca", loca.out},
                       {"maxp", MaxpTable(max_points, max_contours)},
                       {"name", NameTable(family)},
                       {"post", PostTable()}});
}

}  // namespace mirl::pack
