#pragma once
// BIOS keyboard: the type-ahead buffer of (scan code, character) pairs filled by the host,
// and interrupt 16h functions 00h and 01h.

#include <array>
#include <cstdint>
#include <optional>

namespace mirl::platform {

class Pc;

struct KeyStroke {
  uint8_t scan = 0;
  uint8_t character = 0;  // 0 for extended keys (arrows, Home, F1, ...)
};

class Keyboard {
 public:
  static constexpr int kBufferKeys = 15;  // the BIOS buffer holds 15 keystrokes

  explicit Keyboard(Pc& pc);

  // Host side: a key was pressed. A full buffer drops it, as the BIOS does (with a beep).
  bool Push(KeyStroke key);

  // 01h: the next keystroke without taking it, or nothing. A poll: lets time move on.
  std::optional<KeyStroke> Peek();
  // 00h: waits for a keystroke and takes it.
  KeyStroke Read();
  // Takes the next keystroke if there is one, without waiting and without counting as a
  // poll (used by DOS).
  std::optional<KeyStroke> TakeIfAny();
  void Flush();
  bool empty() const { return count_ == 0; }

 private:
  Pc& pc_;
  std::array<KeyStroke, kBufferKeys> ring_{};
  int head_ = 0;
  int count_ = 0;
};

// Scan codes the reader and the hosts use (a US keyboard's; F1 to F10 run on from F1).
namespace scan {
inline constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39,
                         kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                         kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kHome = 0x47, kUp = 0x48,
                         kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50,
                         kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53, kF11 = 0x85, kF12 = 0x86;
}  // namespace scan

// The characters of the keys that give a control character rather than text.
namespace ascii {
inline constexpr uint8_t kBackspace = 0x08, kTab = 0x09, kEnter = 0x0D, kEsc = 0x1B;
}  // namespace ascii

// The PC keystroke for a printable ASCII character (scan code of a US keyboard).
KeyStroke KeyStrokeForCharacter(uint8_t character);

}  // namespace mirl::platform
