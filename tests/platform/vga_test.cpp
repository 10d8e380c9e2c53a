// The standard VGA registers, the retrace clock of port 3DAh and what the screen shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

using test::Card;

TEST(VgaPorts, IndexedRegisterFilesTakeSixteenBitWrites) {
  struct Case {
    const char* name;
    uint16_t index_port;
    // A pointer to the getter reads the register inside the card, so the check of a port write
    // does not depend on port reads also being right.
    uint8_t (Vga::*read)(uint8_t) const;
  };
  const Case cases[] = {
      {"sequencer", 0x3C4, &Vga::sequencer},
      {"graphics", 0x3CE, &Vga::graphics},
      {"crtc", 0x3D4, &Vga::crtc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestPc t(Card(AdapterFamily::kParadise));
    // The low byte 0Eh selects the register and the high byte 5Ah is its value.
    t.pc.Out16(c.index_port, 0x5A0E);
    EXPECT_EQ((t.pc.vga.*c.read)(0x0E), 0x5A);
    EXPECT_EQ(t.pc.In8(c.index_port), 0x0E);
    EXPECT_EQ(t.pc.In8(static_cast<uint16_t>(c.index_port + 1)), 0x5A);
    // Separate index and data writes reach the same register.
    t.pc.Out8(c.index_port, 0x07);
    t.pc.Out8(static_cast<uint16_t>(c.index_port + 1), 0xC3);
    EXPECT_EQ((t.pc.vga.*c.read)(0x07), 0xC3);
    // Register 0Eh must survive the write to 07h: the index alone decides which register is
    // changed.
    EXPECT_EQ((t.pc.vga.*c.read)(0x0E), 0x5A);
  }
}

// Misc bit 0 moves the CRTC between the colour ports 3D4h/3D5h and the monochrome ports 3B4h/3B5h.
// Both pairs reach the same registers, but only the chosen pair is answered.
TEST(VgaPorts, CrtcFollowsMiscBitZero) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  const uint8_t misc = t.pc.In8(0x3CC);
  ASSERT_EQ(misc & 0x01, 0x01);
  t.pc.Out8(0x3C2, misc & 0xFE);
  EXPECT_EQ(t.pc.vga.misc_output(), misc & 0xFE);
  // Index 13h in the low byte, value 44h in the high byte, sent to the monochrome address.
  t.pc.Out16(0x3B4, 0x4413);
  EXPECT_EQ(t.pc.vga.crtc(0x13), 0x44);
  t.pc.Out16(0x3D4, 0x5513);  // colour addresses are not decoded now
  EXPECT_EQ(t.pc.vga.crtc(0x13), 0x44);
  // A port that nothing answers reads as FFh.
  EXPECT_EQ(t.pc.In8(0x3D5), 0xFF);
  t.pc.Out8(0x3C2, misc);
  t.pc.Out16(0x3D4, 0x5513);
  EXPECT_EQ(t.pc.vga.crtc(0x13), 0x55);
}

TEST(VgaPorts, PortsOutsideTheCardAreNotAnswered) {
  test::TestPc t(Card(AdapterFamily::kParadise));
  // Starts at 0 so that the FFh found afterwards must have been put there by the refused read.
  uint8_t value = 0;
  EXPECT_FALSE(t.pc.vga.In(0x3CD, value));  // no Tseng segment register here
  EXPECT_EQ(value, 0xFF);
  EXPECT_FALSE(t.pc.vga.Out(0x3CD, 0x55));
  EXPECT_FALSE(t.pc.vga.Out(0x60, 0x00));
  EXPECT_TRUE(t.pc.vga.Out(0x3C8, 0x00));
}

TEST(VgaDac, WriteAndReadIndexAutoIncrement) {
  test::TestPc t;
  Pc& pc = t.pc;
  pc.Out8(0x3C8, 0xFF);  // the last entry, then entry 0
  // Six bytes fill two entries. Entry 255 starts at byte 3 * 255 = 765, then the index wraps to
  // entry 0. Only 6 bits are stored, so 44h becomes 04h and 7Fh becomes 3Fh.
  for (uint8_t v : {1, 2, 3, 0x44, 0x45, 0x7F}) pc.Out8(0x3C9, v);
  EXPECT_EQ(pc.vga.dac()[765], 1);
  EXPECT_EQ(pc.vga.dac()[767], 3);
  EXPECT_EQ(pc.vga.dac()[0], 0x04);  // 6 bits kept
  EXPECT_EQ(pc.vga.dac()[2], 0x3F);
  EXPECT_EQ(pc.In8(0x3C8), 0x01);
  pc.Out8(0x3C7, 0xFF);
  // Reading 3C7h tells the direction set last: 3 after a read index was written, 0 after a write
  // index.
  EXPECT_EQ(pc.In8(0x3C7), 0x03);
  const uint8_t expected[] = {1, 2, 3, 0x04, 0x05, 0x3F};
  for (uint8_t e : expected) EXPECT_EQ(pc.In8(0x3C9), e);
  // A new write index restarts at the red component.
  pc.Out8(0x3C8, 10);
  // Entry 10 gets its red value only. The next index write must drop the half-finished entry, or
  // the 8 would land in green at byte 31 instead of in red of entry 20, byte 60.
  pc.Out8(0x3C9, 9);
  pc.Out8(0x3C8, 20);
  pc.Out8(0x3C9, 8);
  EXPECT_EQ(pc.vga.dac()[30], 9);
  EXPECT_EQ(pc.vga.dac()[60], 8);
  EXPECT_EQ(pc.In8(0x3C7), 0x00);
}

TEST(VgaDac, PixelMaskAppliesToTheShownIndices) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  t.pc.vga.video_memory()[0] = 0xB7;
  t.pc.Out8(0x3C6, 0x0F);
  EXPECT_EQ(t.pc.In8(0x3C6), 0x0F);
  auto frame = std::make_unique<Frame>();
  t.pc.vga.Render(*frame);
  // B7h and 0Fh give 07h. The mask works on what is shown, not on video memory: opening it again
  // below brings B7h back.
  EXPECT_EQ(frame->pixels[0], 0x07);
  t.pc.Out8(0x3C6, 0xFF);
  t.pc.vga.Render(*frame);
  EXPECT_EQ(frame->pixels[0], 0xB7);
}

TEST(VgaMisc, WriteAtThreeC2ReadAtThreeCc) {
  test::TestPc t;
  // Two values with differing bits are written, so a default that happened to equal one of them
  // could not pass both checks.
  t.pc.Out8(0x3C2, 0xE3);
  EXPECT_EQ(t.pc.In8(0x3CC), 0xE3);
  t.pc.Out8(0x3C2, 0x67);
  EXPECT_EQ(t.pc.In8(0x3CC), 0x67);
}

// The reader's WaitRetrace: until bit 3 is clear, then until it is set.
uint64_t WaitRetrace(Pc& pc) {
  // Leaves a retrace already in progress, so that the wait ends at the start of a retrace and
  // never in the middle of one. The loops need no delay of their own, because repeated reads of
  // the port let the clock run on.
  while (pc.In8(0x3DA) & 0x08) {
  }
  while (!(pc.In8(0x3DA) & 0x08)) {
  }
  return pc.NowUs();
}

TEST(VgaRetrace, StatusBitsFollowTheFrameClock) {
  struct Case {
    uint64_t at_us;
    uint8_t bits;
  };
  // Retrace fills the first kRetraceUs microseconds of a frame, its end not included. Bit 3 is the
  // vertical retrace and bit 0 says that no picture is being drawn; both are set for that time and
  // clear for the rest.
  const Case cases[] = {
      {FrameStartUs(3), 0x09},
      {FrameStartUs(3) + kRetraceUs - 1, 0x09},
      {FrameStartUs(3) + kRetraceUs, 0x00},
      {FrameStartUs(4) - 1, 0x00},
      {FrameStartUs(4), 0x09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at_us));
    test::TestPc t;
    t.host.now_us = c.at_us;
    EXPECT_EQ(t.pc.In8(0x3DA) & 0x09, c.bits);  // first read: no wait
    EXPECT_EQ(t.host.waits, 0u);
    EXPECT_EQ(t.host.now_us, c.at_us);
  }
}

TEST(VgaRetrace, WaitRetraceEndsAtTheNextFrameStart) {
  struct Case {
    const char* name;
    uint64_t start_us;
    uint64_t ends_us;
  };
  // A start inside a retrace, even at its first microsecond, waits for the following one: frame
  // start 7 ends at 8. At power-on the clock stands at the start of frame 0, so the wait ends at
  // frame 1.
  const Case cases[] = {
      {"between retraces", FrameStartUs(5) + 5000, FrameStartUs(6)},
      {"just before a retrace", FrameStartUs(6) - 1, FrameStartUs(6)},
      {"during a retrace", FrameStartUs(5) + 100, FrameStartUs(6)},
      {"at a frame start", FrameStartUs(7), FrameStartUs(8)},
      {"at power-on", 0, FrameStartUs(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestPc t;
    t.host.now_us = c.start_us;
    EXPECT_EQ(WaitRetrace(t.pc), c.ends_us);
    // Each further call ends one frame later.
    const uint64_t frame = FrameOf(c.ends_us + 1);
    EXPECT_EQ(WaitRetrace(t.pc), FrameStartUs(frame + 1));
    EXPECT_EQ(WaitRetrace(t.pc), FrameStartUs(frame + 2));
    // A call passes at most two changes, the end of one retrace and the start of the next, so
    // three calls need about six waits.
    EXPECT_LE(t.host.waits, 7u);  // never spins: a wait per change of the bit
  }
}

TEST(VgaRetrace, RepeatedReadLetsTimeRunToTheNextChange) {
  test::TestPc t;
  // 2000 microseconds into the frame its retrace is over. The first read answers at once; each
  // repeated read moves the clock to the next change of the bit and no further.
  t.host.now_us = FrameStartUs(2) + 2000;
  EXPECT_EQ(t.pc.In8(0x3DA) & 0x08, 0);
  EXPECT_EQ(t.pc.In8(0x3DA) & 0x08, 0x08);
  EXPECT_EQ(t.host.now_us, FrameStartUs(3));
  EXPECT_EQ(t.pc.In8(0x3DA) & 0x08, 0);
  EXPECT_EQ(t.host.now_us, FrameStartUs(3) + kRetraceUs);
}

TEST(VgaRender, SizeAndPaletteOfEachMode) {
  struct Case {
    uint8_t mode;
    uint16_t width, height;
  };
  const Case cases[] = {{0x03, 640, 400}, {0x12, 640, 480}, {0x13, 320, 200}, {0x2E, 640, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    // Mode 2Eh exists only on cards with that BIOS number, so all four modes run on an ET4000.
    test::TestPc t(Card(AdapterFamily::kEt4000));
    t.pc.video_bios.SetMode(c.mode);
    t.pc.vga.dac()[0] = 63;
    t.pc.vga.dac()[1] = 32;
    t.pc.vga.dac()[2] = 1;
    auto frame = std::make_unique<Frame>();
    t.pc.vga.Render(*frame);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_FALSE(frame->blank);
    // The DAC's 6-bit values are widened to 8 bits so that 63 becomes full 255. Shifting left by 2
    // and filling in the top bits agrees: 32 gives 128 + 2 = 130, and 1 gives 4.
    EXPECT_EQ(frame->palette[0], 255);
    EXPECT_EQ(frame->palette[1], 130);
    EXPECT_EQ(frame->palette[2], 4);
  }
}

TEST(VgaRender, PackedModesShowVideoMemoryBytes) {
  test::TestPc t(Card(AdapterFamily::kEt4000));
  auto frame = std::make_unique<Frame>();
  t.pc.video_bios.SetMode(0x2E);
  uint8_t* vram = t.pc.vga.video_memory();
  vram[0] = 1;
  // Offset 307199 is the last pixel of 640x480, the bottom right corner.
  vram[640 * 479 + 639] = 200;
  vram[307200] = 77;  // past the last pixel
  t.pc.vga.Render(*frame);
  EXPECT_EQ(frame->pixels[0], 1);
  EXPECT_EQ(frame->pixels[640 * 479 + 639], 200);
  t.pc.video_bios.SetMode(0x13);
  vram[320 * 199 + 319] = 42;
  // 64000 is 320 * 200, the first byte after the mode 13h picture; it must not appear in the
  // frame.
  vram[64000] = 43;
  t.pc.vga.Render(*frame);
  EXPECT_EQ(frame->pixels[320 * 199 + 319], 42);
  EXPECT_EQ(frame->pixels[64000], 0);
  // Mode 13h shows video memory from 0 through the window.
  t.pc.vga.Window()[100] = 5;
  t.pc.vga.Render(*frame);
  EXPECT_EQ(frame->pixels[100], 5);
}

TEST(VgaRender, SixteenColourModeMapsThroughTheAttributePalette) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x12);
  // The attribute palette sends colour 6 to DAC entry 20 and colours 8-15 to entries 56-63; the
  // others keep their own number.
  const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  // In this mode too, video memory here holds one byte per pixel, so byte c is pixel c of the top
  // row.
  for (uint8_t c = 0; c < 16; ++c) t.pc.vga.video_memory()[c] = c;
  auto frame = std::make_unique<Frame>();
  t.pc.vga.Render(*frame);
  for (uint8_t c = 0; c < 16; ++c) EXPECT_EQ(frame->pixels[c], expected[c]) << int{c};
  // The DAC holds the 16 colours at those entries.
  const auto& dac = t.pc.vga.dac();
  // Entry 20 is brown: half green keeps it from being dark yellow. Entry 63 is white, entry 56
  // dark grey, and entry 1 has its blue component checked.
  EXPECT_EQ(dac[3 * 20], 0x2A);
  EXPECT_EQ(dac[3 * 20 + 1], 0x15);
  EXPECT_EQ(dac[3 * 20 + 2], 0x00);
  EXPECT_EQ(dac[3 * 63], 0x3F);
  EXPECT_EQ(dac[3 * 56], 0x15);
  EXPECT_EQ(dac[3 * 1 + 2], 0x2A);
}

TEST(VgaRender, DefaultPaletteOfTheTwoFiftySixColourModes) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  const auto& dac = t.pc.vga.dac();
  struct Entry {
    int index;
    uint8_t r, g, b;
  };
  // Entries 0-15 are the 16 colours and 16-31 a grey ramp. From 32 on come three brightness groups
  // of 72, starting at 32, 104 and 176, each made of three rings of 24 hues that grow paler. In
  // the first ring a main hue comes every 4 entries: blue, magenta, red, yellow, green, cyan. The
  // last eight entries, from 248, are black.
  const Entry entries[] = {
      {0, 0, 0, 0},
      {6, 0x2A, 0x15, 0x00},
      {15, 0x3F, 0x3F, 0x3F},
      {16, 0, 0, 0},
      {23, 0x18, 0x18, 0x18},
      {31, 0x3F, 0x3F, 0x3F},
      {32, 0x00, 0x00, 0x3F},
      {36, 0x3F, 0x00, 0x3F},
      {40, 0x3F, 0x00, 0x00},
      {44, 0x3F, 0x3F, 0x00},
      {48, 0x00, 0x3F, 0x00},
      {52, 0x00, 0x3F, 0x3F},
      {55, 0x00, 0x10, 0x3F},
      {56, 0x1F, 0x1F, 0x3F},
      {80, 0x2D, 0x2D, 0x3F},
      {104, 0x00, 0x00, 0x1C},
      {176, 0x00, 0x00, 0x10},
      {247, 0x0B, 0x0C, 0x10},
      {248, 0, 0, 0},
      {255, 0, 0, 0},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(dac[3 * e.index], e.r);
    EXPECT_EQ(dac[3 * e.index + 1], e.g);
    EXPECT_EQ(dac[3 * e.index + 2], e.b);
  }
}

TEST(VgaRender, TextModeDrawsCellsWithTheBiosFont) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x03);
  uint8_t* vram = t.pc.vga.video_memory();
  // A cleared text screen is not zero bytes: each cell holds a space, 20h, followed by its
  // attribute, 07h.
  EXPECT_EQ(vram[0], 0x20);
  EXPECT_EQ(vram[1], 0x07);
  const int row = 2, column = 5;
  // A cell takes two bytes, so row 2, column 5 starts at (160 + 5) * 2 = 330.
  vram[(row * 80 + column) * 2] = 'H';
  vram[(row * 80 + column) * 2 + 1] = 0x1E;  // yellow on blue
  auto frame = std::make_unique<Frame>();
  t.pc.vga.Render(*frame);
  const auto& font = VideoBios::Font();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The font has 16 bytes per character, one for each row of pixels, and the highest bit is
      // the leftmost pixel.
      const bool set = font['H' * 16 + y] & (0x80 >> x);
      // The attribute's low four bits are the ink, 14, which the palette sends to entry 62; its
      // high bits are the background, 1, which stays 1.
      EXPECT_EQ(frame->pixels[static_cast<size_t>((row * 16 + y) * 640 + column * 8 + x)],
                set ? 62 : 1);
    }
  }
  EXPECT_EQ(frame->pixels[0], 0);  // a blank cell on black
}

TEST(VgaRender, RefreshOffShowsBlack) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  t.pc.vga.video_memory()[10] = 9;
  auto frame = std::make_unique<Frame>();
  t.pc.vga.SetRefresh(false);
  t.pc.vga.Render(*frame);
  EXPECT_TRUE(frame->blank);
  EXPECT_EQ(frame->pixels[10], 0);
  // A blank frame keeps the size of the mode, and the contents of video memory are still there
  // when refresh returns.
  EXPECT_EQ(frame->width, 320);
  t.pc.vga.SetRefresh(true);
  t.pc.vga.Render(*frame);
  EXPECT_FALSE(frame->blank);
  EXPECT_EQ(frame->pixels[10], 9);
  // The same switch is sequencer register 01h bit 5.
  t.pc.Out8(0x3C4, 0x01);
  // The register is read first so that setting bit 5 leaves its other bits alone.
  t.pc.Out8(0x3C5, t.pc.In8(0x3C5) | 0x20);
  EXPECT_FALSE(t.pc.vga.refresh_on());
}

TEST(VgaModes, ModeSetClearsVideoMemoryAndResetsTheDac) {
  test::TestPc t;
  t.pc.video_bios.SetMode(0x13);
  t.pc.vga.video_memory()[1000] = 3;
  t.pc.vga.dac()[0] = 33;
  // 93h is mode 13h with bit 7 set. The bit protects video memory only: the DAC still returns to
  // its default colours.
  t.pc.video_bios.SetMode(0x93);  // bit 7: keep video memory
  EXPECT_EQ(t.pc.vga.video_memory()[1000], 3);
  EXPECT_EQ(t.pc.vga.dac()[0], 0);
  t.pc.video_bios.SetMode(0x13);
  EXPECT_EQ(t.pc.vga.video_memory()[1000], 0);
}

// Write tracking: what the window host compares before it presents a frame.
TEST(VgaWriteTracking, TheWindowMarksItsPagesAndPortWritesCountAsChanges) {
  test::TestPc t(Card(AdapterFamily::kEt4000));
  t.pc.video_bios.SetMode(0x13);
  auto& vga = t.pc.vga;
  auto pages = vga.TakeWrittenPages();  // the mode set wrote everything
  EXPECT_TRUE(pages[0] && pages[Vga::kPages - 1]);
  // Taking the pages also clears their marks, so a second call straight afterwards finds none.
  pages = vga.TakeWrittenPages();
  for (uint32_t i = 0; i < Vga::kPages; ++i) ASSERT_FALSE(pages[i]) << "page " << i;

  // Reading through the const view marks nothing and changes nothing.
  const uint64_t before = vga.state_changes();
  (void)std::as_const(vga).video_memory()[5];
  (void)std::as_const(vga).dac()[5];
  EXPECT_EQ(vga.state_changes(), before);
  pages = vga.TakeWrittenPages();
  for (uint32_t i = 0; i < Vga::kPages; ++i) ASSERT_FALSE(pages[i]) << "page " << i;

  // Bank 2 of the ET4000 and a window fetch: exactly video memory 128 KB to 192 KB.
  t.pc.Out8(0x3BF, 0x03);
  t.pc.Out8(0x3D8, 0xA0);
  // 22h puts 2 in both the read and the write bank, after the two writes that open the register.
  t.pc.Out8(0x3CD, 0x22);
  EXPECT_GT(vga.state_changes(), before);
  ASSERT_EQ(vga.WindowBase(), 2u * 65536);
  vga.Window()[100] = 7;
  pages = vga.TakeWrittenPages();
  for (uint32_t i = 0; i < Vga::kPages; ++i) {
    // Pages are 4 KB, so 128 KB to 192 KB are pages 32 to 47. One byte was written, but fetching
    // the window marks all 16 pages it shows.
    EXPECT_EQ(pages[i], i >= 32 && i < 48) << "page " << i;
  }

  // The DAC's writable view counts as a change; so does a refresh change.
  const uint64_t after_ports = vga.state_changes();
  vga.dac()[0] = 1;
  EXPECT_GT(vga.state_changes(), after_ports);
  const uint64_t after_dac = vga.state_changes();
  // Refresh changes no byte of video memory, so a host watching only the pages would miss it; the
  // change counter covers it.
  vga.SetRefresh(false);
  EXPECT_GT(vga.state_changes(), after_dac);
}

}  // namespace
}  // namespace mirl::platform
