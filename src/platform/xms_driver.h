#pragma once
// XMS driver (XMS 2.0 and later): the installation check and entry
// query on the multiplex interrupt 2Fh, and functions 00h, 08h, 09h, 0Ah, 0Bh.
// Handle 0 in a move means a real-mode address (segment in the high 16 bits); segment
// A000h is the video window.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirl::platform {

class Pc;

// Error codes in BL, as XMS 2.0 numbers them.
enum class XmsError : uint8_t {
  kNone = 0x00,
  kNotImplemented = 0x80,
  kOutOfMemory = 0xA0,
  kOutOfHandles = 0xA1,
  kInvalidHandle = 0xA2,
  kInvalidSourceHandle = 0xA3,
  kInvalidSourceOffset = 0xA4,
  kInvalidDestHandle = 0xA5,
  kInvalidDestOffset = 0xA6,
  kInvalidLength = 0xA7,
};

struct XmsResult {
  uint16_t ax = 0;  // 1 success, 0 failure (functions 09h..0Bh)
  uint16_t dx = 0;  // handle (09h), total free (08h), HMA present (00h)
  XmsError error = XmsError::kNone;
  uint16_t bx = 0;  // driver revision (00h)
};

class XmsDriver {
 public:
  static constexpr uint32_t kEntrySegment = 0xC800, kEntryOffset = 0x0010;

  explicit XmsDriver(Pc& pc);

  // int 2Fh AX=4300h: AL = 80h when installed.
  uint8_t InstallationCheck() const;
  // int 2Fh AX=4310h: ES:BX = the driver's entry (segment << 16 | offset).
  uint32_t EntryPoint() const;

  // Calls through the entry point.
  XmsResult GetVersion();                // 00h: AX version (BCD), BX revision
  XmsResult QueryFree();                 // 08h: AX largest block KB, DX total KB
  XmsResult Allocate(uint16_t size_kb);  // 09h: DX handle
  XmsResult Free(uint16_t handle);       // 0Ah
  // 0Bh: the 16-byte move structure (length, source handle, source offset, destination
  // handle, destination offset; little-endian). An odd length or a range that runs past a
  // block's end (or past the video window) is refused and copies nothing.
  XmsResult Move(const uint8_t* move_record);

  uint32_t free_kb() const;
  size_t allocated_blocks() const;

 private:
  Pc& pc_;
  const bool installed_;  // from the Pc's configuration
  const uint32_t configured_free_kb_;
  uint32_t used_kb_ = 0;                      // the free amount is the configured one less this
  std::vector<std::vector<uint8_t>> blocks_;  // index = handle - 1; empty = free handle
  std::vector<bool> in_use_;

  // One side of a move: where its bytes are, or the error that refuses it.
  struct MoveEnd {
    uint8_t* bytes = nullptr;
    XmsError error = XmsError::kNone;
  };
  MoveEnd Locate(uint16_t handle, uint32_t offset, uint32_t length, bool source);
};

}  // namespace mirl::platform
