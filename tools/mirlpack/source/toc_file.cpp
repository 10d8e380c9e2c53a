/*
 * Reads an issue's table of contents into lines numbered as slots, and checks the layout the pages
 * need: blocks of lines, two to a page. ReadTocFile converts the source, trims and measures each
 * line and counts the blocks. CheckPages and UnattachedTitleWarnings work on flags that tell, slot
 * by slot, whether an entry is attached. The first refuses a page without entries; the second uses
 * LookOf to find plain text lines that open nothing.
 */
#include "source/toc_file.h"

#include <algorithm>

#include "base/error.h"
#include "data/issue_format.h"
#include "data/picture_reference.h"

namespace mirl::pack {

namespace {

inline constexpr size_t kTocLineGlyphs = data::kTocLineGlyphs;
// The messages below spell this out as 20 lines a block and 40 slots a page, so they have to
// change along with it.
inline constexpr size_t kBlockLines = data::kTocColumnLines;

// Glyphs a line of rule characters is made of (code page 852: C4h and CDh are the single
// and double horizontal box-drawing lines).
bool IsRuleGlyph(uint8_t byte) {
  return byte == '-' || byte == '=' || byte == '_' || byte == '~' || byte == '*' || byte == 0xC4 ||
         byte == 0xCD;
}

}  // namespace

// One text glyph outweighs everything else, then a rule, then a picture. A line with only blanks
// and highlight marks is therefore blank, and a highlighted rule is still a rule.
LineLook LookOf(const Bytes& line) {
  bool picture = false, heading = false, rule = false, text = false, first = true;
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t byte = line[i];
    if (byte == data::kMarkPicture) {  // drawn as a picture, not as glyphs
      picture = true;
      // The reference's own bytes must not be judged as glyphs. The loop adds 1, so stopping at
      // end - 1 goes on with the first byte after it.
      i = data::ReadPictureReference(line.data(), line.size(), i + 1).end - 1;
      continue;
    }
    if (byte == ' ') continue;
    if (byte == data::kMarkHighlight) {
      // Only a highlight mark before the first glyph makes a heading; one further on leaves the
      // line as text. Blanks and pictures before the mark do not count.
      if (first) heading = true;
      first = false;
      continue;
    }
    first = false;
    if (IsRuleGlyph(byte)) {
      rule = true;
    } else {
      text = true;
    }
  }
  if (!text) return rule ? LineLook::kRule : picture ? LineLook::kPictureOnly : LineLook::kBlank;
  return heading ? LineLook::kHeading : LineLook::kText;
}

TocFile ReadTocFile(std::string_view source, const std::string& name) {
  ConvertedText text = ConvertText(source, TextKind::kTableOfContents, name);
  TocFile toc;
  std::vector<Bytes>& lines = toc.lines;
  size_t start = 0;
  for (size_t i = 0; i < text.line_bytes.size(); ++i) {
    size_t length = text.line_bytes[i];
    const bool last = i + 1 == text.line_bytes.size();
    // Only the very last line is dropped when empty. Empty lines before it take up a slot like any
    // other.
    if (last && length == 0) break;  // the file's closing line end
    const size_t full_length = length;
    // Trailing blanks are what the padding adds anyway (they may line up {entry ...}).
    while (length > 0 && text.bytes[start + length - 1] == ' ') --length;
    if (length > kTocLineGlyphs) {
      Fail(name, text.source_lines[i], 0,
           "line holds " + std::to_string(length) + " bytes, at most " +
               std::to_string(kTocLineGlyphs) + " fit (markup counts)");
    }
    lines.emplace_back(text.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       text.bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
    // Kept in step with `lines`, so a slot number finds its source line for a message.
    toc.source_lines.push_back(text.source_lines[i]);
    // Steps by the untrimmed length plus the two bytes of the line end. A line of 30 bytes with 5
    // trailing blanks is stored as 25, but the next one starts 32 bytes on.
    start += full_length + 2;
  }
  if (lines.size() > data::kMaxTocLines) {
    Fail(name, "has " + std::to_string(lines.size()) + " lines, at most " +
                   std::to_string(data::kMaxTocLines));
  }
  // Lines after the last complete block are not counted: 45 lines make 2 blocks and 40 shown
  // slots, though `lines` keeps all 45. With 65 lines there are 3 blocks, an odd number, and the
  // file is refused.
  const size_t blocks = lines.size() / kBlockLines;
  if (blocks < 2 || blocks % 2 != 0) {
    Fail(name, "has " + std::to_string(lines.size()) + " lines, that is " + std::to_string(blocks) +
                   " complete blocks of 20; the pages need an even number of blocks, at least 2");
  }
  toc.shown_slots = blocks * kBlockLines;
  toc.entries = std::move(text.entries);
  toc.pictures = std::move(text.pictures);
  return toc;
}

// `has_entry` holds one flag per slot; a remainder short of a whole page is not checked. Pages are
// named from 1 but slots from 0, so the second page is reported as slots 40 to 79.
void CheckPages(const std::vector<bool>& has_entry, const std::string& shown_name) {
  const size_t pages = has_entry.size() / (2 * kBlockLines);
  for (size_t page = 0; page < pages; ++page) {
    const auto first = has_entry.begin() + static_cast<std::ptrdiff_t>(page * 2 * kBlockLines);
    if (std::none_of(first, first + 2 * kBlockLines, [](bool b) { return b; })) {
      Fail(shown_name, "page " + std::to_string(page + 1) + " (slots " + std::to_string(page * 40) +
                           " to " + std::to_string(page * 40 + 39) +
                           ") holds no entry; every page needs one");
    }
  }
}

std::vector<std::string> UnattachedTitleWarnings(const TocFile& toc,
                                                 const std::vector<bool>& has_entry,
                                                 const std::string& shown_name) {
  std::vector<std::string> warnings;
  for (size_t block = 0; block < has_entry.size() / kBlockLines; ++block) {
    const auto first = has_entry.begin() + static_cast<std::ptrdiff_t>(block * kBlockLines);
    // A block without any entry may be plain text on purpose, so its lines raise no warning.
    if (std::none_of(first, first + kBlockLines, [](bool b) { return b; })) continue;
    for (size_t slot = block * kBlockLines; slot < (block + 1) * kBlockLines; ++slot) {
      // Headings, rules, pictures and blank lines are expected to open nothing. `toc.lines` must
      // have at least as many lines as `has_entry` has slots in complete blocks.
      if (has_entry[slot] || LookOf(toc.lines[slot]) != LineLook::kText) continue;
      warnings.push_back(Where(shown_name, toc.source_lines[slot]) + ": warning: slot " +
                         std::to_string(slot) +
                         " reads like an entry's title but opens nothing (end the line with "
                         "{entry article FILE}, or start a heading with {hl})");
    }
  }
  return warnings;
}

}  // namespace mirl::pack
