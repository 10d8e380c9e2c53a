// XMS driver. Multiplex interrupt 2Fh:
//   4300h  installation check (AL = 80h: installed)
//   4310h  driver entry point in ES:BX
// Functions through the entry point (AH):
//   00h  get version            09h  allocate extended memory block
//   08h  query free memory      0Ah  free extended memory block
//                               0Bh  move extended memory block
// A move with handle 0 names a real-mode address; the only conventional memory the driver
// reaches is the video window at A000h (the reader moves only between a block and it).

#include "platform/xms_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/pc.h"

namespace mirl::platform {

namespace {
constexpr uint16_t kVersion = 0x0300;  // XMS 3.00, BCD
constexpr uint16_t kRevision = 0x0100;
constexpr size_t kMaxHandles = 32;  // a driver's usual handle table
constexpr uint32_t kWindowLinear = 0xA0000;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

XmsResult Failure(XmsError error) { return XmsResult{0, 0, error, 0}; }
}  // namespace

XmsDriver::XmsDriver(Pc& pc)
    : pc_(pc), installed_(pc.config().xms), configured_free_kb_(pc.config().xms_free_kb) {}

uint32_t XmsDriver::free_kb() const {
  return configured_free_kb_ > used_kb_ ? configured_free_kb_ - used_kb_ : 0;
}

uint8_t XmsDriver::InstallationCheck() const { return installed_ ? 0x80 : 0x00; }

// Without a driver int 2Fh leaves ES:BX as it was; the caller never looks at it then.
uint32_t XmsDriver::EntryPoint() const {
  return installed_ ? (kEntrySegment << 16 | kEntryOffset) : 0;
}

// 00h: AX = version, BX = revision, DX = 1 (the HMA exists).
XmsResult XmsDriver::GetVersion() {
  if (!installed_) return Failure(XmsError::kNotImplemented);
  return XmsResult{kVersion, 1, XmsError::kNone, kRevision};
}

// 08h: AX = largest free block, DX = total free, both in KB and at most FFFFh. With
// nothing free AX = 0 and BL = A0h.
XmsResult XmsDriver::QueryFree() {
  if (!installed_) return Failure(XmsError::kNotImplemented);
  const auto kb = static_cast<uint16_t>(std::min<uint32_t>(free_kb(), 0xFFFF));
  return XmsResult{kb, kb, kb == 0 ? XmsError::kOutOfMemory : XmsError::kNone, 0};
}

// 09h: DX = size in KB; returns AX = 1 and DX = handle, or AX = 0 and BL = A0h/A1h.
XmsResult XmsDriver::Allocate(uint16_t size_kb) {
  if (!installed_) return Failure(XmsError::kNotImplemented);
  if (size_kb > free_kb()) return Failure(XmsError::kOutOfMemory);
  size_t slot = 0;
  while (slot < in_use_.size() && in_use_[slot]) ++slot;
  if (slot == kMaxHandles) return Failure(XmsError::kOutOfHandles);
  if (slot == in_use_.size()) {
    in_use_.push_back(false);
    blocks_.emplace_back();
  }
  in_use_[slot] = true;
  blocks_[slot].assign(static_cast<size_t>(size_kb) * 1024, 0);
  used_kb_ += size_kb;
  return XmsResult{1, static_cast<uint16_t>(slot + 1), XmsError::kNone, 0};
}

// 0Ah: DX = handle; its KB are free again. A2h for a handle that is not allocated.
XmsResult XmsDriver::Free(uint16_t handle) {
  if (!installed_) return Failure(XmsError::kNotImplemented);
  const size_t slot = static_cast<size_t>(handle) - 1;
  if (handle == 0 || slot >= in_use_.size() || !in_use_[slot]) {
    return Failure(XmsError::kInvalidHandle);
  }
  used_kb_ -= static_cast<uint32_t>(blocks_[slot].size() / 1024);
  blocks_[slot].clear();
  blocks_[slot].shrink_to_fit();
  in_use_[slot] = false;
  return XmsResult{1, 0, XmsError::kNone, 0};
}

XmsDriver::MoveEnd XmsDriver::Locate(uint16_t handle, uint32_t offset, uint32_t length,
                                     bool source) {
  const XmsError bad_handle =
      source ? XmsError::kInvalidSourceHandle : XmsError::kInvalidDestHandle;
  const XmsError bad_offset =
      source ? XmsError::kInvalidSourceOffset : XmsError::kInvalidDestOffset;
  if (handle == 0) {
    // seg:off in the high and low words; only the 64 KB window at A000h is reachable.
    const uint32_t linear = (offset >> 16) * 16 + (offset & 0xFFFF);
    if (linear < kWindowLinear ||
        uint64_t{linear} + length > uint64_t{kWindowLinear} + Vga::kWindowBytes) {
      return MoveEnd{nullptr, bad_offset};
    }
    return MoveEnd{pc_.vga.Window() + (linear - kWindowLinear), XmsError::kNone};
  }
  const size_t slot = static_cast<size_t>(handle) - 1;
  if (slot >= in_use_.size() || !in_use_[slot]) return MoveEnd{nullptr, bad_handle};
  std::vector<uint8_t>& block = blocks_[slot];
  if (uint64_t{offset} + length > block.size()) return MoveEnd{nullptr, bad_offset};
  return MoveEnd{block.data() + offset, XmsError::kNone};
}

// 0Bh: DS:SI = the move record
//   +0 length (dword)  +4 source handle  +6 source offset (dword)
//   +10 destination handle  +12 destination offset (dword)
// "Length must be even" -- XMS 3.0. A refused move copies nothing.
XmsResult XmsDriver::Move(const uint8_t* record) {
  if (!installed_) return Failure(XmsError::kNotImplemented);
  const uint32_t length = Le32(record);
  if (length % 2 != 0) return Failure(XmsError::kInvalidLength);
  const MoveEnd from = Locate(Le16(record + 4), Le32(record + 6), length, true);
  if (from.error != XmsError::kNone) return Failure(from.error);
  const MoveEnd to = Locate(Le16(record + 10), Le32(record + 12), length, false);
  if (to.error != XmsError::kNone) return Failure(to.error);
  if (length != 0) std::memmove(to.bytes, from.bytes, length);
  return XmsResult{1, 0, XmsError::kNone, 0};
}

size_t XmsDriver::allocated_blocks() const {
  return static_cast<size_t>(std::count(in_use_.begin(), in_use_.end(), true));
}

}  // namespace mirl::platform
