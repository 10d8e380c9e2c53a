#include "text/article_reader.h"

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "control/menu.h"
#include "control/program.h"
#include "control/startup.h"
#include "display/pointer.h"
#include "display/screen_store.h"
#include "music/music.h"
#include "platform/pc.h"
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
      if (key == 0x1B) {
        HidePointer(p);
        return;
      }
      if (key != 0) {
        DrawReaderPageButtons(p);
        continue;
      }
      switch (p.pc.dos.ReadKeyNoEcho()) {
        case 77:   // Right
          if (page < last) ToPage(p, static_cast<uint16_t>(page + 1));
          else DrawReaderPageButtons(p);
          break;
        case 75:   // Left
          if (page > 0) ToPage(p, static_cast<uint16_t>(page - 1));
          else DrawReaderPageButtons(p);
          break;
        case 71:   // Home
          if (page != 0) ToPage(p, 0);
          else DrawReaderPageButtons(p);
          break;
        case 79:   // End
          if (page != last) ToPage(p, last);
          break;
        default:
          break;
      }
      continue;
    }
    // 2. The pointer.
    const PointerReading r = TrackPointer(p);
    if (r.buttons == 0) continue;
    // 3. A button is down.
    if (r.y > screen::kButtonTop && r.y <= screen::kButtonHitBottom) {
      switch (ButtonAt(r.x, r.y)) {
        case Button::kPrevPage:
          ShowPrevPagePressed(p);
          if (page > 0) ToPage(p, r.buttons == 2 ? 0 : static_cast<uint16_t>(page - 1));
          break;
        case Button::kNextPage:
          ShowNextPagePressed(p);
          if (page < last) ToPage(p, r.buttons == 2 ? last : static_cast<uint16_t>(page + 1));
          break;
        case Button::kBack:
          ShowBackPressed(p);
          ShowBackNormal(p);
          return;
        case Button::kMusic:
          ShowMusicPressed(p);
          ShowMusicNormal(p);
          ToggleMusic(p);
          break;
        case Button::kQuit:
          ShowQuitPressed(p);
          ShowQuitNormal(p);
          QuitProgram(p);
        case Button::kColour:
          ShowColourPressed(p);
          ShowColourNormal(p);
          NextTextColour(p);
          RestoreScreenBand(p);
          DrawReaderPage(p);
          break;
        case Button::kExport:   // nothing in the reader, not even a press
        case Button::kNone:
          break;
      }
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
