#pragma once
// The 640x480x256 mode of the 23 adapter families and bank switching through the 64 KB
// window at A000h.

#include <array>
#include <cstdint>

namespace mirl {

struct Program;

// ModeWord of each AdapterId: a BIOS mode number, or 4F02h for the VESA family.
inline constexpr std::array<uint16_t, 23> ModeTable = {
    0x005F, 0x4F02, 0x005D, 0x002E, 0x0067, 0x0062, 0x0061, 0x0061, 0x002E, 0x002E, 0x005F, 0x002E,
    0x0000, 0x0053, 0x0079, 0x0026, 0x0069, 0x005F, 0x0059, 0x002D, 0x002A, 0x002E, 0x005E,
};

// Everex's own mode call (function 0070h) takes this mode on every run.
inline constexpr uint8_t kEverexMode = 0x30;

void SetVideoMode(Program& p);
// After the call window offsets 0..65,535 read and write screen bytes bank * 65,536 on.
void SelectBank(Program& p, uint8_t bank);
// All five banks filled with colour 0; bank 4 left selected.
void ClearScreen(Program& p);

// SelectBank, then the window's address for that bank.
uint8_t* SelectBankWindow(Program& p, uint8_t bank);

// A walk over the screen's bytes through the window, as the program's drawing loops make
// it: the bank of the start address is selected first, then the next bank exactly where
// the window offset wraps, one byte on (Step) or on to the next row (Skip). Inline, and
// handing no address of itself out, so that its state stays in registers in pixel loops.
class WindowWalk {
 public:
  WindowWalk(Program& p, uint32_t address)
      : p_(p),
        bank_(static_cast<uint8_t>(address >> 16)),
        offset_(static_cast<uint16_t>(address)),
        window_(SelectBankWindow(p, bank_)) {}
  uint8_t* here() const { return window_ + offset_; }
  uint8_t bank() const { return bank_; }
  uint16_t offset() const { return offset_; }
  void Step() {
    if (++offset_ == 0) window_ = SelectBankWindow(p_, ++bank_);
  }
  void Skip(uint16_t bytes) {
    const uint16_t before = offset_;
    offset_ = static_cast<uint16_t>(offset_ + bytes);
    if (offset_ < before) window_ = SelectBankWindow(p_, ++bank_);
  }

 private:
  Program& p_;
  uint8_t bank_;
  uint16_t offset_;
  uint8_t* window_;
};

}  // namespace mirl
