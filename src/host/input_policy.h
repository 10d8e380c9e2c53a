#pragma once
// The input and pacing policy every interactive host keeps the same way, free of any host
// library so that the window host, the browser host and the native tests share it:
// - how long a click is held for the program (ClickHold),
// - which short waits are not slept (ShortWaitPacer),
// - the DAC as pixels of the host's byte order (ConvertFrame),
// - the size a mode is shown at and a point of the shown picture as the mouse driver's
//   coordinates (DisplaySize, ShownToDriver),
// - typed text as the PC's keystrokes (TextToKeyStrokes).

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace mirl::host {

// The shortest press the program is shown: three frames (a tap, an injected click).
inline constexpr uint64_t kMinPressUs = 50000;
// How long a press is held for a program that does not read it (a screen that does not
// look at the mouse): then it is let go, so that no stale click reaches a later screen.
inline constexpr uint64_t kMaxHoldUs = 1000000;

// The pointer's two buttons as the host hands them to the mouse driver. The program polls
// the buttons once a frame, and on a busy machine its frames come late: a click let go
// before the program has read it down, or shorter than kMinPressUs, stays down until the
// program has read it down and kMinPressUs have passed, or until kMaxHoldUs after the
// press. A host calls Button for each press and release it gets and Frame at each of its
// frame boundaries; `now_us` is the host's clock.
class ClickHold {
 public:
  // `index` 0 is the left button, 1 the right one; other buttons are not the program's.
  void Button(platform::MouseDriver& mouse, int index, bool down, uint64_t now_us);
  // Lets go of a held button whose time has come.
  void Frame(platform::MouseDriver& mouse, uint64_t now_us);
  // The buttons as the driver has them: bit 0 left, bit 1 right.
  uint16_t buttons() const { return buttons_; }

 private:
  uint16_t buttons_ = 0;
  uint64_t pressed_at_[2] = {0, 0};
  uint64_t release_at_[2] = {0, 0};  // a held release: let go at this time or later
};

// Waits shorter than this are not slept: the host's clock moves on to their end instead.
// The end of the retrace, about 1.4 ms after each frame's start, is waited for every frame;
// sleeping it would wake the host twice a frame, and a timer would end it late anyway.
inline constexpr uint64_t kShortWaitUs = 2000;

// The pacing of short waits for a host whose clock is real time plus an offset: a wait
// shorter than kShortWaitUs is not slept as long as the clock stays at most `max_ahead_us`
// ahead of real time; the next sleep is then longer by what was not slept, so that the
// clock comes back to real time there.
class ShortWaitPacer {
 public:
  explicit ShortWaitPacer(uint64_t max_ahead_us) : max_ahead_us_(max_ahead_us) {}
  // A wait of `wait_us` with the clock `ahead_us` ahead of real time already: true when it
  // is not slept (the clock moves on by `wait_us`, counted in unslept_us()), false when it
  // is to be slept.
  bool Skip(uint64_t wait_us, double ahead_us);
  // What was not slept since the last sleep.
  uint64_t unslept_us() const { return unslept_us_; }
  // The host slept: the clock reads real time again.
  void Slept() { unslept_us_ = 0; }

 private:
  uint64_t max_ahead_us_;
  uint64_t unslept_us_ = 0;
};

// Whether a host's wait for the program is over at `now_us`: the run is to close, a key
// came during a wait for input (the keyboard was empty when the wait began), or the
// deadline is reached.
inline bool WaitIsOver(const platform::Pc& pc, platform::WaitReason reason, bool keyboard_was_empty,
                       uint64_t now_us, uint64_t deadline_us) {
  if (pc.close_requested()) return true;
  if (reason == platform::WaitReason::kInput && keyboard_was_empty && !pc.keyboard.empty())
    return true;
  return now_us >= deadline_us;
}

// How a host's pixels hold the DAC's 8-bit red, green and blue.
enum class PixelOrder : uint8_t {
  kArgbWord,   // one 32-bit word 0xAARRGGBB (SDL's ARGB8888 texture)
  kRgbaBytes,  // the bytes R, G, B, A in memory order (a canvas's ImageData), little-endian
};
// The pixels of the 256 palette indices: opaque, black when the screen is blanked.
void FillPixelTable(const platform::Frame& frame, PixelOrder order, uint32_t (&table)[256]);
// The frame's pixels through that table into `out` (width x height words).
void ConvertFrame(const platform::Frame& frame, PixelOrder order, uint32_t* out);

// The size a screen of `frame_w` x `frame_h` pixels is shown at before scaling: mode 13h's
// 320x200 as 640x480 (4:3, as the monitor showed it), every other mode at its own size.
void DisplaySize(int frame_w, int frame_h, int& w, int& h);

struct Point {
  int x = 0, y = 0;
};
// A point of the picture as shown at `shown_w` x `shown_h` (window pixels, CSS pixels: any
// unit), measured from its top left corner, as the mouse driver's coordinates: twice the
// display pixels (the reader's ranges make them so; 320x200 counts in the 640x480 it is
// shown at). Outside the picture the result lies outside the screen; the driver clamps it.
Point ShownToDriver(double x, double y, double shown_w, double shown_h, int frame_w, int frame_h);

// Typed text (UTF-8) as the keystrokes the PC's keyboard gives for it: printable ASCII with
// its scan code, the letters of code page 852 (the Hungarian accented ones) as their byte;
// other characters (controls, letters the code page lacks) give none.
std::vector<platform::KeyStroke> TextToKeyStrokes(std::string_view utf8);

}  // namespace mirl::host
