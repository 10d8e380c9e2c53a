#pragma once
// State of program control: the settings record, the start-up's buffers and the menu's
// selection.

#include <array>
#include <cstdint>

#include "data/screen_layout.h"

namespace mirl {

struct ControlState {
  uint16_t PspSegment = 0;
  // The SettingsRecord fields, kept for the whole run.
  uint8_t AdapterId = 0;
  uint16_t ModeWord = 0;
  // Drive letter, ":", "\" and the current directory, zero-terminated.
  std::array<char, 67> SavedDirectory{};
  std::array<uint8_t, 4> SettingsBuffer{};

  // Menu (set and used by the menu loop and the keyboard handler).
  uint16_t CurrentSlot = 0;
  uint16_t HighlightColumn = 10;
  std::array<uint8_t, screen::kBarWidth * screen::kBarHeight> HighlightSave{};
  uint16_t LastPointerX = 0;
  uint16_t LastPointerY = 0;
};

}  // namespace mirl
