#pragma once
// Gravis UltraSound, as far as a probe sees it: at base port B, register select B+103h,
// data low/high B+104h (16-bit) and high B+105h, on-board memory data B+107h. Register
// 4Ch is the reset; registers 43h/44h the on-board memory address (bits 0-15, 16-23).
// While the card is held in reset its memory cannot be written.

#include <cstdint>
#include <vector>

namespace mirl::platform {

class Gus {
 public:
  static constexpr uint32_t kMemoryBytes = 1u << 20;  // 1 MB on board

  explicit Gus(uint16_t base_port);  // 0: no card

  bool present() const { return base_ != 0; }
  uint16_t base_port() const { return base_; }

  // Returns false when the port is not the card's.
  bool In(uint16_t port, uint8_t& value);
  bool Out(uint16_t port, uint8_t value);

 private:
  uint16_t base_;
  uint8_t selected_ = 0;
  uint8_t reset_ = 0;          // register 4Ch
  uint32_t dram_address_ = 0;  // registers 43h (low 16) and 44h (high 8)
  uint16_t data_latch_ = 0;
  std::vector<uint8_t> dram_;
};

}  // namespace mirl::platform
