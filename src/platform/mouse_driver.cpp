// Mouse driver, interrupt 33h.
//   00h  reset and status          07h  set horizontal range
//   03h  position and buttons      08h  set vertical range
//   04h  set position              1Ah  set sensitivity (inline in the header)
//                                  1Bh  get sensitivity (inline in the header)
// Without a mouse every call is harmless: the position stays, 03h reports nothing.

#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/pc.h"

namespace mirl::platform {

namespace {
// The driver's defaults after a reset: the 640x200 virtual screen of mode 6, pointer in
// the middle.
constexpr uint16_t kDefaultMaxX = 639, kDefaultMaxY = 199;
}  // namespace

MouseDriver::MouseDriver(Pc& pc) : pc_(pc), installed_(pc.config().mouse) {}

// 00h: AX = FFFFh and BX = number of buttons when a mouse is there, AX = 0 otherwise.
uint16_t MouseDriver::Reset(uint16_t& buttons) {
  if (!installed()) {
    buttons = 0;
    return 0;
  }
  min_x_ = 0, max_x_ = kDefaultMaxX, min_y_ = 0, max_y_ = kDefaultMaxY;
  x_ = (kDefaultMaxX + 1) / 2;
  y_ = (kDefaultMaxY + 1) / 2;
  sensitivity_ = MouseSensitivity{};
  program_moved_ = false;
  buttons = 2;
  return 0xFFFF;
}

// 03h: BX = buttons, CX = x, DX = y.
MouseState MouseDriver::GetState() {
  pc_.NotePoll(WaitReason::kInput);
  if (!installed()) return MouseState{};
  read_down_ = buttons_;
  return MouseState{buttons_, static_cast<uint16_t>(x_), static_cast<uint16_t>(y_)};
}

// 04h: CX = x, DX = y, clamped into the ranges.
void MouseDriver::SetPosition(uint16_t x, uint16_t y) {
  if (!installed()) return;
  x_ = x;
  y_ = y;
  Clamp();
  program_moved_ = true;
}

// 07h: CX = minimum, DX = maximum; given the wrong way round they are swapped.
void MouseDriver::SetHorizontalRange(uint16_t min, uint16_t max) {
  if (!installed()) return;
  min_x_ = std::min(min, max);
  max_x_ = std::max(min, max);
  Clamp();
}

// 08h: as 07h, vertically.
void MouseDriver::SetVerticalRange(uint16_t min, uint16_t max) {
  if (!installed()) return;
  min_y_ = std::min(min, max);
  max_y_ = std::max(min, max);
  Clamp();
}

void MouseDriver::HostMove(int x, int y) {
  if (!installed()) return;
  x_ = x;
  y_ = y;
  Clamp();
}

bool MouseDriver::TakeProgramMove(uint16_t& x, uint16_t& y) {
  if (!program_moved_) return false;
  program_moved_ = false;
  x = static_cast<uint16_t>(x_);
  y = static_cast<uint16_t>(y_);
  return true;
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, static_cast<int>(min_x_), static_cast<int>(max_x_));
  y_ = std::clamp(y_, static_cast<int>(min_y_), static_cast<int>(max_y_));
}

}  // namespace mirl::platform
