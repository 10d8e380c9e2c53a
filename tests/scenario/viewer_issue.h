#pragma once
// The picture viewer's test issue: the packer tests' small issue (articles at slots 5 and
// 25) with two full-screen picture entries, a 640x480 one at slot 7 and a 320x200 one at
// slot 8. Its pictures' pixels, for the generator and the tests alike.

#include <cstdint>

namespace mirl::scenario {

inline uint8_t FullPicturePixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>((x / 64) * 16 + y / 48);
}
inline uint8_t LowPicturePixel(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x ^ (y * 3)); }

inline constexpr int kFullPictureSlot = 7;
inline constexpr int kLowPictureSlot = 8;

}  // namespace mirl::scenario
