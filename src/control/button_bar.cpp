/*
 * Hit-tests the button bar and carries out the clicks that the menu and the reader share. A caller
 * turns a pointer position into a Button, then passes it to PageButtonClicked or ButtonClicked.
 * Both draw through ShowButtonIcon, which holds until the mouse is released, so an action starts
 * after the release.
 */
#include "control/button_bar.h"

#include "content/cel_pictures.h"
#include "content/screen_store.h"
#include "control/startup.h"
#include "data/issue_format.h"
#include "display/pointer.h"
#include "music/music.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/glyphs.h"

#include "forbidden.h"

namespace mirl {

bool OnButtonBar(uint16_t y) { return y > screen::kButtonTop && y <= screen::kButtonHitBottom; }

Button ButtonAt(uint16_t x, uint16_t y) {
  if (!OnButtonBar(y)) return Button::kNone;
  for (size_t b = 0; b < screen::kButtonCount; ++b) {
    const auto& place = screen::kButtonBar[b];
    // The table index is cast straight to Button, so the rows of kButtonBar must stay in the order
    // of the enum's values.
    if (x > place.look_x && x <= place.hit_right) return static_cast<Button>(b);
  }
  return Button::kNone;
}

void ShowButtonIcon(Program& p, Button b, Look look) {
  // Two icons per button: button 3 has icon 6 as its normal look and 7 as its pressed one.
  const size_t icon = 2 * static_cast<size_t>(b) + (look == Look::kPressed ? 1 : 0);
  // Erased before drawing, or a later erase would put old pixels over the new icon.
  HidePointer(p);
  DrawIcon(p, screen::PlaceOf(b).look_x, screen::kButtonTop, data::IconOffset(icon));
  if (p.display.MousePresent == 1) {
    while (p.pc.mouse.GetState().buttons != 0) {  // function 3
    }
  }
  CapturePointerBackground(p);
}

void ShowPageButtons(Program& p, bool next_page_exists, bool prev_page_exists) {
  ShowButtonIcon(p, Button::kNextPage, next_page_exists ? Look::kNormal : Look::kPressed);
  ShowButtonIcon(p, Button::kPrevPage, prev_page_exists ? Look::kNormal : Look::kPressed);
}

std::optional<uint16_t> PageButtonClicked(Program& p, Button b, uint16_t buttons, uint16_t page,
                                          uint16_t last) {
  ShowButtonIcon(p, b, Look::kPressed);
  // Uses the state sampled at the click, since the buttons are already up once ShowButtonIcon
  // returns.
  const bool to_end = buttons == 2;  // the right button alone
  if (b == Button::kNextPage) {
    // With last = 4, page 1 gives 2, or 4 for the right button; page 4 gives nothing and the
    // pressed look stays.
    if (page >= last) return std::nullopt;
    return to_end ? last : static_cast<uint16_t>(page + 1);
  }
  if (page == 0) return std::nullopt;
  return to_end ? 0 : static_cast<uint16_t>(page - 1);
}

void ButtonClicked(Program& p, Button b) {
  ShowButtonIcon(p, b, Look::kPressed);
  ShowButtonIcon(p, b, Look::kNormal);
  switch (b) {
    case Button::kQuit: QuitProgram(p);
    case Button::kMusic: ToggleMusic(p); break;
    case Button::kColour:
      NextTextColour(p);
      RestoreScreenBand(p);
      break;
    default: break;
  }
}

}  // namespace mirl
