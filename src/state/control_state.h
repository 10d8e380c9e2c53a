#pragma once
// State of program control: the settings record, the start-up's buffers and the menu's
// selection.

#include <array>
#include <cstdint>

#include "data/screen_layout.h"

namespace mirl {

// What the program shows, kept for the host alone: a host can report the reader's place
// (the preview brings it back after a rebuild). The program sets it and never reads it.
enum class Showing : uint8_t { kStarting, kTitle, kMenu, kArticle, kPicture };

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

  Showing showing = Showing::kStarting;
};

}  // namespace mirl
