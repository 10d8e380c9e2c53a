#pragma once
// The screen as a host presents it, for telling whether a frame needs rendering again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace mirl::host {

// What the screen shows is a function of these: the mode, refresh, the pixel mask, the
// register files and the DAC, and the shown part of video memory. Comparing them once a
// frame costs far less than rendering the frame and comparing that. The card's write
// tracking says which of them can have changed: the registers are compared only after a
// port write (or a mode set, refresh or DAC change), video memory only in the pages handed
// out for writing, so a frame in which nothing was written costs no comparison.
class ScreenState {
 public:
  // Takes the card's state, and its written pages (the host presenting the screen is the
  // one to take them); true when what the screen shows differs from what was held.
  bool Take(platform::Vga& vga);

 private:
  platform::VideoMode mode_ = platform::VideoMode::kText80x25;
  bool refresh_ = false;
  uint8_t mask_ = 0;
  std::array<uint8_t, 32> attr_{};
  std::array<uint8_t, 256> crtc_{}, seq_{}, gc_{};
  std::array<uint8_t, 768> dac_{};
  std::vector<uint8_t> vram_ = std::vector<uint8_t>(640 * 480);
  size_t shown_bytes_ = 0;
  uint64_t state_changes_ = 0;
  bool valid_ = false;
};

}  // namespace mirl::host
