#pragma once

#include <cstdint>

namespace mirl {

struct MusicState {
  uint8_t MusicEnabled = 0;
  uint8_t MusicPlaying = 0;
};

// Paragraphs of conventional memory given back to DOS for the module player.
inline constexpr uint16_t PlayerReserve = 21100;

}  // namespace mirl
