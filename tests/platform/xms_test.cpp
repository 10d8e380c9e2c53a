// XMS driver: detection, allocation and the 0Bh move.

#include "platform/xms_driver.h"

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

using test::TestPc;

// The 16-byte move record of function 0Bh, little-endian.
std::array<uint8_t, 16> MoveRecord(uint32_t length, uint16_t src_handle, uint32_t src_offset,
                                   uint16_t dst_handle, uint32_t dst_offset) {
  // The five fields fill the record exactly: 4 + 2 + 4 + 2 + 4 = 16 bytes.
  std::array<uint8_t, 16> r{};
  auto put32 = [&](size_t at, uint32_t v) {
    // Shifting out one byte at a time gives the same layout on any host and copes with the 32-bit
    // field at offset 6, which is not 4-byte aligned. A0000000h is stored as 00 00 00 A0.
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put32(0, length);
  put16(4, src_handle);
  put32(6, src_offset);
  put16(10, dst_handle);
  put32(12, dst_offset);
  return r;
}

constexpr uint32_t kWindow = 0xA0000000;  // A000h:0000h
// In bytes this is 327,680, the end that the moves below are measured against.
constexpr uint32_t kStoreKb = 320;

PcConfig Xms(bool present, uint32_t free_kb = 16384) {
  PcConfig c;
  c.xms = present;
  c.xms_free_kb = free_kb;
  return c;
}

TEST(Xms, DetectionWithAndWithoutDriver) {
  TestPc with(Xms(true));
  EXPECT_EQ(with.pc.xms.InstallationCheck(), 0x80);
  EXPECT_EQ(with.pc.xms.EntryPoint(), XmsDriver::kEntrySegment << 16 | XmsDriver::kEntryOffset);
  const XmsResult v = with.pc.xms.GetVersion();
  EXPECT_EQ(v.ax, 0x0300);
  EXPECT_NE(v.ax, 0xFFFF);

  TestPc without(Xms(false));
  EXPECT_EQ(without.pc.xms.InstallationCheck(), 0x00);
  // The configuration still offers 16,384 KB here, so the refusal comes from the absent driver and
  // not from a shortage.
  EXPECT_EQ(without.pc.xms.Allocate(1).ax, 0);
}

TEST(Xms, QueryFreeReportsKilobytesCappedAtFFFFh) {
  TestPc t(Xms(true, 16384));
  EXPECT_EQ(t.pc.xms.QueryFree().ax, 16384);
  EXPECT_EQ(t.pc.xms.QueryFree().dx, 16384);
  TestPc big(Xms(true, 100000));
  // 100,000 does not fit in 16 bits; plain truncation would report 34,464, which this check tells
  // apart from the cap.
  EXPECT_EQ(big.pc.xms.QueryFree().ax, 0xFFFF);
  TestPc none(Xms(true, 0));
  EXPECT_EQ(none.pc.xms.QueryFree().ax, 0);
  EXPECT_EQ(none.pc.xms.QueryFree().error, XmsError::kOutOfMemory);
}

TEST(Xms, AllocationIsRefusedWhenLessThanAskedIsFree) {
  TestPc t(Xms(true, 100));
  const XmsResult r = t.pc.xms.Allocate(kStoreKb);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.error, XmsError::kOutOfMemory);
  // A refusal must not hand out the 100 KB that are there or leave a block on the books.
  EXPECT_EQ(t.pc.xms.free_kb(), 100u);
  EXPECT_EQ(t.pc.xms.allocated_blocks(), 0u);
  // A move or a free naming the handle the reader then keeps (FFFFh) is refused too.
  const auto rec = MoveRecord(2, 0xFFFF, 0, 0, kWindow);
  EXPECT_EQ(t.pc.xms.Move(rec.data()).error, XmsError::kInvalidSourceHandle);
  EXPECT_EQ(t.pc.xms.Free(0xFFFF).error, XmsError::kInvalidHandle);
}

TEST(Xms, AllocateAndFreeKeepTheAccount) {
  TestPc t(Xms(true, 1000));
  XmsDriver& x = t.pc.xms;
  const XmsResult a = x.Allocate(kStoreKb);
  ASSERT_EQ(a.ax, 1);
  EXPECT_EQ(a.dx, 1);  // handles are numbered from 1
  const XmsResult b = x.Allocate(600);
  ASSERT_EQ(b.ax, 1);
  EXPECT_EQ(b.dx, 2);
  // 1000 - 320 - 600 leaves 80, so the request for 81 misses by a single kilobyte.
  EXPECT_EQ(x.free_kb(), 80u);
  EXPECT_EQ(x.Allocate(81).error, XmsError::kOutOfMemory);
  EXPECT_EQ(x.Free(a.dx).ax, 1);
  EXPECT_EQ(x.free_kb(), 400u);
  EXPECT_EQ(x.Free(a.dx).error, XmsError::kInvalidHandle);  // freed twice
  EXPECT_EQ(x.Free(0).error, XmsError::kInvalidHandle);
  EXPECT_EQ(x.Free(9).error, XmsError::kInvalidHandle);
  EXPECT_EQ(x.Allocate(10).dx, 1);  // the freed handle is given again
  // The 600 KB block under handle 2 was held throughout; the new one under handle 1 makes two.
  EXPECT_EQ(x.allocated_blocks(), 2u);
}

class XmsMove : public testing::Test {
 protected:
  XmsMove() : t(Xms(true)) {
    // A fresh driver numbers these blocks 1 and 2. The table of refused moves relies on that: it
    // writes handle 1 as a literal and takes 7 as unknown.
    handle = t.pc.xms.Allocate(kStoreKb).dx;
    other = t.pc.xms.Allocate(kStoreKb).dx;
  }
  XmsResult Move(uint32_t length, uint16_t sh, uint32_t so, uint16_t dh, uint32_t doff) {
    const auto rec = MoveRecord(length, sh, so, dh, doff);
    return t.pc.xms.Move(rec.data());
  }
  TestPc t;
  uint16_t handle = 0, other = 0;
};

TEST_F(XmsMove, BytesGoFromBlockToBlockAndBack) {
  std::vector<uint8_t> pattern(45100);
  // The values run 3, 10, 17 and wrap at 256 (index 36 gives 255, index 37 gives 6). They repeat
  // only every 256 bytes, so a copy that lands a few bytes off does not compare equal.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
  // Put the pattern into the window, then window -> block at 262,144 -> other block ->
  // window at offset 0 after clearing it.
  uint8_t* window = t.pc.vga.Window();
  std::copy(pattern.begin(), pattern.end(), window);
  // Handle 0 makes the offset field a segment:offset address. The target range ends at 307,244,
  // inside the block's 327,680 bytes.
  EXPECT_EQ(Move(45100, 0, kWindow, handle, 262144).ax, 1);
  EXPECT_EQ(Move(45100, handle, 262144, other, 1000).ax, 1);
  // Without this the pattern copied in above would still be there, and the comparison would pass
  // even if the last move did nothing.
  std::fill(window, window + Vga::kWindowBytes, 0);
  EXPECT_EQ(Move(45100, other, 1000, 0, kWindow).ax, 1);
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), t.pc.vga.Window()));
  EXPECT_EQ(t.pc.vga.Window()[45100], 0);  // nothing beyond the length
}

TEST_F(XmsMove, RefusedMovesCopyNothing) {
  struct Case {
    const char* what;
    uint32_t length;
    uint16_t sh;
    uint32_t so;
    uint16_t dh;
    uint32_t doff;
    XmsError error;
  };
  const uint32_t block_end = kStoreKb * 1024;
  // Each row breaks one rule and keeps the rest valid, so the expected error is unambiguous. The
  // first runs 2 bytes over: block_end - 45,098 + 45,100. In the last, FFFFFFFFh + 2 wraps to 1 in
  // 32 bits, which would look like a position inside the block.
  const Case cases[] = {
      {"destination past the block's end", 45100, 0, kWindow, 1, block_end - 45098,
       XmsError::kInvalidDestOffset},
      {"source past the block's end", 2, 1, block_end, 0, kWindow, XmsError::kInvalidSourceOffset},
      {"odd length", 45101, 0, kWindow, 1, 0, XmsError::kInvalidLength},
      {"unknown source handle", 2, 7, 0, 0, kWindow, XmsError::kInvalidSourceHandle},
      {"unknown destination handle", 2, 0, kWindow, 7, 0, XmsError::kInvalidDestHandle},
      {"past the window's end", 4, 0, 0xA000FFFE, 1, 0, XmsError::kInvalidSourceOffset},
      {"into the window past its end", 65538, 1, 0, 0, kWindow, XmsError::kInvalidDestOffset},
      {"conventional memory below the window", 16, 0, 0x08000000, 1, 0,
       XmsError::kInvalidSourceOffset},
      {"conventional memory as destination", 16, 1, 0, 0, 0x9FFF0000, XmsError::kInvalidDestOffset},
      {"offset that wraps a 32-bit sum", 2, 1, 0xFFFFFFFF, 0, kWindow,
       XmsError::kInvalidSourceOffset},
  };
  uint8_t* window = t.pc.vga.Window();
  // The fill differs from the zeros in the blocks, so bytes wrongly copied from a block would
  // show.
  std::fill(window, window + Vga::kWindowBytes, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const XmsResult r = Move(c.length, c.sh, c.so, c.dh, c.doff);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.error, c.error);
  }
  // The window still holds its bytes and the first block is still all zero.
  EXPECT_TRUE(std::all_of(window, window + Vga::kWindowBytes, [](uint8_t b) { return b == 0x5A; }));
  // This runs after the window check because it overwrites the window's first two bytes. Its range
  // ends exactly at block_end, which must be accepted. The zeros read back also show that the
  // first refused case did not copy the part that would have fitted.
  ASSERT_EQ(Move(2, handle, block_end - 2, 0, kWindow).ax, 1);  // the last word fits
  EXPECT_EQ(window[0], 0);
  EXPECT_EQ(window[1], 0);
}

TEST_F(XmsMove, ARealModeAddressInsideTheWindowIsReached) {
  // A040h:0010h is window offset 410h.
  uint8_t* window = t.pc.vga.Window();
  window[0x410] = 0xC3;
  window[0x411] = 0x3C;
  ASSERT_EQ(Move(2, 0, 0xA0400010, handle, 6).ax, 1);
  // The two bytes end exactly at the window's 64 KB limit, the largest offset at which a word
  // still fits.
  ASSERT_EQ(Move(2, handle, 6, 0, kWindow + 0xFFFE).ax, 1);
  EXPECT_EQ(t.pc.vga.Window()[0xFFFE], 0xC3);
  EXPECT_EQ(t.pc.vga.Window()[0xFFFF], 0x3C);
}

TEST_F(XmsMove, ZeroLengthSucceedsAndCopiesNothing) {
  // Both ends are valid here, so only the length of 0 is being tested, and it counts as even.
  EXPECT_EQ(Move(0, handle, 0, 0, kWindow).ax, 1);
}

}  // namespace
}  // namespace mirl::platform
