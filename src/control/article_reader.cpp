#include "control/article_reader.h"

#include "content/archive.h"
#include "content/screen_store.h"
#include "control/button_bar.h"
#include "control/menu.h"
#include "display/pointer.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/glyphs.h"

#include "forbidden.h"

namespace mirl {

namespace {

void Redraw(Program& p) {
  DrawReaderPageButtons(p);
  RestoreScreenBand(p);
  DrawReaderPage(p);
  CapturePointerBackground(p);
}

void ToPage(Program& p, uint16_t page) {
  p.text.ArticlePage = page;
  Redraw(p);
}

}  // namespace

void DrawReaderPage(Program& p) {
  DrawTitleLine(p, p.control.CurrentSlot);
  DrawPageCounter(p, static_cast<uint16_t>(p.text.ArticlePage + 1),
                  static_cast<uint16_t>(p.content.ArticleLastPage + 1));
  DrawArticleText(p, p.content.ArticlePageStarts[p.text.ArticlePage]);
  FlushKeyboard(p);
}

void ReadArticle(Program& p, uint16_t slot) {
  UnpackArticle(p, p.issue.toc_slot_offsets[slot]);
  auto& page = p.text.ArticlePage;
  const uint16_t last = p.content.ArticleLastPage;
  page = 0;
  DrawReaderPageButtons(p);
  CapturePointerBackground(p);
  HidePointer(p);
  DrawReaderPage(p);
  CapturePointerBackground(p);
  HidePointer(p);
  FlushKeyboard(p);
  for (;;) {
    // 1. A waiting key, read through DOS without echo.
    if (p.pc.keyboard.Peek()) {
      const uint8_t key = p.pc.dos.ReadKeyNoEcho();
      if (key == platform::ascii::kEsc) {
        HidePointer(p);
        return;
      }
      if (key != 0) {
        DrawReaderPageButtons(p);
        continue;
      }
      switch (p.pc.dos.ReadKeyNoEcho()) {
        case platform::scan::kRight:
          if (page < last) ToPage(p, static_cast<uint16_t>(page + 1));
          else DrawReaderPageButtons(p);
          break;
        case platform::scan::kLeft:
          if (page > 0) ToPage(p, static_cast<uint16_t>(page - 1));
          else DrawReaderPageButtons(p);
          break;
        case platform::scan::kHome:
          if (page != 0) ToPage(p, 0);
          else DrawReaderPageButtons(p);
          break;
        case platform::scan::kEnd:
          if (page != last) ToPage(p, last);
          break;
        default: break;
      }
      continue;
    }
    // 2. The pointer.
    const PointerReading r = TrackPointer(p);
    if (r.buttons == 0) continue;
    // 3. A button is down.
    if (OnButtonBar(r.y)) {
      const Button b = ButtonAt(r.x, r.y);
      if (b == Button::kPrevPage || b == Button::kNextPage) {
        if (const auto to = PageButtonClicked(p, b, r.buttons, page, last)) ToPage(p, *to);
        continue;
      }
      // ExportButton does nothing in the reader, not even a press.
      if (b == Button::kExport || b == Button::kNone) continue;
      ButtonClicked(p, b);  // back, music, quit and colour
      if (b == Button::kBack) return;
      if (b == Button::kColour) DrawReaderPage(p);
    } else if (r.buttons == 2) {
      // BUGFIX: the pointer is erased before its background is saved again (fixed). Saving
      // first took the pointer's own image as its background; a pointer that reached into
      // the button bar row, which the menu's redraw does not wipe, then stayed there.
      HidePointer(p);
      CapturePointerBackground(p);
      return;
    }
  }
}

}  // namespace mirl
