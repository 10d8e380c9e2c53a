#pragma once
// The ButtonBar: the seven buttons along the foot of the menu and the reader screens. One
// table, screen::kButtonBar, places every button; the hit test and the drawing of the
// looks both read it. Button b shows icon 2b of the IconSet as its normal look and icon
// 2b + 1 as its pressed look, which doubles as the unavailable look of the page buttons.

#include <cstdint>
#include <optional>

#include "data/screen_layout.h"

namespace mirl {

struct Program;

using screen::Button;
enum class Look : uint8_t { kNormal, kPressed };

// Whether y lies on the ButtonBar's row: 427 < y <= 475.
bool OnButtonBar(uint16_t y);
// The button hit at (x, y), kNone between buttons and off the row.
Button ButtonAt(uint16_t x, uint16_t y);

// ShowButtonIcon: hides the pointer, draws the look at the button's x and y = 427, waits
// for the mouse buttons' release when a mouse is present (so a pressed look stays while
// the user holds the button) and captures the pointer background.
void ShowButtonIcon(Program& p, Button b, Look look);
// The page buttons' looks: NextPageButton, then PrevPageButton, each pressed when no page
// lies its way.
void ShowPageButtons(Program& p, bool next_page_exists, bool prev_page_exists);

// A click on PrevPageButton or NextPageButton over pages 0 to `last`: shows its pressed
// look and returns the page asked for, one page its way or, with the right button alone
// (button state 2), the first or the last page; nothing when no page lies that way.
std::optional<uint16_t> PageButtonClicked(Program& p, Button b, uint16_t buttons, uint16_t page,
                                          uint16_t last);
// A click on any other button, as the menu and the reader share it: the press (pressed
// look, then normal look), and for QuitButton QuitProgram, for MusicButton ToggleMusic, for
// ColourButton NextTextColour and RestoreScreenBand (the caller draws its page again).
// BackButton and ExportButton show their press only; what follows is the caller's.
void ButtonClicked(Program& p, Button b);

}  // namespace mirl
