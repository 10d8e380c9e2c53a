#pragma once
// Palette, blanking and retrace: the small display primitives the drawing code shares.

#include <cstdint>

namespace mirl {

struct Program;

void ScreenOff(Program& p);  // video refresh off: the screen shows black
void ScreenOn(Program& p);
// Returns at the start of the next vertical retrace.
void WaitRetrace(Program& p);
void BlackPalette(Program& p);
void LoadPalette(Program& p, const uint8_t* palette);  // 768 bytes of 6-bit RGB
// 32 steps of 2 towards black through the BIOS DAC block calls.
void FadeOut(Program& p);

}  // namespace mirl
