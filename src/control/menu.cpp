#include "control/menu.h"

#include "content/cel_pictures.h"
#include "content/export.h"
#include "control/menu_keys.h"
#include "control/program.h"
#include "control/startup.h"
#include "control/title_screen.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/screen_store.h"
#include "music/music.h"
#include "platform/pc.h"
#include "text/article_reader.h"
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
void PageButton(Program& p, bool next, uint16_t buttons) {
  auto& t = p.text;
  if (next) {
    ShowNextPagePressed(p);
    if (t.TocPage >= t.TocLastPage) return;
    t.TocPage = buttons == 2 ? t.TocLastPage : static_cast<uint16_t>(t.TocPage + 1);
  } else {
    ShowPrevPagePressed(p);
    if (t.TocPage == 0) return;
    t.TocPage = buttons == 2 ? 0 : static_cast<uint16_t>(t.TocPage - 1);
  }
  RestoreScreenBand(p);
  DrawPageButtons(p);
  DrawTocPage(p);
  SelectFirstEntry(p);
  CapturePointerBackground(p);
}

void SelectClicked(Program& p, uint16_t slot) {
  HidePointer(p);
  EraseHighlight(p);
  p.control.CurrentSlot = slot;
  DrawHighlight(p);
  CapturePointerBackground(p);
  HidePointer(p);
}

}  // namespace

uint8_t SlotKind(const Program& p, uint32_t slot) {
  return slot < p.issue.toc_lines ? p.issue.toc_slot_kinds[slot] : kNoEntry;
}

Button ButtonAt(uint16_t x, uint16_t y) {
  if (y <= screen::kButtonTop || y > screen::kButtonHitBottom) return Button::kNone;
  for (size_t b = 0; b < screen::kButtonCount; ++b) {
    const auto& place = screen::kButtonBar[b];
    if (x > place.look_x && x <= place.hit_right) return static_cast<Button>(b);
  }
  return Button::kNone;
}

void OpenEntry(Program& p, uint16_t slot) {
  if (SlotKind(p, slot) == kPictureEntry) {
    ShowFullScreenPicture(p, slot);
    DrawHighlight(p);
    CapturePointerBackground(p);
    HidePointer(p);
    DrawPageButtons(p);
    return;
  }
  RestoreScreenBand(p);
  CapturePointerBackground(p);
  ReadArticle(p, slot);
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
  for (;;) {
    HandleMenuKey(p);
    const PointerReading r = PollPointer(p, ArrowPointer);
    if (r.buttons == 0) continue;
    if (OnTable(r.y)) {
      const uint16_t slot = ClickedSlot(p, r.x, r.y);
      if (SlotKind(p, slot) == kNoEntry) continue;
      SelectClicked(p, slot);
      OpenEntry(p, slot);
      continue;
    }
    switch (ButtonAt(r.x, r.y)) {
      case Button::kNextPage:
        PageButton(p, true, r.buttons);
        break;
      case Button::kPrevPage:
        PageButton(p, false, r.buttons);
        break;
      case Button::kQuit:
        ShowQuitPressed(p);
        ShowQuitNormal(p);
        QuitProgram(p);
      case Button::kExport:
        ShowExportPressed(p);
        ShowExportNormal(p);
        EraseHighlight(p);
        ExportModeLoop(p);
        break;
      case Button::kBack:
        ShowBackPressed(p);
        ShowBackNormal(p);
        break;
      case Button::kMusic:
        ShowMusicPressed(p);
        ShowMusicNormal(p);
        ToggleMusic(p);
        break;
      case Button::kColour:
        ShowColourPressed(p);
        ShowColourNormal(p);
        NextTextColour(p);
        RestoreScreenBand(p);
        DrawTocPage(p);
        DrawHighlight(p);
        break;
      case Button::kNone:
        break;
    }
  }
}

void ExportModeLoop(Program& p) {
  SelectFirstEntry(p);
  for (;;) {
    HandleMenuKey(p);
    const PointerReading r = PollPointer(p, ExportPointer);
    if (r.buttons == 0) continue;
    if (OnTable(r.y)) {
      // The item saved is the clicked slot's; the file name's number is CurrentSlot's.
      const uint16_t slot = ClickedSlot(p, r.x, r.y);
      const uint8_t kind = SlotKind(p, slot);
      if (kind == kPictureEntry) ExportPicture(p, slot);
      else if (kind != kNoEntry) ExportArticle(p, slot);
      continue;
    }
    switch (ButtonAt(r.x, r.y)) {
      case Button::kNextPage:
        PageButton(p, true, r.buttons);
        break;
      case Button::kPrevPage:
        PageButton(p, false, r.buttons);
        break;
      case Button::kQuit:
        ShowQuitPressed(p);
        ShowQuitNormal(p);
        QuitProgram(p);
      case Button::kExport:
        ShowExportPressed(p);
        ShowExportNormal(p);
        EraseHighlight(p);
        SelectFirstEntry(p);
        return;
      default:   // back, music and colour are not looked at in the export mode
        break;
    }
  }
}

PointerReading PollPointer(Program& p, const PointerShape& shape) {
  const auto state = p.pc.mouse.GetState();   // function 3
  const uint16_t x = static_cast<uint16_t>(state.x >> 1);
  const uint16_t y = static_cast<uint16_t>(state.y >> 1);
  auto& c = p.control;
  if ((x != c.LastPointerX || y != c.LastPointerY) && y > screen::kTextTop && y < screen::kHoverBottom) {
    const uint16_t slot = static_cast<uint16_t>(screen::kTocPageLines * p.text.TocPage +
                                                (y - screen::kTextTop) / screen::kTocLineHeight +
                                                (x > screen::kHoverRightColumnX ? screen::kTocColumnLines : 0));
    if (slot != c.CurrentSlot && SlotKind(p, slot) != kNoEntry) {
      HidePointer(p);
      EraseHighlight(p);
      c.CurrentSlot = slot;
      DrawHighlight(p);
      CapturePointerBackground(p);
      HidePointer(p);
    }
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
      uint32_t slot = uint32_t{screen::kTocPageLines} * page;
      while (slot < uint32_t{screen::kTocPageLines} * (page + 1u) && SlotKind(p, slot) == kNoEntry) ++slot;
      p.control.CurrentSlot = static_cast<uint16_t>(slot);
    }
  }
  uint16_t x = 0, y = 0;
  BarPosition(p, x, y);
  auto& save = p.control.HighlightSave;
  const uint8_t text_colour = p.text.TextColour;
  ForBar(p, x, y, [&](uint8_t& pixel, int i) {
    save[i] = pixel;
    pixel = pixel == kShadowColour ? screen::kBarShadowColour : pixel == text_colour ? 0 : screen::kBarColour;
  });
}

void EraseHighlight(Program& p) {
  uint16_t x = 0, y = 0;
  BarPosition(p, x, y);
  const auto& save = p.control.HighlightSave;
  ForBar(p, x, y, [&](uint8_t& pixel, int i) { pixel = save[i]; });
}

void SelectFirstEntry(Program& p) {
  uint32_t slot = uint32_t{screen::kTocPageLines} * p.text.TocPage;
  // Every page holds an entry (the packer checks it); the search stops at the page's end.
  while (slot < uint32_t{screen::kTocPageLines} * p.text.TocPage + (screen::kTocPageLines - 1) &&
         SlotKind(p, slot) == kNoEntry)
    ++slot;
  p.control.CurrentSlot = static_cast<uint16_t>(slot);
  DrawHighlight(p);
  CapturePointerBackground(p);
  HidePointer(p);
}

void DrawPageButtons(Program& p) {
  if (p.text.TocPage < p.text.TocLastPage) ShowNextPageNormal(p);
  else ShowNextPagePressed(p);
  if (p.text.TocPage != 0) ShowPrevPageNormal(p);
  else ShowPrevPagePressed(p);
}

void DrawReaderPageButtons(Program& p) {
  if (p.text.ArticlePage == p.content.ArticleLastPage) ShowNextPagePressed(p);
  else ShowNextPageNormal(p);
  if (p.text.ArticlePage != 0) ShowPrevPageNormal(p);
  else ShowPrevPagePressed(p);
}

}  // namespace mirl
