/*
 * Compares the tables of contents of two builds and words one warning when entries have changed
 * slot. The work is done on slot numbers: each opening slot of the earlier build is looked up by
 * its title bytes in the new one, and the moves found are gathered in slot order. Only the first
 * move is spelled out, with its place and derived file names; the rest appear as a total. Both
 * tables are only read.
 */
#include "source/toc_shift.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "data/tables_check.h"
#include "source/manifest.h"
#include "source/markup.h"

namespace mirl::pack {

namespace {

using Title = std::string;  // a line's 31 bytes

constexpr size_t kColumnLines = data::kTocColumnLines;
constexpr size_t kPageSlots = data::kTocPageSlots;

// Counts only whole pages, so an unpaired last column is dropped: with 20-line columns, 70 lines
// make 3 blocks, cut to 2, giving 40 slots. Clamping to the maximum first bounds every slot index
// used later.
size_t ShownSlots(const data::IssueTables& t) {
  const size_t lines = std::min<size_t>(t.toc_lines, data::kMaxTocLines);
  const size_t blocks = lines / kColumnLines;
  return (blocks - blocks % 2) * kColumnLines;
}

bool Opens(const data::IssueTables& t, size_t slot) { return t.toc_slot_kinds[slot] != 0; }

Title TitleOf(const data::IssueTables& t, size_t slot) {
  return Title(reinterpret_cast<const char*>(t.toc_text + slot * data::kTocLineBytes),
               data::kTocLineGlyphs);
}

// "page 2, right column, row 7" (all from 1).
std::string PlaceOf(size_t slot) {
  // With 20-line columns, slot 66 gives 66 / 40 + 1 = page 2, block 3 (odd, so right) and row 66 %
  // 20 + 1 = 7.
  return "page " + std::to_string(slot / kPageSlots + 1) + ", " +
         ((slot / kColumnLines) % 2 == 0 ? "left" : "right") + " column, row " +
         std::to_string(slot % kColumnLines + 1);
}

// The title as the source notation writes it, without the padding.
std::string Shown(const Title& title) {
  size_t length = title.size();
  while (length > 0 && title[length - 1] == ' ') --length;
  return TextToSource(reinterpret_cast<const uint8_t*>(title.data()), length,
                      TextKind::kTableOfContents);
}

// The names a slot gives an entry outside the program: its export on drive C: (the
// archive's item name) and its page in the archival edition (cikkNNN.html, kepNNN.html).
std::string NamesOf(const data::IssueTables& t, size_t slot) {
  const bool picture = t.toc_slot_kinds[slot] == static_cast<uint8_t>(EntryKind::kPicture);
  std::string digits = std::to_string(slot);
  // Pads to three digits, 7 becoming 007; the min keeps the unsigned subtraction from wrapping on
  // longer numbers.
  digits.insert(0, 3 - std::min<size_t>(3, digits.size()), '0');
  return data::SlotItemName(static_cast<unsigned>(slot), picture) + " and " +
         (picture ? "kep" : "cikk") + digits + ".html";
}

}  // namespace

std::optional<std::string> TocShiftWarning(const data::IssueTables& before,
                                           const data::IssueTables& now, const std::string& earlier,
                                           const std::string& toc_name) {
  const size_t shown_before = ShownSlots(before), shown_now = ShownSlots(now);
  struct Move {
    size_t from, to;
  };
  std::vector<Move> moves;
  for (size_t slot = 0; slot < shown_before; ++slot) {
    if (!Opens(before, slot)) continue;
    const Title title = TitleOf(before, slot);
    // A title still at its slot has not moved, even if duplicates of it stand elsewhere.
    if (slot < shown_now && Opens(now, slot) && TitleOf(now, slot) == title) continue;
    std::optional<size_t> to;
    for (size_t s = 0; s < shown_now; ++s) {
      if (!Opens(now, s) || TitleOf(now, s) != title) continue;
      const auto distance = [slot](size_t a) { return a > slot ? a - slot : slot - a; };
      // Among duplicate titles the nearest slot wins; the strict comparison leaves a tie with the
      // lower slot, so from 10, slot 8 beats 12.
      if (!to || distance(s) < distance(*to)) to = s;
    }
    // A title found nowhere was removed or reworded, which does not count as a move.
    if (to) moves.push_back({slot, *to});
  }
  if (moves.empty()) return std::nullopt;
  const Move& first = moves.front();
  std::string text = Where(toc_name, first.to + 1) + ": warning: the entries have moved against " +
                     earlier + ": \"" + Shown(TitleOf(now, first.to)) + "\" was slot " +
                     std::to_string(first.from) + " (" + PlaceOf(first.from) +
                     ") and is now slot " + std::to_string(first.to) + ", " + PlaceOf(first.to);
  // Each name takes its kind from its own build's table, as the two may differ.
  text += ": its export and its archival page change from " + NamesOf(before, first.from) + " to " +
          NamesOf(now, first.to);
  if (moves.size() > 1) text += "; " + std::to_string(moves.size()) + " entries moved";
  return text + " (a line inserted or removed above it?)";
}

}  // namespace mirl::pack
