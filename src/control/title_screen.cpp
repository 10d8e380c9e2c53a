#include "control/title_screen.h"

#include "content/archive.h"
#include "content/pcx_pictures.h"
#include "content/screen_store.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/pointer.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/toc_pages.h"

#include "forbidden.h"

namespace mirl {

void ShowTitleScreen(Program& p) {
  p.control.showing = Showing::kTitle;
  ShowPcxItem(p, p.issue.archive_index.titlePictureOffset);
  FlushKeyboard(p);
  // The clock in units of 1/128 s: T = (256 s + h) >> 1, seconds counted on past the minute.
  auto& dos = p.pc.dos;
  const auto start = dos.GetTime();
  auto units = [&](const platform::DosTime& t) {
    const uint32_t s = t.second < start.second ? t.second + 60u : t.second;
    return static_cast<uint16_t>((256u * s + t.hundredths) >> 1);
  };
  const uint16_t deadline = static_cast<uint16_t>(units(start) + 600);
  for (;;) {
    if (units(dos.GetTime()) > deadline) break;
    if (p.pc.keyboard.Peek()) {  // keyboard function 01h
      p.pc.keyboard.Read();      // 00h: the key is consumed
      break;
    }
    if (p.display.MousePresent && p.pc.mouse.GetState().buttons != 0) break;
  }
  FadeOut(p);
  ScreenOff(p);
}

void ShowFullScreenPicture(Program& p, uint16_t slot) {
  ShowPcxItem(p, p.issue.toc_slot_offsets[slot]);
  FlushKeyboard(p);
  if (!p.display.MousePresent) {
    p.pc.keyboard.Read();
  } else {
    // DEVIATION: the click that opened the picture is let go of first. The entry opens while
    // the button is still down, and the picture is unpacked at once here rather than over a
    // second or so of disk and decoding time, so the held button would close it unseen.
    while (p.pc.mouse.GetState().buttons != 0) {
    }
    const auto before = p.pc.mouse.GetState();  // the driver's own coordinates
    for (;;) {
      if (p.pc.keyboard.Peek()) {
        // Through DOS, both bytes of an extended key.
        if (p.pc.dos.ReadKeyNoEcho() == 0) p.pc.dos.ReadKeyNoEcho();
        break;
      }
      if (p.pc.mouse.GetState().buttons != 0) break;
    }
    p.pc.mouse.SetPosition(before.x, before.y);  // function 4
  }
  FadeOut(p);
  if (p.display.LowResPictureFlag) {
    SetVideoMode(p);
    if (p.display.MousePresent) SetMouseRangesAndSpeed(p);
  }
  ScreenOff(p);
  RestoreScreen(p);
  DrawTocPage(p);
  CapturePointerBackground(p);
  ScreenOn(p);
}

}  // namespace mirl
