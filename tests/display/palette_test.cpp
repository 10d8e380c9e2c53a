// Palette, blanking and retrace: LoadPalette, BlackPalette, FadeOut, WaitRetrace,
// ScreenOff and ScreenOn.

#include <gtest/gtest.h>

#include "display/palette.h"
#include "display_support.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

// Checks the palette and blanking routines on a simulated ET4000 card by reading back its DAC, its
// rendered frame and its clock. Each test starts the reader and sets the graphics mode before it
// calls a routine. Time is the host's now_us, so the retrace tests can place the clock within a
// frame and see exactly where a wait ends.
std::array<uint8_t, 768> Ramp() {
  std::array<uint8_t, 768> pal{};
  // Values stay within 0 to 63. The first two entries are 0, 7, 14 and 22, 29, 36, so a swapped
  // component or a shifted entry shows up.
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>((i * 7 + i / 3) % 64);
  return pal;
}

TEST(Palette, LoadPaletteFillsTheDacAndBlackPaletteEmptiesIt) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  const auto pal = Ramp();
  LoadPalette(p, pal.data());
  EXPECT_EQ(fx.t.pc.vga.dac(), pal);
  BlackPalette(p);
  EXPECT_EQ(fx.t.pc.vga.dac(), (std::array<uint8_t, 768>{}));
}

TEST(Palette, FadeOutLowersEveryComponentBy64AndStopsAtZeroOrOne) {
  struct Case {
    std::array<uint8_t, 3> start, end;
  };
  // In each case only the lowest bit survives: 63 ends at 1 and 62 at 0, as steps of 2 that stop
  // below 2 would leave them.
  const std::vector<Case> cases = {
      {{63, 62, 1}, {1, 0, 1}},
      {{0, 0, 0}, {0, 0, 0}},
      {{2, 3, 33}, {0, 1, 1}},
      {{60, 61, 64 - 2}, {0, 1, 0}},
  };
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  std::array<uint8_t, 768> pal{};
  // The cases go to entries 10 to 13, which are DAC bytes 30 to 41.
  for (size_t i = 0; i < cases.size(); ++i)
    for (int k = 0; k < 3; ++k) pal[3 * (i + 10) + k] = cases[i].start[k];
  LoadPalette(p, pal.data());
  FadeOut(p);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 10));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fx.t.pc.vga.dac()[3 * (i + 10) + k], cases[i].end[k]);
  }
  // It ends with a wait for a retrace.
  const uint64_t now = fx.t.host.now_us;
  EXPECT_LT(now - platform::FrameStartUs(platform::FrameOf(now)), platform::kRetraceUs);
}

TEST(Palette, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  // Start in the middle of a frame, outside the retrace.
  fx.t.host.now_us = platform::FrameStartUs(10) + 5000;
  WaitRetrace(p);
  EXPECT_EQ(platform::FrameOf(fx.t.host.now_us), 11u);
  EXPECT_LT(fx.t.host.now_us - platform::FrameStartUs(11), platform::kRetraceUs);
  // Called while that retrace is still on, it waits for its end and the next one's start.
  WaitRetrace(p);
  // A wait that only looked for the retrace to be on would return at once, still in frame 11.
  EXPECT_EQ(platform::FrameOf(fx.t.host.now_us), 12u);
  EXPECT_LT(fx.t.host.now_us - platform::FrameStartUs(12), platform::kRetraceUs);
}

TEST(Palette, ScreenOffKeepsMemoryAndPaletteAndScreenOnShowsThemAtOnce) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  const auto pal = Ramp();
  LoadPalette(p, pal.data());
  ScreenOff(p);
  EXPECT_FALSE(fx.t.pc.vga.refresh_on());
  // With bank 0 selected, window offset 100 is screen byte 100, the pixel read from the frame
  // below.
  SelectBank(p, 0);
  fx.t.pc.vga.Window()[100] = 9;
  platform::Frame frame;
  fx.t.pc.vga.Render(frame);
  EXPECT_TRUE(frame.blank);
  ScreenOn(p);
  EXPECT_TRUE(fx.t.pc.vga.refresh_on());
  fx.t.pc.vga.Render(frame);
  EXPECT_FALSE(frame.blank);
  // The byte written while the screen was off shows without being drawn again.
  EXPECT_EQ(frame.pixels[100], 9);
  EXPECT_EQ(fx.t.pc.vga.dac(), pal);
}

}  // namespace
}  // namespace mirl::test
