#pragma once
// The XMS layer's state: the driver's entry point and the move record.

#include <array>
#include <cstdint>

namespace mirl {

struct XmsState {
  uint32_t XmsEntry = 0;  // segment << 16 | offset; 0 until a driver is found
  std::array<uint8_t, 16> XmsMoveRecord{};
};

}  // namespace mirl
