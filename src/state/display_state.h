#pragma once
// State of the display: the pointer and its save-under buffer, the screen store's handle,
// the palette scratch buffer.

#include <array>
#include <cstdint>

namespace mirl {

struct DisplayState {
  uint16_t ScreenStoreHandle = 0;
  std::array<uint8_t, 768> PaletteScratch{};

  // Mouse pointer.
  uint8_t MousePresent = 0;
  std::array<uint16_t, 3> SavedSpeed{};
  std::array<uint8_t, 256> PointerSaveBuffer{};
  uint32_t PointerPosition = 310000;  // bank 4, window offset BAF0h: below the screen
  uint32_t PointerTarget = 0;
  // This port's own bookkeeping of the last pointer drawn: where, with which shape, and the
  // card's change counts right after (see DrawPointer).
  uint32_t pointer_drawn_at = ~0u;
  const uint8_t* pointer_drawn_shape = nullptr;
  uint64_t pointer_drawn_handouts = 0;
  uint64_t pointer_drawn_state_changes = 0;

  uint8_t LowResPictureFlag = 0;
};

}  // namespace mirl
