#pragma once
// Mouse driver, interrupt 33h: functions 00h, 03h, 04h, 07h, 08h, 1Ah, 1Bh. The host
// gives absolute positions in the driver's coordinates; ranges clamp the position.

#include <cstdint>

namespace mirl::platform {

class Pc;

struct MouseState {
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
  uint16_t x = 0;
  uint16_t y = 0;
};

struct MouseSensitivity {
  uint16_t horizontal = 50;
  uint16_t vertical = 50;
  uint16_t double_speed_threshold = 50;
};

class MouseDriver {
 public:
  explicit MouseDriver(Pc& pc);

  // 00h: reset. Returns AX: FFFFh when a mouse is installed, 0 when not; `buttons` = 2.
  uint16_t Reset(uint16_t& buttons);
  // 03h: buttons and position. A poll: lets time move on.
  MouseState GetState();
  // 04h: set position (clamped to the ranges). Also tells the host (the window host moves
  // its pointer).
  void SetPosition(uint16_t x, uint16_t y);
  // 07h / 08h: horizontal / vertical range; the position is clamped into it.
  void SetHorizontalRange(uint16_t min, uint16_t max);
  void SetVerticalRange(uint16_t min, uint16_t max);
  // 1Ah / 1Bh: sensitivity.
  void SetSensitivity(MouseSensitivity s) { sensitivity_ = s; }
  MouseSensitivity GetSensitivity() const { return sensitivity_; }

  // Host side. Positions are the driver's coordinates (0..range); buttons bit 0/1.
  void HostMove(int x, int y);
  // A button that goes up or down again has not been read down since.
  void HostButtons(uint16_t buttons) {
    read_down_ &= buttons_ & buttons;
    buttons_ = buttons;
  }
  // Whether the program has read `button` (bit 0 left, bit 1 right) down through 03h since
  // it went down: a host holds a short click until then.
  bool ReadDown(uint16_t button) const { return (read_down_ & button) != 0; }
  // The position the program last set with 04h, for the host to follow (0 = none new).
  bool TakeProgramMove(uint16_t& x, uint16_t& y);

  bool installed() const { return installed_; }  // from the Pc's configuration
  uint16_t min_x() const { return min_x_; }
  uint16_t max_x() const { return max_x_; }
  uint16_t min_y() const { return min_y_; }
  uint16_t max_y() const { return max_y_; }

 private:
  void Clamp();
  Pc& pc_;
  const bool installed_;
  uint16_t buttons_ = 0;
  uint16_t read_down_ = 0;  // the buttons of buttons_ that 03h has reported
  int x_ = 320, y_ = 100;
  uint16_t min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  MouseSensitivity sensitivity_{};
  bool program_moved_ = false;
};

}  // namespace mirl::platform
