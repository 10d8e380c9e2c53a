#pragma once
// Video BIOS, interrupt 10h, and the VESA BIOS extension (function 4Fxxh), as far as the
// reader calls them. Text output in modes 3 and 12h uses the BIOS's own 8x16 font.

#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace mirl::platform {

class Pc;

struct CursorPosition {
  uint8_t row = 0;
  uint8_t column = 0;
};

class VideoBios {
 public:
  explicit VideoBios(Pc& pc);

  // 00h: set video mode (03h, 12h, 13h, or the emulated family's 640x480x256 mode
  // number). An unknown mode number leaves everything unchanged. Bit 7 of the mode
  // number keeps video memory (not cleared).
  void SetMode(uint8_t mode);
  // 0070h (Everex cards only): Everex extended mode set, BL = mode (30h, 31h: 640x480x256).
  void EverexSetMode(uint8_t mode);

  // 02h / 03h: cursor position of page 0.
  void SetCursor(CursorPosition position);
  CursorPosition GetCursor() const;

  // 0Eh: teletype output of one character in `colour` (graphics modes), moving the cursor,
  // handling CR, LF, BS and BEL, scrolling at the bottom. Also goes to the host console.
  void Teletype(uint8_t character, uint8_t colour);
  // 13h: write string. `mode` bit 0: move the cursor along; bit 1: the string alternates
  // characters and attributes (then `length` characters take 2 * length bytes). `attribute`
  // is the colour for modes 0 and 1.
  void WriteString(uint8_t mode, uint8_t attribute, CursorPosition at, const uint8_t* text,
                   uint16_t length);

  // 1012h / 1017h: set / read a block of DAC registers (6-bit RGB triples).
  void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);
  void GetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb) const;

  // 12h, BL = 36h: video refresh control (AL 0 on, 1 off). Returns AL = 12h (supported).
  uint8_t RefreshControl(uint8_t off);

  // 1A00h: read display combination. Returns AL = 1Ah and BL = 08h (VGA, colour).
  uint8_t DisplayCombination(uint8_t& active_display) const;

  // VESA BIOS extension. Each returns AX as the BIOS would: 004Fh for success, AL other
  // than 4Fh when no VESA BIOS is present.
  uint16_t VesaModeInformation(uint16_t mode, uint8_t* info_256_bytes);  // 4F01h
  uint16_t VesaSetMode(uint16_t mode);                                   // 4F02h
  uint16_t VesaCurrentMode(uint16_t& mode);                              // 4F03h
  uint16_t VesaWindowControl(uint8_t window, uint16_t position);         // 4F05h, BH=0

  // The BIOS's own 8x16 font (code page 437), 256 glyphs of 16 rows, bit 7 leftmost.
  static const std::array<uint8_t, 4096>& Font();

 private:
  bool SetStandardOrFamilyMode(uint8_t number, bool clear);
  void EnterMode(VideoMode mode, uint8_t number, bool clear);
  uint8_t Rows() const;
  // One character through the teletype rules (CR, LF, BS, BEL, wrap, scroll) at the
  // cursor; `attribute` < 0 keeps a text cell's attribute.
  void PutCharacter(uint8_t character, int attribute);
  void DrawCell(uint8_t row, uint8_t column, uint8_t character, int attribute);
  void ScrollUp();

  Pc& pc_;
  CursorPosition cursor_{};
  uint8_t bios_mode_ = 0x03;  // the mode number of the last mode set (00h)
  uint16_t vesa_mode_ = 0;    // 101h while the VESA mode is set, else 0
};

}  // namespace mirl::platform
