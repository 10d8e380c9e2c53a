#include "display/palette.h"

#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

void ScreenOff(Program& p) { p.pc.video_bios.RefreshControl(1); }  // 12h, BL = 36h, AL = 1
void ScreenOn(Program& p) { p.pc.video_bios.RefreshControl(0); }

void WaitRetrace(Program& p) {
  // Input status 3DAh, bit 3: vertical retrace. First wait while it is set, then until it is.
  while ((p.pc.In8(0x3DA) & 0x08) != 0) {
  }
  while ((p.pc.In8(0x3DA) & 0x08) == 0) {
  }
}

void BlackPalette(Program& p) {
  p.pc.Out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) p.pc.Out8(0x3C9, 0);
}

void LoadPalette(Program& p, const uint8_t* palette) {
  p.pc.Out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) p.pc.Out8(0x3C9, palette[i]);
}

void FadeOut(Program& p) {
  auto& scratch = p.display.PaletteScratch;
  p.pc.video_bios.GetDacBlock(0, 256, scratch.data());  // 1017h
  for (int step = 0; step < 32; ++step) {
    for (auto& v : scratch)
      if (v >= 2) v = static_cast<uint8_t>(v - 2);
    p.pc.video_bios.SetDacBlock(0, 256, scratch.data());  // 1012h
  }
  WaitRetrace(p);
}

}  // namespace mirl
