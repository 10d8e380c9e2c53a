#include "control/menu.h"

#include "content/export.h"
#include "content/screen_store.h"
#include "control/article_reader.h"
#include "control/button_bar.h"
#include "control/menu_keys.h"
#include "control/startup.h"
#include "control/title_screen.h"
#include "display/modes.h"
#include "display/palette.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/glyphs.h"
#include "text/toc_pages.h"

#include "forbidden.h"

namespace mirl {

namespace {

// A click on the table of contents: y from 101 to 415.
bool OnTable(uint16_t y) { return y > screen::kTextTop && y <= screen::kClickBottom; }

uint16_t ClickedSlot(const Program& p, uint16_t x, uint16_t y) {
  const uint16_t row = static_cast<uint16_t>((y - screen::kTextTop) / screen::kTocLineHeight);
  return static_cast<uint16_t>(screen::kTocPageLines * p.text.TocPage + row +
                               (x > screen::kClickRightColumnX ? screen::kTocColumnLines : 0));
}

// A page button in the menu and in the export mode: right button alone jumps to the end.
void TurnMenuPage(Program& p, Button b, uint16_t buttons) {
  auto& t = p.text;
  const auto page = PageButtonClicked(p, b, buttons, t.TocPage, t.TocLastPage);
  if (!page) return;
  t.TocPage = *page;
  RestoreScreenBand(p);
  DrawPageButtons(p);
  DrawTocPage(p);
  SelectFirstEntry(p);
  CapturePointerBackground(p);
}

// The ButtonBar cases MenuLoop and ExportModeLoop share: the page buttons and QuitButton.
// Returns false for the other buttons, which each loop takes its own way.
bool SharedMenuButton(Program& p, Button b, uint16_t buttons) {
  switch (b) {
    case Button::kNextPage:
    case Button::kPrevPage: TurnMenuPage(p, b, buttons); return true;
    case Button::kQuit:
      ButtonClicked(p, b);  // does not return
      return true;
    default: return false;
  }
}

// The passes of MenuLoop and ExportModeLoop up to a click: one key (HandleMenuKey), then
// one PollPointer with `shape`, until a mouse button is down.
PointerReading NextClick(Program& p, const PointerShape& shape) {
  for (;;) {
    HandleMenuKey(p);
    const PointerReading r = PollPointer(p, shape);
    if (r.buttons != 0) return r;
  }
}

// The first entry line among slots [first, end), or `end` when there is none.
uint32_t FirstEntryFrom(const Program& p, uint32_t first, uint32_t end) {
  while (first < end && SlotKind(p, first) == kNoEntry) ++first;
  return first;
}

}  // namespace

void SelectSlot(Program& p, uint16_t slot) {
  HidePointer(p);
  EraseHighlight(p);
  p.control.CurrentSlot = slot;
  DrawHighlight(p);
  CapturePointerBackground(p);
  HidePointer(p);
}

uint8_t SlotKind(const Program& p, uint32_t slot) {
  return slot < p.issue.toc_lines ? p.issue.toc_slot_kinds[slot] : kNoEntry;
}

void OpenEntry(Program& p, uint16_t slot) {
  if (SlotKind(p, slot) == kPictureEntry) {
    p.control.showing = Showing::kPicture;
    ShowFullScreenPicture(p, slot);
    p.control.showing = Showing::kMenu;
    DrawHighlight(p);
    CapturePointerBackground(p);
    HidePointer(p);
    DrawPageButtons(p);
    return;
  }
  RestoreScreenBand(p);
  CapturePointerBackground(p);
  p.control.showing = Showing::kArticle;
  ReadArticle(p, slot);
  p.control.showing = Showing::kMenu;
  ScreenOff(p);
  CapturePointerBackground(p);
  RestoreScreenBand(p);
  DrawTocPage(p);
  CapturePointerBackground(p);
  DrawHighlight(p);
  CapturePointerBackground(p);
  HidePointer(p);
  DrawPageButtons(p);
  ScreenOn(p);
}

void MenuLoop(Program& p) {
  BuildTocIndex(p);
  p.text.TocPage = 0;
  DrawPageButtons(p);
  DrawTocPage(p);
  SelectFirstEntry(p);
  ScreenOn(p);
  p.control.showing = Showing::kMenu;
  for (;;) {
    const PointerReading r = NextClick(p, ArrowPointer);
    if (OnTable(r.y)) {
      const uint16_t slot = ClickedSlot(p, r.x, r.y);
      if (SlotKind(p, slot) == kNoEntry) continue;
      SelectSlot(p, slot);
      OpenEntry(p, slot);
      continue;
    }
    const Button b = ButtonAt(r.x, r.y);
    if (b == Button::kNone || SharedMenuButton(p, b, r.buttons)) continue;
    ButtonClicked(p, b);  // back, music, export and colour
    if (b == Button::kExport) {
      EraseHighlight(p);
      ExportModeLoop(p);
    } else if (b == Button::kColour) {
      DrawTocPage(p);
      DrawHighlight(p);
    }
  }
}

void ExportModeLoop(Program& p) {
  SelectFirstEntry(p);
  for (;;) {
    const PointerReading r = NextClick(p, ExportPointer);
    if (OnTable(r.y)) {
      // The item saved is the clicked slot's; the file name's number is CurrentSlot's.
      const uint16_t slot = ClickedSlot(p, r.x, r.y);
      const uint8_t kind = SlotKind(p, slot);
      if (kind == kPictureEntry) ExportPicture(p, slot);
      else if (kind != kNoEntry) ExportArticle(p, slot);
      continue;
    }
    const Button b = ButtonAt(r.x, r.y);
    if (SharedMenuButton(p, b, r.buttons)) continue;
    if (b != Button::kExport) continue;  // back, music and colour are not looked at here
    ButtonClicked(p, b);
    EraseHighlight(p);
    SelectFirstEntry(p);
    return;
  }
}

PointerReading PollPointer(Program& p, const PointerShape& shape) {
  const auto state = p.pc.mouse.GetState();  // function 3
  const uint16_t x = static_cast<uint16_t>(state.x >> 1);
  const uint16_t y = static_cast<uint16_t>(state.y >> 1);
  auto& c = p.control;
  // The hover's rows and column split are not a click's (OnTable, ClickedSlot): kept as
  // the program always had them.
  if ((x != c.LastPointerX || y != c.LastPointerY) && y > screen::kTextTop &&
      y < screen::kHoverBottom) {
    const uint16_t slot = static_cast<uint16_t>(
        screen::kTocPageLines * p.text.TocPage + (y - screen::kTextTop) / screen::kTocLineHeight +
        (x > screen::kHoverRightColumnX ? screen::kTocColumnLines : 0));
    if (slot != c.CurrentSlot && SlotKind(p, slot) != kNoEntry) SelectSlot(p, slot);
  }
  DrawPointer(p, x, y, shape);
  WaitRetrace(p);
  c.LastPointerX = x;
  c.LastPointerY = y;
  // Without a mouse no pointer is drawn and no button is reported.
  const uint16_t buttons = p.display.MousePresent != 0 ? state.buttons : 0;
  return {buttons, x, y};
}

namespace {

// The bar's top-left corner for CurrentSlot; sets HighlightColumn.
void BarPosition(Program& p, uint16_t& x, uint16_t& y) {
  const uint16_t r = p.control.CurrentSlot % screen::kTocPageLines;
  const uint16_t column = r / screen::kTocColumnLines, row = r % screen::kTocColumnLines;
  x = static_cast<uint16_t>(screen::kBarLeft[column]);
  p.control.HighlightColumn = screen::kHighlightColumn[column];
  y = static_cast<uint16_t>(screen::kTextTop + screen::kTocLineHeight * row);
}

// Walks the 295x14 bar rectangle at (x, y) row by row, calling f(pixel, index).
template <typename F>
void ForBar(Program& p, uint16_t x, uint16_t y, F f) {
  uint8_t* window = nullptr;
  for (int row = 0; row < screen::kBarHeight; ++row) {
    uint32_t a = uint32_t{screen::kWidth} * (y + row) + x;
    for (int col = 0; col < screen::kBarWidth; ++col, ++a) {
      // A row may cross a bank boundary anywhere.
      if (col == 0 || static_cast<uint16_t>(a) == 0) {
        SelectBank(p, static_cast<uint8_t>(a >> 16));
        window = p.pc.vga.Window();
      }
      f(window[static_cast<uint16_t>(a)], row * screen::kBarWidth + col);
    }
  }
}

}  // namespace

void DrawHighlight(Program& p) {
  const uint16_t page = p.control.CurrentSlot / screen::kTocPageLines;
  if (page != p.text.TocPage) {
    p.text.TocPage = page;
    RestoreScreenBand(p);
    DrawTocPage(p);
    CapturePointerBackground(p);
    DrawPageButtons(p);
    if (SlotKind(p, p.control.CurrentSlot) == kNoEntry) {
      const uint32_t first = uint32_t{screen::kTocPageLines} * page;
      p.control.CurrentSlot =
          static_cast<uint16_t>(FirstEntryFrom(p, first, first + screen::kTocPageLines));
    }
  }
  uint16_t x = 0, y = 0;
  BarPosition(p, x, y);
  auto& save = p.control.HighlightSave;
  const uint8_t text_colour = p.text.TextColour;
  ForBar(p, x, y, [&](uint8_t& pixel, int i) {
    save[i] = pixel;
    pixel = pixel == kShadowColour ? screen::kBarShadowColour
            : pixel == text_colour ? 0
                                   : screen::kBarColour;
  });
}

void EraseHighlight(Program& p) {
  uint16_t x = 0, y = 0;
  BarPosition(p, x, y);
  const auto& save = p.control.HighlightSave;
  ForBar(p, x, y, [&](uint8_t& pixel, int i) { pixel = save[i]; });
}

void SelectFirstEntry(Program& p) {
  const uint32_t first = uint32_t{screen::kTocPageLines} * p.text.TocPage;
  // Every page holds an entry (the packer checks it); the search stops at the page's last slot.
  p.control.CurrentSlot =
      static_cast<uint16_t>(FirstEntryFrom(p, first, first + screen::kTocPageLines - 1));
  DrawHighlight(p);
  CapturePointerBackground(p);
  HidePointer(p);
}

void DrawPageButtons(Program& p) {
  ShowPageButtons(p, p.text.TocPage < p.text.TocLastPage, p.text.TocPage != 0);
}

void DrawReaderPageButtons(Program& p) {
  ShowPageButtons(p, p.text.ArticlePage != p.content.ArticleLastPage, p.text.ArticlePage != 0);
}

}  // namespace mirl
