// Gravis UltraSound at base port B, as far as a probe reaches it:
//   B+103h  register select (write; read back)
//   B+104h  data, low byte (a 16-bit write also gives B+105h the high byte)
//   B+105h  data, high byte; 8-bit registers are written here
//   B+107h  on-board memory data at the address of registers 43h/44h
// Registers: 43h memory address bits 0-15, 44h bits 16-23, 4Ch reset (bit 0 = 0 holds the
// card in reset). They read back through B+105h (and B+104h for the low byte of 43h).
// While held in reset the card ignores writes to its memory; reads still answer. A port
// the card does not decode is not claimed, so the bus reads FFh there.

#include "platform/gus.h"

namespace mirl::platform {

namespace {
constexpr uint16_t kSelect = 0x103, kDataLow = 0x104, kDataHigh = 0x105, kDram = 0x107;
constexpr uint8_t kRegAddressLow = 0x43, kRegAddressHigh = 0x44, kRegReset = 0x4C;
}  // namespace

Gus::Gus(uint16_t base_port) : base_(base_port) {
  if (present()) dram_.assign(kMemoryBytes, 0);
}

bool Gus::In(uint16_t port, uint8_t& value) {
  if (!present() || port < base_ + kSelect || port > base_ + kDram) return false;
  const uint8_t reg = selected_;
  switch (port - base_) {
    case kSelect: value = selected_; return true;
    case kDataLow:
      value = reg == kRegAddressLow ? static_cast<uint8_t>(dram_address_) : 0;
      return true;
    case kDataHigh:
      if (reg == kRegAddressLow) value = static_cast<uint8_t>(dram_address_ >> 8);
      else if (reg == kRegAddressHigh) value = static_cast<uint8_t>(dram_address_ >> 16);
      else if (reg == kRegReset) value = reset_;
      else value = 0;
      return true;
    case kDram: value = dram_[dram_address_ % kMemoryBytes]; return true;
    default: return false;  // B+106h: not decoded here
  }
}

bool Gus::Out(uint16_t port, uint8_t value) {
  if (!present() || port < base_ + kSelect || port > base_ + kDram) return false;
  switch (port - base_) {
    case kSelect: selected_ = value; return true;
    case kDataLow:
      data_latch_ = static_cast<uint16_t>((data_latch_ & 0xFF00) | value);
      if (selected_ == kRegAddressLow) dram_address_ = (dram_address_ & ~0xFFu) | value;
      return true;
    case kDataHigh:
      data_latch_ = static_cast<uint16_t>((data_latch_ & 0x00FF) | value << 8);
      if (selected_ == kRegAddressLow) {
        dram_address_ = (dram_address_ & ~0xFF00u) | static_cast<uint32_t>(value) << 8;
      } else if (selected_ == kRegAddressHigh) {
        dram_address_ = (dram_address_ & 0xFFFFu) | static_cast<uint32_t>(value) << 16;
      } else if (selected_ == kRegReset) {
        reset_ = value;
      }
      return true;
    case kDram:
      if (reset_ & 0x01) dram_[dram_address_ % kMemoryBytes] = value;
      return true;
    default: return false;
  }
}

}  // namespace mirl::platform
