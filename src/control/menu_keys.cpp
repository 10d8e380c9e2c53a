/*
 * Turns one waiting key into a menu action. HandleMenuKey reads it and Act dispatches on it,
 * working from CurrentSlot. The arrow handlers do slot arithmetic, where a page is two columns of
 * kRows slots laid end to end, and skip lines that hold no entry. A move ends in SelectSlot, which
 * also turns the page if the slot lies on another, or in TurnToPage.
 */
#include "control/menu_keys.h"

#include "content/archive.h"
#include "content/screen_store.h"
#include "control/menu.h"
#include "control/startup.h"
#include "data/screen_layout.h"
#include "display/pointer.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/toc_pages.h"

#include "forbidden.h"

namespace mirl {

namespace {
// Rows of a column and slots of a page.
constexpr int kRows = screen::kTocColumnLines;
constexpr int kSlots = screen::kTocPageLines;

// Slots before the first or past the table count as no entry, so callers may step off either end
// without a check of their own.
bool IsEntry(const Program& p, int slot) {
  return slot >= 0 && SlotKind(p, static_cast<uint32_t>(slot)) != kNoEntry;
}

void Select(Program& p, int slot) { SelectSlot(p, static_cast<uint16_t>(slot)); }

void TurnToPage(Program& p, uint16_t page) {
  HidePointer(p);
  // EraseHighlight finds the bar from CurrentSlot, so it must run before SelectFirstEntry changes
  // that slot.
  EraseHighlight(p);
  // Set before SelectFirstEntry, which searches this page; DrawHighlight then sees a matching page
  // and does not redraw it a second time.
  p.text.TocPage = page;
  RestoreScreenBand(p);
  DrawTocPage(p);
  SelectFirstEntry(p);
  DrawPageButtons(p);
}

// The first entry line of the column that starts at slot `column_start`, or -1.
int FirstEntryOfColumn(const Program& p, int column_start) {
  for (int t = column_start; t < column_start + kRows; ++t)
    if (IsEntry(p, t)) return t;
  return -1;
}

void Up(Program& p, int s) {
  if (s == 0) return;
  const int row = s % kRows;
  // The search runs one slot past the column's top, to the last row of the column before. From row
  // 0 that is the single slot s - 1; from row 3 it covers s - 1 to s - 4.
  for (int t = s - 1; t >= 0 && t >= s - (row + 1); --t) {
    if (IsEntry(p, t)) {
      Select(p, t);
      return;
    }
  }
}

void Down(Program& p, int s) {
  // The next slot may already lie in the following column or page; the search below, which skips
  // gaps, stays within this column.
  if (IsEntry(p, s + 1)) {
    Select(p, s + 1);
    return;
  }
  const int column_end = s - s % kRows + kRows - 1;
  for (int t = s + 1; t <= column_end; ++t) {
    if (IsEntry(p, t)) {
      Select(p, t);
      return;
    }
  }
}

void Right(Program& p, int s) {
  auto& t = p.text;
  // HighlightColumn was set when the bar was last placed, so it tells which column the selection
  // is in.
  if (p.control.HighlightColumn == screen::kHighlightColumn[1]) {
    if (t.TocPage == t.TocLastPage) return;
    // From the right column this lands on the same row of the next page's left column.
    // DrawHighlight turns the page and, if that slot is empty, takes the page's first entry.
    Select(p, s + kRows);
    return;
  }
  if (IsEntry(p, s + kRows)) {
    Select(p, s + kRows);
    return;
  }
  // The same row has no entry, so the right column's first entry is tried, and after that the next
  // page.
  const int first = FirstEntryOfColumn(p, kSlots * t.TocPage + kRows);
  if (first >= 0) {
    Select(p, first);
    return;
  }
  if (t.TocPage == t.TocLastPage) return;
  TurnToPage(p, static_cast<uint16_t>(t.TocPage + 1));
}

void Left(Program& p, int s) {
  auto& t = p.text;
  if (p.control.HighlightColumn == screen::kHighlightColumn[0]) {
    // In the left column, a slot this low is on page 0, with nothing to its left.
    if (s <= kRows) return;
    Select(p, s - kRows);
    return;
  }
  if (IsEntry(p, s - kRows)) {
    Select(p, s - kRows);
    return;
  }
  const int first = FirstEntryOfColumn(p, kSlots * t.TocPage);
  if (first >= 0) {
    Select(p, first);
    return;
  }
  if (t.TocPage == 0) return;
  TurnToPage(p, static_cast<uint16_t>(t.TocPage - 1));
}

void Act(Program& p, uint8_t character, uint8_t scan) {
  const int s = p.control.CurrentSlot;
  const int column_start = s - s % kRows;
  if (character == platform::ascii::kEsc) QuitProgram(p);
  if (character == platform::ascii::kEnter) {
    // Opening an article repaints just the band above the button bar and then saves the pointer
    // background, so a pointer reaching into the bar must be erased first.
    if (SlotKind(p, static_cast<uint32_t>(s)) != kPictureEntry) HidePointer(p);
    OpenEntry(p, static_cast<uint16_t>(s));
    return;
  }
  if (character != 0) return;  // any other plain key is read and ignored
  switch (scan) {
    case platform::scan::kUp: Up(p, s); break;
    case platform::scan::kDown: Down(p, s); break;
    case platform::scan::kRight: Right(p, s); break;
    case platform::scan::kLeft: Left(p, s); break;
    case platform::scan::kHome:
      if (p.text.TocPage != 0) TurnToPage(p, 0);
      break;
    case platform::scan::kEnd:
      if (p.text.TocPage != p.text.TocLastPage) TurnToPage(p, p.text.TocLastPage);
      break;
    case platform::scan::kPgUp:  // the column's first entry
      for (int t = column_start; t <= s; ++t) {
        if (IsEntry(p, t)) {
          // Reaching s itself means the selection is already the column's first entry, and nothing
          // is redrawn.
          if (t != s) Select(p, t);
          break;
        }
      }
      break;
    case platform::scan::kPgDn:  // the column's last entry
      for (int t = column_start + kRows - 1; t >= s; --t) {
        if (IsEntry(p, t)) {
          if (t != s) Select(p, t);
          break;
        }
      }
      break;
    default: break;
  }
}

}  // namespace

void HandleMenuKey(Program& p) {
  // 1. Keyboard function 01h: is a key waiting?
  if (p.pc.keyboard.Peek()) {
    // 2. DOS function 08h, and a second one for the scan code of an extended key.
    const uint8_t character = p.pc.dos.ReadKeyNoEcho();
    // An extended key arrives as a 0 followed by its scan code; a plain key must not trigger the
    // second read, which would take the next key.
    const uint8_t scan = character == 0 ? p.pc.dos.ReadKeyNoEcho() : 0;
    Act(p, character, scan);
  }
  // 4. The rest of the type-ahead is discarded.
  FlushKeyboard(p);
}

}  // namespace mirl
