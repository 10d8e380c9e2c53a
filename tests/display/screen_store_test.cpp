// The screen store: BuildScreenStore, RestoreScreen and RestoreScreenBand on the sample
// issue's backdrop, compared with the backdrop decoded here from the extracted PCX.

#include <gtest/gtest.h>

#include "content/screen_store.h"
#include "display/palette.h"
#include "display_support.h"

#ifdef MIRL_HAVE_SAMPLE_ISSUE

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

const DecodedPcx& Backdrop() {
  static const DecodedPcx d = DecodePcxIndependently(SampleItem("MENU.PCX"));
  return d;
}

// The menu palette the screen store must hold: the backdrop's own palette in 6 bits, with
// entry 46 made (6, 6, 6).
std::array<uint8_t, 768> ExpectedMenuPalette() {
  std::array<uint8_t, 768> pal{};
  for (size_t i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(Backdrop().palette[i] >> 2);
  pal[3 * 46] = pal[3 * 46 + 1] = pal[3 * 46 + 2] = 6;
  return pal;
}

TEST(ScreenStore, TheSampleBackdropDecodesToAFullScreen) {
  ASSERT_EQ(Backdrop().hres, 640);
  ASSERT_GE(Backdrop().memory.size(), kScreenBytes);
}

TEST(ScreenStore, RestoreScreenGivesTheBackdropAndTheMenuPalette) {
  for (F family : {F::kEt4000, F::kVesa, F::kS3, F::kTrident, F::kEverex}) {
    SCOPED_TRACE(FamilyName(family));
    SampleReader r(CardConfig(family));
    Program& p = r.p();
    BuildScreenStore(p);
    // The build leaves a black, switched-on screen with the picture's own palette.
    EXPECT_TRUE(r.t.pc.vga.refresh_on());
    const std::vector<uint8_t> black(kScreenBytes, 0);
    EXPECT_EQ(FirstDifference(ScreenCopy(r.t.pc), black), -1);
    for (size_t i = 0; i < 768; ++i)
      ASSERT_EQ(r.t.pc.vga.dac()[i], Backdrop().palette[i] >> 2) << "DAC byte " << i;

    RestoreScreen(p);
    std::vector<uint8_t> backdrop(Backdrop().memory.begin(),
                                  Backdrop().memory.begin() + kScreenBytes);
    if (family == F::kEverex) {
      // The Everex sequence carries two bank bits: its bank 4 is bank 0, so what the
      // picture decodes from byte 262,144 on lands at the start of bank 0, and rows 409 on
      // are never reached.
      std::copy(Backdrop().memory.begin() + 4 * 65536, Backdrop().memory.end(), backdrop.begin());
      std::fill(backdrop.begin() + 4 * 65536, backdrop.end(), 0);
    }
    EXPECT_EQ(FirstDifference(ScreenCopy(r.t.pc), backdrop), -1);
    EXPECT_EQ(r.t.pc.vga.WindowBase(),
              family == F::kEverex ? 0u : 4u * 65536u);  // bank 4 left selected
    EXPECT_EQ(r.t.pc.vga.dac(), ExpectedMenuPalette());
    EXPECT_EQ(r.t.pc.vga.dac()[3 * 46], 6);
    EXPECT_EQ(r.t.pc.vga.dac()[3 * 46 + 1], 6);
    EXPECT_EQ(r.t.pc.vga.dac()[3 * 46 + 2], 6);
    // The sample's own MenuPalette table is that palette.
    EXPECT_EQ(0, std::memcmp(data::kIssueTables.menu_palette, ExpectedMenuPalette().data(), 768));
  }
}

TEST(ScreenStore, RestoreScreenBandStopsAtRow415Column544) {
  SampleReader r(CardConfig(F::kEt4000));
  Program& p = r.p();
  BuildScreenStore(p);
  RestoreScreen(p);
  uint8_t* vram = r.t.pc.vga.video_memory();
  std::memset(vram, 0xE3, kScreenBytes);
  std::array<uint8_t, 768> pal{};
  pal.fill(17);
  LoadPalette(p, pal.data());
  RestoreScreenBand(p);
  const uint32_t band_end = 640u * 415 + 544;  // 266,144
  for (uint32_t n = 0; n < kScreenBytes; ++n) {
    const uint8_t expected = n < band_end ? Backdrop().memory[n] : 0xE3;
    ASSERT_EQ(vram[n], expected) << "row " << n / 640 << " column " << n % 640;
  }
  EXPECT_EQ(r.t.pc.vga.dac(), pal);  // palette untouched
}

TEST(ScreenStore, WithoutTheStoreTheRestoresChangeNoPixel) {
  SampleReader r(CardConfig(F::kEt4000, 100));  // 100 KB: the 320 KB block is refused
  Program& p = r.p();
  BuildScreenStore(p);
  EXPECT_TRUE(r.t.pc.vga.refresh_on());
  uint8_t* vram = r.t.pc.vga.video_memory();
  for (uint32_t n = 0; n < kScreenBytes; ++n) ASSERT_EQ(vram[n], 0) << "byte " << n;
  for (uint32_t n = 0; n < kScreenBytes; ++n) vram[n] = static_cast<uint8_t>(n * 13 + n / 640);
  const auto before = ScreenCopy(r.t.pc);
  RestoreScreen(p);
  EXPECT_EQ(FirstDifference(ScreenCopy(r.t.pc), before), -1);
  EXPECT_EQ(r.t.pc.vga.dac(), ExpectedMenuPalette());  // the palette is loaded all the same
  RestoreScreenBand(p);
  EXPECT_EQ(FirstDifference(ScreenCopy(r.t.pc), before), -1);
}

}  // namespace
}  // namespace mirl::test

#endif
