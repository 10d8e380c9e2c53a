#pragma once
// The program file as it came on the disc: a DOS executable whose image holds the issue's
// tables in its data (ArchiveIndex, TocSlotOffsets, TocSlotKinds, PictureDirectory,
// TocText, IconSet, Font8x16, MenuPalette) and whose archive is appended behind the image.
// Each issue was a build of its own, so nothing here stands at a fixed offset: every table
// is found by its structure, and each must be found exactly once.
//
// The MZ header is read for two things only: that the file is a DOS program, and where its
// image ends (the archive's "TN" begins there). Nothing of the program's code is run or
// interpreted. The tables found fill an IssueTables record as our own tables record does,
// with an empty identity (a disc file has none; the issue's key then comes from its
// table-of-contents text).
//
// Used by every reader of such a file: the hosts (--issue), the browser edition and
// mirlpack, through ReadIssueFile (data/issue_file.h).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/issue_tables.h"
#include "data/tables_check.h"

namespace mirl::data {

// Unpacks the stream that begins at `stream` (with `bytes` of the archive from there on)
// into `out`, at most `limit` bytes; false when it does not unpack. The data layer has no
// decoder of its own: the caller lends one.
using StreamUnpacker = std::function<bool(const uint8_t* stream, size_t bytes, size_t limit,
                                          std::vector<uint8_t>& out)>;

// Where each table was found: file offsets, kNotFound for a MenuPalette taken from the
// backdrop.
struct DiscTablePlaces {
  static constexpr size_t kNotFound = SIZE_MAX;
  size_t archive_index = kNotFound;
  size_t toc_text = kNotFound;
  size_t toc_slot_offsets = kNotFound;
  size_t toc_slot_kinds = kNotFound;
  size_t picture_directory = kNotFound;
  size_t icon_set = kNotFound;
  size_t font = kNotFound;
  size_t menu_palette = kNotFound;
};

struct DiscProgram {
  bool ok = false;
  // What is wrong: the table's name, what was looked for and what was found ("TocText: not
  // found: looked for ...", "IconSet: found twice, at file offsets 1234 and 5678: ...").
  std::string error;
  std::vector<std::string> notes;  // what was not as usual but did not stop the reading
  uint64_t image_bytes = 0;        // the program image, from the MZ header
  uint64_t archive_offset = 0;     // file offset of the archive's "TN"
  uint64_t archive_bytes = 0;      // to the file's end
  DiscTablePlaces places;
};

namespace disc_detail {

inline uint32_t Le16(const uint8_t* at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8; }
inline uint32_t Le32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// 1320750 as "1,320,750".
inline std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

inline std::string Hex32(uint32_t value) {
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 15];
  }
  return out + "h";
}

inline std::string Places(const std::vector<size_t>& at) {
  std::string out = "at file offsets " + Grouped(at[0]);
  for (size_t i = 1; i < at.size() && i < 3; ++i)
    out += (i + 1 == at.size() ? " and " : ", ") + Grouped(at[i]);
  if (at.size() > 3) out += " and " + std::to_string(at.size() - 3) + " more";
  return out;
}

inline std::string NotFound(const char* table, const std::string& looked_for) {
  return std::string(table) + ": not found in the program image: looked for " + looked_for;
}
inline std::string FoundTwice(const char* table, const std::vector<size_t>& at,
                              const std::string& looked_for) {
  return std::string(table) + ": found more than once in the program image (" + Places(at) +
         "): looked for " + looked_for + " once";
}

// The image and the archive behind it, and the tables found so far.
struct Scan {
  const uint8_t* file = nullptr;
  size_t begin = 0;  // first byte of the image behind the MZ header
  size_t end = 0;    // the image's end, the archive's first byte
  const uint8_t* archive = nullptr;
  size_t archive_bytes = 0;

  // Whether `offset` of the archive is where a stream begins, behind the archive's "TN":
  // a stream's header, its literal mode (0 stored as bytes, 1 coded) and its dictionary
  // size (4, 5, 6: 1, 2 or 4 KB). The documented issue's streams all open with 00h 06h;
  // any header the format allows is taken, as another issue may have been packed otherwise.
  bool StreamStart(uint64_t offset) const {
    return offset >= 2 && offset + 1 < archive_bytes && archive[offset] <= 1 &&
           archive[offset + 1] >= 4 && archive[offset + 1] <= 6;
  }
  bool SectionMarkerAt(uint64_t offset) const {
    return offset + 1 < archive_bytes && IsSectionMarker(archive + offset);
  }
};

// Every place in the image where `pattern` stands.
inline std::vector<size_t> FindAll(const Scan& s, const uint8_t* pattern, size_t length,
                                   size_t limit = SIZE_MAX) {
  std::vector<size_t> found;
  const uint8_t* first = s.file + s.begin;
  const uint8_t* last = s.file + s.end;
  while (found.size() < limit) {
    const uint8_t* at = std::search(first, last, pattern, pattern + length);
    if (at == last) break;
    found.push_back(static_cast<size_t>(at - s.file));
    first = at + 1;
  }
  return found;
}

// --- The packed images ---------------------------------------------------------------------

// The signatures executable packers leave in the header or at the start of the image, with
// the packer's name.
inline std::string PackerSignature(const uint8_t* file, size_t size, size_t image_end) {
  struct Sign {
    const char* bytes;
    const char* packer;
  };
  static constexpr Sign kInHeader[] = {
      {"LZ91", "LZEXE"}, {"LZ09", "LZEXE"}, {"PKLITE", "PKLITE"},  {"PKlite", "PKLITE"},
      {"UPX!", "UPX"},   {"diet", "DIET"},  {"EXEPACK", "EXEPACK"}};
  const size_t window = std::min<size_t>({size, image_end, 4096});
  for (const Sign& sign : kInHeader) {
    const size_t n = std::strlen(sign.bytes);
    const auto* b = reinterpret_cast<const uint8_t*>(sign.bytes);
    if (std::search(file, file + window, b, b + n) != file + window) return sign.packer;
    // EXEPACK and UPX leave their mark at the image's end as well.
    const size_t tail = std::min<size_t>(image_end, 4096);
    if (std::search(file + image_end - tail, file + image_end, b, b + n) != file + image_end)
      return sign.packer;
  }
  return {};
}

// Bits per byte of the image: program code and data stay well below 7.5; a compressed
// image is close to 8.
inline double Entropy(const uint8_t* bytes, size_t n) {
  if (n == 0) return 0;
  std::array<uint64_t, 256> counts{};
  for (size_t i = 0; i < n; ++i) ++counts[bytes[i]];
  double bits = 0;
  for (const uint64_t c : counts) {
    if (c == 0) continue;
    const double p = static_cast<double>(c) / static_cast<double>(n);
    bits -= p * std::log2(p);
  }
  return bits;
}

inline std::string CompressedImageText(const std::string& packer) {
  return "the program image is compressed by an executable packer" +
         (packer.empty() ? std::string(" (its bytes are as dense as packed data)")
                         : " (" + packer + " signature)") +
         ", so its tables cannot be found in it: unpack the program with " +
         (packer.empty() ? std::string("the packer's") : packer + "'s") +
         " own tool first and open the unpacked file";
}

// --- ArchiveIndex --------------------------------------------------------------------------

inline std::string FindArchiveIndex(const Scan& s, const uint8_t* file, size_t size,
                                    ArchiveIndexRecord& out, size_t& place) {
  const auto negated = static_cast<uint32_t>(-static_cast<int64_t>(s.archive_bytes));
  uint8_t pattern[4];
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(negated >> (8 * i));
  const std::string looked_for =
      "the 32-bit negatedSize " + Hex32(negated) + " (minus the " + Grouped(s.archive_bytes) +
      " bytes from the image's end, file offset " + Grouped(s.end) +
      ", to the file's end), followed by four archive offsets: the menu backdrop's, the "
      "picture section's \"TN\", the title picture's and the module's stream starts (00h 06h or "
      "another header of the format)";
  std::vector<size_t> found;
  for (const size_t at : FindAll(s, pattern, 4)) {
    if (at + 20 > s.end) continue;
    const uint8_t* v = file + at;
    if (!s.StreamStart(Le32(v + 4)) || !s.SectionMarkerAt(Le32(v + 8)) ||
        !s.StreamStart(Le32(v + 12)) || !s.StreamStart(Le32(v + 16))) {
      continue;
    }
    found.push_back(at);
  }
  if (found.size() == 1) {
    place = found[0];
    const uint8_t* v = file + place;
    out = {static_cast<int32_t>(negated), Le32(v + 4), Le32(v + 8), Le32(v + 12), Le32(v + 16)};
    return {};
  }
  if (found.size() > 1) return FoundTwice("ArchiveIndex", found, looked_for);
  // Not there: a packed image, or an archive cut short (an index that asks for more bytes
  // than follow the image, its offsets pointing into what there is).
  const std::string packer = PackerSignature(file, size, s.end);
  if (!packer.empty() || Entropy(file + s.begin, s.end - s.begin) > 7.5) {
    return CompressedImageText(packer);
  }
  for (size_t at = s.begin; at + 20 <= s.end; ++at) {
    const auto value = static_cast<int32_t>(Le32(file + at));
    const int64_t wanted = -int64_t{value};
    if (value >= 0 || wanted <= static_cast<int64_t>(s.archive_bytes) ||
        wanted > (int64_t{1} << 30))
      continue;
    const uint32_t section = Le32(file + at + 8);
    if (section >= s.archive_bytes || !s.SectionMarkerAt(section) ||
        !s.StreamStart(Le32(file + at + 4))) {
      continue;
    }
    return "EmbeddedArchive: the file is cut short: its ArchiveIndex (file offset " + Grouped(at) +
           ") gives an archive of " + Grouped(static_cast<uint64_t>(wanted)) + " bytes, but only " +
           Grouped(s.archive_bytes) +
           " follow the program image; copy the file from the disc again";
  }
  return NotFound("ArchiveIndex", looked_for);
}

// --- TocText -------------------------------------------------------------------------------

struct TocTextPlace {
  size_t at = 0;
  size_t lines = 0;
};

inline std::string FindTocText(const Scan& s, TocTextPlace& out) {
  const uint8_t* f = s.file;
  const std::string looked_for =
      "lines of exactly 31 bytes each followed by CR LF, at least two blocks of 20 lines and an "
      "even number of them, then a 0 byte";
  // A line ends at CR LF `q`: the 31 bytes before it hold no CR, LF or 0.
  auto line_ends_at = [&](size_t q) {
    if (q < s.begin + kTocLineGlyphs || q + 2 > s.end) return false;
    if (f[q] != 0x0D || f[q + 1] != 0x0A) return false;
    for (size_t i = q - kTocLineGlyphs; i < q; ++i) {
      if (f[i] == 0x0D || f[i] == 0x0A || f[i] == 0x00) return false;
    }
    return true;
  };
  std::vector<TocTextPlace> found;
  std::vector<size_t> places;
  // The text's end: a line's CR LF and then 0. Its lines run back from there at 33 bytes.
  for (size_t q = s.begin; q + 2 < s.end; ++q) {
    const auto* cr = static_cast<const uint8_t*>(std::memchr(f + q, 0x0D, s.end - 2 - q));
    if (cr == nullptr) break;
    q = static_cast<size_t>(cr - f);
    if (f[q + 2] != 0x00 || !line_ends_at(q)) continue;
    size_t lines = 1, first = q;
    while (first >= s.begin + kTocLineBytes && line_ends_at(first - kTocLineBytes)) {
      first -= kTocLineBytes;
      ++lines;
    }
    const size_t blocks = lines / kTocColumnLines;
    if (blocks < 2 || blocks % 2 != 0 || lines > kMaxTocLines) continue;
    found.push_back({first - kTocLineGlyphs, lines});
    places.push_back(first - kTocLineGlyphs);
  }
  if (found.empty()) return NotFound("TocText", looked_for);
  if (found.size() > 1) return FoundTwice("TocText", places, looked_for);
  out = found[0];
  return {};
}

// --- TocSlotOffsets and TocSlotKinds -------------------------------------------------------

inline bool BlankLine(const uint8_t* line) {
  for (size_t i = 0; i < kTocLineGlyphs; ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

// A line that names no entry by its looks: a heading, a rule of dashes, the logo.
inline bool LooksLikeNoEntry(const uint8_t* line) {
  bool rule = true;
  for (size_t i = 0; i < kTocLineGlyphs; ++i) {
    if (line[i] == kMarkPicture || line[i] == kMarkHighlight) return true;
    if (line[i] != ' ' && line[i] != '-') rule = false;
  }
  return rule;
}

struct SlotTables {
  size_t offsets_at = 0;
  size_t kinds_at = 0;
};

inline std::string FindSlotTables(const Scan& s, const TocTextPlace& toc, SlotTables& out) {
  const uint8_t* f = s.file;
  const size_t n = toc.lines;
  const std::string n_text = std::to_string(n);
  const std::string offsets_looked_for =
      n_text +
      " 32-bit archive offsets, one per TocText line, each 0 or the start of a stream "
      "(00h 06h or another header of the format) in the archive, with an entry on every page";
  const std::string kinds_looked_for =
      n_text +
      " bytes, one per TocText line, 0 exactly where TocSlotOffsets holds 0, and no "
      "entry on a blank line";
  if (s.end - s.begin < 4 * n) return NotFound("TocSlotOffsets", offsets_looked_for);
  // run[i]: how many good offsets follow one another at 4-byte steps from begin + i (counted
  // up to the most lines a table of contents has; two bytes a byte of the image).
  const size_t span = s.end - s.begin;
  std::vector<uint16_t> run(span + 4, 0);
  for (size_t i = span; i-- > 0;) {
    const size_t at = s.begin + i;
    if (at + 4 > s.end) continue;
    const uint32_t v = Le32(f + at);
    if (v == 0 || s.StreamStart(v))
      run[i] = static_cast<uint16_t>(std::min<size_t>(kMaxTocLines, 1u + run[i + 4]));
  }
  const size_t pages = n / kTocPageSlots;
  std::vector<size_t> offset_candidates;
  for (size_t i = 0; i + 4 * n <= span; ++i) {
    if (run[i] < n) continue;
    const uint8_t* table = f + s.begin + i;
    bool every_page = pages > 0;
    for (size_t page = 0; page < pages && every_page; ++page) {
      bool entry = false;
      for (size_t slot = page * kTocPageSlots; slot < (page + 1) * kTocPageSlots && !entry; ++slot)
        entry = Le32(table + 4 * slot) != 0;
      every_page = entry;
    }
    if (every_page) offset_candidates.push_back(s.begin + i);
    if (offset_candidates.size() > 64) break;  // no program holds more: a crafted file
  }
  if (offset_candidates.empty()) return NotFound("TocSlotOffsets", offsets_looked_for);
  // For each, the kinds whose zeros stand where the offsets' do.
  struct Pair {
    size_t offsets, kinds;
    size_t odd;  // entries on lines that look like headings, rules or the logo
  };
  std::vector<Pair> pairs;
  bool any_kinds = false;
  const uint8_t* text = f + toc.at;
  for (const size_t offsets : offset_candidates) {
    std::vector<uint8_t> zero(n);
    for (size_t slot = 0; slot < n; ++slot) zero[slot] = Le32(f + offsets + 4 * slot) == 0;
    // The windows of the image whose zero bytes stand where the offsets' zeros do, by a
    // rolling hash of "is zero" (then compared byte by byte): one pass over the image.
    constexpr uint64_t kBase = 0x100000001B3ull;
    uint64_t top = 1, wanted = 0, rolling = 0;
    for (size_t slot = 0; slot < n; ++slot) {
      wanted = wanted * kBase + zero[slot];
      rolling = rolling * kBase + (f[s.begin + slot] == 0);
      if (slot + 1 < n) top *= kBase;
    }
    for (size_t at = s.begin; at + n <= s.end; ++at) {
      if (at > s.begin) {
        rolling = (rolling - top * (f[at - 1] == 0)) * kBase + (f[at + n - 1] == 0);
      }
      if (rolling != wanted) continue;
      size_t slot = 0;
      while (slot < n && (f[at + slot] == 0) == (zero[slot] != 0)) ++slot;
      if (slot < n) continue;
      any_kinds = true;
      size_t odd = 0;
      bool blank_entry = false;
      for (slot = 0; slot < n; ++slot) {
        if (zero[slot]) continue;
        const uint8_t* line = text + slot * kTocLineBytes;
        if (BlankLine(line)) blank_entry = true;
        if (LooksLikeNoEntry(line)) ++odd;
      }
      if (!blank_entry) pairs.push_back({offsets, at, odd});
      if (pairs.size() > 64) break;
    }
  }
  if (!any_kinds) return NotFound("TocSlotKinds", kinds_looked_for);
  if (pairs.empty()) {
    return "TocSlotKinds: not found in the program image: the tables that agree with "
           "TocSlotOffsets make blank TocText lines entries; looked for " +
           kinds_looked_for;
  }
  // Of tables that agree, the ones whose entries stand on lines that read as entries.
  size_t fewest = SIZE_MAX;
  for (const Pair& p : pairs) fewest = std::min(fewest, p.odd);
  std::vector<size_t> offsets_at, kinds_at;
  for (const Pair& p : pairs) {
    if (p.odd != fewest) continue;
    if (std::find(offsets_at.begin(), offsets_at.end(), p.offsets) == offsets_at.end())
      offsets_at.push_back(p.offsets);
    if (std::find(kinds_at.begin(), kinds_at.end(), p.kinds) == kinds_at.end())
      kinds_at.push_back(p.kinds);
  }
  if (offsets_at.size() > 1) return FoundTwice("TocSlotOffsets", offsets_at, offsets_looked_for);
  if (kinds_at.size() > 1) return FoundTwice("TocSlotKinds", kinds_at, kinds_looked_for);
  out = {offsets_at[0], kinds_at[0]};
  return {};
}

// --- PictureDirectory ----------------------------------------------------------------------

// A 16-byte entry: 1 to 8 upper-case letters and digits, blanks to 8, ".CEL", and an offset
// from the picture section at which a stream begins.
inline bool PictureEntryAt(const Scan& s, size_t at, uint32_t section, uint32_t& offset) {
  if (at < s.begin || at + sizeof(PictureDirectoryEntry) > s.end) return false;
  const uint8_t* e = s.file + at;
  if (std::memcmp(e + kPictureNameChars, kPictureExtension, sizeof kPictureExtension) != 0)
    return false;
  size_t chars = 0;
  while (chars < kPictureNameChars &&
         ((e[chars] >= 'A' && e[chars] <= 'Z') || (e[chars] >= '0' && e[chars] <= '9'))) {
    ++chars;
  }
  if (chars == 0) return false;
  for (size_t i = chars; i < kPictureNameChars; ++i) {
    if (e[i] != ' ') return false;
  }
  offset = Le32(e + kPictureEntryNameBytes);
  return s.StreamStart(uint64_t{section} + offset);
}

struct DirectoryPlace {
  size_t at = 0;
  size_t count = 0;
};

inline std::string FindPictureDirectory(const Scan& s, uint32_t section, DirectoryPlace& out) {
  const std::string looked_for =
      "entries of 16 bytes (a name of 1 to 8 upper-case letters and digits filled with blanks, "
      "\".CEL\", and a 32-bit offset of a stream start from the picture section), the first "
      "offset 2 and each further one beyond the one before";
  static constexpr uint8_t kExt[4] = {'.', 'C', 'E', 'L'};
  std::vector<DirectoryPlace> found;
  std::vector<size_t> places;
  for (const size_t ext : FindAll(s, kExt, 4)) {
    if (ext < s.begin + kPictureNameChars) continue;
    const size_t at = ext - kPictureNameChars;
    uint32_t offset = 0, before = 0;
    if (!PictureEntryAt(s, at, section, offset) || offset != 2) continue;
    // The first entry: no entry stands just before it.
    if (at >= 16 && PictureEntryAt(s, at - 16, section, before)) continue;
    size_t count = 1;
    uint32_t last = offset;
    while (count < kMaxPictures && PictureEntryAt(s, at + 16 * count, section, offset) &&
           offset > last) {
      last = offset;
      ++count;
    }
    found.push_back({at, count});
    places.push_back(at);
  }
  if (found.empty()) return NotFound("PictureDirectory", looked_for);
  if (found.size() > 1) return FoundTwice("PictureDirectory", places, looked_for);
  out = found[0];
  return {};
}

// --- IconSet -------------------------------------------------------------------------------

inline bool CelHeaderAt(const uint8_t* at, uint32_t width, uint32_t height) {
  return Le16(at) == 0x9119 && Le16(at + 2) == width && Le16(at + 4) == height;
}

inline std::string FindIconSet(const Scan& s, size_t& place) {
  const std::string looked_for =
      "fourteen CEL pictures back to back (signature 9119h), twelve of 49 x 49 pixels and two "
      "of 50 x 49, 44,912 bytes";
  static constexpr uint8_t kFirst[6] = {0x19, 0x91, 49, 0, 49, 0};
  std::vector<size_t> found;
  for (const size_t at : FindAll(s, kFirst, sizeof kFirst)) {
    if (at + kIconSetBytes > s.end) continue;
    bool all = true;
    for (size_t k = 1; k < kIconCount && all; ++k)
      all = CelHeaderAt(s.file + at + IconOffset(k), IconWidth(k), kIconHeight);
    if (all) found.push_back(at);
  }
  if (found.empty()) return NotFound("IconSet", looked_for);
  if (found.size() > 1) return FoundTwice("IconSet", found, looked_for);
  place = found[0];
  return {};
}

// --- Font8x16 ------------------------------------------------------------------------------

// The shape rules of the font's glyphs (16 rows of 8 pixels, row 0 at the top).
inline bool RowsBlank(const uint8_t* glyph, size_t from, size_t to) {
  for (size_t r = from; r <= to; ++r) {
    if (glyph[r] != 0) return false;
  }
  return true;
}
inline bool FontAt(const uint8_t* font) {
  auto glyph = [font](unsigned c) { return font + 16 * c; };
  // Glyphs 0 and 20h are blank; 07h is a small dot.
  if (!RowsBlank(glyph(0x00), 0, 15) || !RowsBlank(glyph(0x20), 0, 15)) return false;
  if (RowsBlank(glyph(0x07), 0, 15)) return false;
  // Capitals stand on rows 2 to 11 (a Q's tail may reach below, to row 13).
  for (unsigned c = 'A'; c <= 'Z'; ++c) {
    if (!RowsBlank(glyph(c), 0, 1) || !RowsBlank(glyph(c), c == 'Q' ? 14 : 12, 15) ||
        RowsBlank(glyph(c), 2, 11))
      return false;
  }
  // Lower-case letters from row 2 (ascenders) down to row 13 (descenders).
  for (unsigned c = 'a'; c <= 'z'; ++c) {
    if (!RowsBlank(glyph(c), 0, 1) || !RowsBlank(glyph(c), 14, 15) || RowsBlank(glyph(c), 5, 11))
      return false;
  }
  // Accented capitals: the letter on rows 3 to 11 under its accent on rows 0 and 1.
  for (const unsigned c : {0x8Au, 0x8Fu, 0xB5u, 0xD6u, 0xE0u, 0xE9u, 0xEBu}) {
    if (RowsBlank(glyph(c), 0, 1) || !RowsBlank(glyph(c), 12, 15) || RowsBlank(glyph(c), 3, 11))
      return false;
  }
  // Accented small letters: the accent on rows 2 and 3.
  for (const unsigned c : {0x8Bu, 0x93u, 0x96u, 0xFBu}) {
    if (!RowsBlank(glyph(c), 0, 1) || !RowsBlank(glyph(c), 14, 15) || RowsBlank(glyph(c), 2, 3))
      return false;
  }
  return true;
}

inline std::string FindFont(const Scan& s, size_t& place) {
  const std::string looked_for =
      "4,096 bytes of 256 glyphs of 8 x 16 pixels: glyphs 00h and 20h blank, 07h a dot, "
      "capitals on rows 2 to 11, small letters on rows 2 to 13, accented capitals with their "
      "accents on rows 0 and 1, accented small letters with theirs on rows 2 and 3";
  std::vector<size_t> found;
  for (size_t at = s.begin; at + kFontBytes <= s.end; ++at) {
    if (s.file[at] != 0) continue;
    if (FontAt(s.file + at)) found.push_back(at);
    if (found.size() > 8) break;
  }
  if (found.empty()) return NotFound("Font8x16", looked_for);
  if (found.size() > 1) return FoundTwice("Font8x16", found, looked_for);
  place = found[0];
  return {};
}

// --- MenuPalette ---------------------------------------------------------------------------

// The menu backdrop's palette by the rule of the menu palette: each 8-bit value of the
// PCX picture's 256 colours divided by 4, entry 46 (6, 6, 6).
inline bool BackdropPalette(const std::vector<uint8_t>& pcx, uint8_t (&out)[kPaletteBytes]) {
  if (pcx.size() < 128 + 1 + kPaletteBytes || pcx[0] != 0x0A) return false;
  const uint8_t* palette = pcx.data() + pcx.size() - kPaletteBytes;
  if (palette[-1] != 0x0C) return false;
  for (size_t i = 0; i < kPaletteBytes; ++i) out[i] = palette[i] / 4;
  return true;
}

inline constexpr size_t kMenuPaletteSpecialEntry = 46;
inline constexpr uint8_t kMenuPaletteSpecialValue = 6;

// A table of 256 six-bit colours that agrees with the backdrop's in all but a few entries.
// A CEL's own palette (32 bytes behind its signature) is the CEL's, not the menu's.
inline std::string FindMenuPalette(const Scan& s, const uint8_t (&backdrop)[kPaletteBytes],
                                   const std::vector<std::pair<size_t, size_t>>& taken,
                                   size_t& place) {
  constexpr size_t kMaxDifferentEntries = 8;
  std::vector<size_t> found;
  for (size_t at = s.begin; at + kPaletteBytes <= s.end; ++at) {
    const uint8_t* p = s.file + at;
    size_t different = 0;
    size_t entry = 0;
    for (; entry < 256 && different <= kMaxDifferentEntries; ++entry) {
      const uint8_t* c = p + 3 * entry;
      if (c[0] > 63 || c[1] > 63 || c[2] > 63) break;
      if (std::memcmp(c, backdrop + 3 * entry, 3) != 0) ++different;
    }
    if (entry < 256 || different > kMaxDifferentEntries) continue;
    if (at >= s.begin + 32 && Le16(p - 32) == 0x9119) continue;
    bool inside = false;
    for (const auto& [from, bytes] : taken)
      inside |= at < from + bytes && at + kPaletteBytes > from;
    if (!inside) found.push_back(at);
    if (found.size() > 8) break;
  }
  if (found.size() > 1) {
    return FoundTwice("MenuPalette", found,
                      "256 colours of three 6-bit values that agree with the menu backdrop's");
  }
  place = found.empty() ? DiscTablePlaces::kNotFound : found[0];
  return {};
}

}  // namespace disc_detail

// Whether the file is a DOS program: an MZ header and an image that lies inside the file.
inline bool IsDosProgram(const uint8_t* file, size_t size) {
  return size >= 28 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
}

// Finds the issue's tables in a DOS program file and fills `t` with them. `unpack` reads
// the menu backdrop, whose palette finds the program's MenuPalette (or stands for it).
inline DiscProgram RecogniseDiscProgram(const uint8_t* file, size_t size,
                                        const StreamUnpacker& unpack, IssueTables& t) {
  using namespace disc_detail;
  DiscProgram r;
  auto fail = [&r](std::string text) {
    r.error = std::move(text);
    return r;
  };
  if (!IsDosProgram(file, size)) return fail("not a DOS program: no MZ header");
  // The image: pages of 512 bytes, the last one holding `last_page` bytes (0: all 512).
  const uint32_t last_page = Le16(file + 2), pages = Le16(file + 4);
  const uint64_t header = uint64_t{Le16(file + 8)} * 16;
  if (last_page >= 512 || pages == 0) {
    return fail("the MZ header gives no image length (" + std::to_string(pages) + " pages, " +
                std::to_string(last_page) + " bytes in the last)");
  }
  const uint64_t image = uint64_t{pages} * 512 - (last_page == 0 ? 0 : 512 - last_page);
  if (header < 28 || header >= image) {
    return fail("the MZ header's own length (" + Grouped(header) +
                " bytes) does not fit its image of " + Grouped(image) + " bytes");
  }
  if (image > size) {
    return fail("the file is cut short: the MZ header gives a program image of " + Grouped(image) +
                " bytes, but the file has " + Grouped(size));
  }
  r.image_bytes = image;
  r.archive_offset = image;
  r.archive_bytes = size - image;
  if (r.archive_bytes == 0) {
    return fail("EmbeddedArchive: nothing follows the program image (" + Grouped(image) +
                " bytes): the archive of the issue is missing");
  }
  if (r.archive_bytes < 2 || !IsSectionMarker(file + image)) {
    return fail("EmbeddedArchive: no \"TN\" at the end of the program image (file offset " +
                Grouped(image) + "), where the archive begins");
  }
  if (r.archive_bytes > uint64_t{INT32_MAX}) {
    return fail("EmbeddedArchive: " + Grouped(r.archive_bytes) +
                " bytes, more than its 32-bit "
                "negatedSize can give");
  }
  Scan s{file, static_cast<size_t>(header), static_cast<size_t>(image), file + image,
         static_cast<size_t>(r.archive_bytes)};

  std::memset(&t, 0, sizeof t);
  std::memcpy(t.signature, kIssueTablesSignature, sizeof t.signature);
  t.record_bytes = sizeof(IssueTables);

  if (std::string e = FindArchiveIndex(s, file, size, t.archive_index, r.places.archive_index);
      !e.empty()) {
    return fail(std::move(e));
  }
  TocTextPlace toc;
  if (std::string e = FindTocText(s, toc); !e.empty()) return fail(std::move(e));
  r.places.toc_text = toc.at;
  SlotTables slots;
  if (std::string e = FindSlotTables(s, toc, slots); !e.empty()) return fail(std::move(e));
  r.places.toc_slot_offsets = slots.offsets_at;
  r.places.toc_slot_kinds = slots.kinds_at;
  DirectoryPlace directory;
  if (std::string e = FindPictureDirectory(s, t.archive_index.pictureSectionOffset, directory);
      !e.empty()) {
    return fail(std::move(e));
  }
  r.places.picture_directory = directory.at;
  if (std::string e = FindIconSet(s, r.places.icon_set); !e.empty()) return fail(std::move(e));
  if (std::string e = FindFont(s, r.places.font); !e.empty()) return fail(std::move(e));

  uint8_t backdrop[kPaletteBytes];
  std::vector<uint8_t> pcx;
  // A 640x480 backdrop unpacks to a few hundred KB at most; the limit only keeps a crafted
  // stream from running on.
  const uint32_t menu = t.archive_index.menuPictureOffset;
  if (!unpack || !unpack(s.archive + menu, s.archive_bytes - menu, size_t{4} << 20, pcx) ||
      !BackdropPalette(pcx, backdrop)) {
    return fail("MenuPalette: the menu backdrop at archive offset " +
                Grouped(t.archive_index.menuPictureOffset) +
                " does not unpack to a PCX picture with its palette, which the menu palette is "
                "found by");
  }
  const std::vector<std::pair<size_t, size_t>> taken = {
      {r.places.archive_index, sizeof(ArchiveIndexRecord)},
      {toc.at, toc.lines * kTocLineBytes + 1},
      {slots.offsets_at, 4 * toc.lines},
      {slots.kinds_at, toc.lines},
      {directory.at, 16 * directory.count},
      {r.places.icon_set, kIconSetBytes},
      {r.places.font, kFontBytes}};
  if (std::string e = FindMenuPalette(s, backdrop, taken, r.places.menu_palette); !e.empty())
    return fail(std::move(e));

  // The record, as our own tables record holds it.
  t.toc_lines = static_cast<uint32_t>(toc.lines);
  t.toc_text_bytes = static_cast<uint32_t>(toc.lines * kTocLineBytes + 1);
  std::memcpy(t.toc_text, file + toc.at, t.toc_text_bytes);
  for (size_t slot = 0; slot < toc.lines; ++slot) {
    t.toc_slot_offsets[slot] = Le32(file + slots.offsets_at + 4 * slot);
    t.toc_slot_kinds[slot] = file[slots.kinds_at + slot];
  }
  t.picture_count = static_cast<uint32_t>(directory.count);
  for (size_t i = 0; i < directory.count; ++i) {
    const uint8_t* e = file + directory.at + 16 * i;
    std::memcpy(t.picture_directory[i].name, e, kPictureEntryNameBytes);
    t.picture_directory[i].offset = Le32(e + kPictureEntryNameBytes);
  }
  std::memcpy(t.icon_set, file + r.places.icon_set, kIconSetBytes);
  std::memcpy(t.font, file + r.places.font, kFontBytes);
  if (r.places.menu_palette != DiscTablePlaces::kNotFound) {
    std::memcpy(t.menu_palette, file + r.places.menu_palette, kPaletteBytes);
  } else {
    std::memcpy(t.menu_palette, backdrop, kPaletteBytes);
    for (size_t c = 0; c < 3; ++c)
      t.menu_palette[3 * kMenuPaletteSpecialEntry + c] = kMenuPaletteSpecialValue;
    r.notes.push_back(
        "MenuPalette: not found in the program image; the menu backdrop's own palette stands "
        "for it (each value divided by 4, entry 46 (6, 6, 6))");
  }
  if (std::string e = RecordProblem(t, r.archive_bytes); !e.empty()) {
    return fail("the tables found do not agree: " + e);
  }
  r.ok = true;
  return r;
}

}  // namespace mirl::data
