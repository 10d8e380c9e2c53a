#pragma once
// The program's own mouse pointer: a 16x16 shape with colour 0 transparent, kept on the
// screen with a save-under buffer. The mouse driver gives only the position and buttons.

#include <array>
#include <cstdint>

namespace mirl {

struct Program;

using PointerShape = std::array<uint8_t, 256>;
extern const PointerShape ArrowPointer;
extern const PointerShape ExportPointer;

struct PointerReading {
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
  uint16_t x = 0;        // screen pixels: the driver's coordinates halved
  uint16_t y = 0;
};

void MouseSetup(Program& p);
void MouseRestoreSpeed(Program& p);
// Reads the mouse, draws the arrow at its place, waits for the retrace.
PointerReading TrackPointer(Program& p);
void DrawPointer(Program& p, uint16_t x, uint16_t y, const PointerShape& shape);
// PointerSaveBuffer back at PointerPosition: the pointer vanishes.
void HidePointer(Program& p);
// The 16x16 block at PointerTarget into PointerSaveBuffer.
void CapturePointerBackground(Program& p);
// The ranges and speed the set-up gives the driver (also after a 320x200 picture).
void SetMouseRangesAndSpeed(Program& p);

}  // namespace mirl
