#pragma once
// The SuperVGA families' own registers: which of them a card of each family decodes, how
// they place the 64 KB window, each family's 640x480x256 mode number and its video BIOS
// ROM signatures. Used by Vga only.

#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace mirl::platform {

struct SvgaChips {
  // The family's own BIOS mode number for 640x480x256, 0 when it has none (VESA: only
  // VESA mode 101h; Everex: only its own call 0070h).
  static uint8_t ModeNumber(AdapterFamily family);

  // Video BIOS ROM image at C000h with the family's signatures.
  static std::array<uint8_t, 32768> BuildRom(AdapterFamily family);

  // The chip registers' state after a mode set.
  static void Reset(Vga& vga, VideoMode mode);

  // Window base (video memory offset) that the family's bank registers select.
  static uint32_t WindowBase(const Vga& vga);

  // Indexed registers of the standard files: the family's filters. Each Write stores the
  // value the chip keeps (or drops it) and returns true when it touched a bank register.
  static bool SequencerWrite(Vga& vga, uint8_t index, uint8_t value);
  static uint8_t SequencerRead(Vga& vga, uint8_t index);
  static bool GraphicsWrite(Vga& vga, uint8_t index, uint8_t value);
  static bool CrtcWrite(Vga& vga, uint8_t index, uint8_t value);
  static uint8_t CrtcRead(const Vga& vga, uint8_t index);
  static bool MiscWritesBank(AdapterFamily family);

  // Ports outside the standard VGA set. Return false when the family has no such port.
  static bool ExtraOut(Vga& vga, uint16_t port, uint8_t value, bool& bank_changed);
  static bool ExtraIn(Vga& vga, uint16_t port, uint8_t& value);
};

}  // namespace mirl::platform
