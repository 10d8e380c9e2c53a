#pragma once
// The ScreenStore: the menu backdrop's raw screen bytes kept in one 320 KB block of
// extended memory, and the restores from it.

namespace mirl {

struct Program;

// Allocates the store, draws the backdrop, copies it into the store and leaves a black,
// switched-on screen.
void BuildScreenStore(Program& p);
// Loads MenuPalette and copies the whole store to the screen.
void RestoreScreen(Program& p);
// Copies store bytes 0 to 266,143 (rows 0 to 414 and row 415 up to column 543) to the
// screen; the button bar and the palette are left as they are.
void RestoreScreenBand(Program& p);

}  // namespace mirl
