// The reader's SetVideoMode, SelectBank and ClearScreen on the cards of all 23 families.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "display/modes.h"
#include "display_support.h"
#include "shared_bank_registers.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

std::vector<F> AllFamilies() {
  std::vector<F> all;
  for (int i = 0; i < platform::kAdapterFamilyCount; ++i) all.push_back(static_cast<F>(i));
  return all;
}

uint8_t ReadIndexed(platform::Pc& pc, uint16_t port, uint8_t index) {
  pc.Out8(port, index);
  return pc.In8(static_cast<uint16_t>(port + 1));
}

TEST(SelectBank, EveryFamilyShowsBankTimes64KAtWindowOffsetZero) {
  for (F family : AllFamilies()) {
    SCOPED_TRACE(FamilyName(family));
    ReaderFixture fx(CardConfig(family));
    Program& p = fx.Start();
    UseFamily(p, family);
    ASSERT_EQ(fx.t.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
    // Up and back down again, so that no bank is reached only from its neighbour.
    for (uint8_t b : {0, 1, 2, 3, 4, 3, 1, 0, 4, 2}) {
      SCOPED_TRACE("bank " + std::to_string(b));
      SelectBank(p, b);
      // The Everex sequence carries two bank bits only (SC 08h bit 7 and Misc bit 5): on
      // that card bank 4 is bank 0 again.
      const uint32_t shown = family == F::kEverex ? (b & 3u) : b;
      EXPECT_EQ(fx.t.pc.vga.WindowBase(), shown * 65536u);
      for (uint32_t o : {0u, 0x1234u + b, 0xAFFFu, 0xFFFFu}) {
        const auto value = static_cast<uint8_t>(0x40 + 16 * b + (o & 15));
        fx.t.pc.vga.Window()[o] = value;
        EXPECT_EQ(fx.t.pc.vga.video_memory()[shown * 65536u + o], value) << "offset " << o;
      }
    }
  }
}

TEST(SelectBank, RegisterValuesForBankFour) {
  struct Case {
    F family;
    const char* what;
    std::function<uint8_t(platform::Pc&)> read;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {F::kParadise, "GC 09h", [](platform::Pc& pc) { return pc.vga.graphics(0x09); }, 0x40},
      {F::kEt4000, "port 3CDh", [](platform::Pc& pc) { return pc.In8(0x3CD); }, 0x44},
      {F::kSpeedstar24, "port 3CDh", [](platform::Pc& pc) { return pc.In8(0x3CD); }, 0x44},
      {F::kEt3000, "port 3CDh", [](platform::Pc& pc) { return pc.In8(0x3CD); }, 0x64},
      {F::kNcr, "SC 18h", [](platform::Pc& pc) { return pc.vga.sequencer(0x18); }, 0x10},
      // The Trident chip keeps what is written with bit 1 inverted: 06h written reads 04h.
      {F::kTrident, "SC 0Eh", [](platform::Pc& pc) { return ReadIndexed(pc, 0x3C4, 0x0E); }, 0x04},
      {F::kCirrus, "GC 09h", [](platform::Pc& pc) { return pc.vga.graphics(0x09); }, 0x40},
      {F::kCompaq, "GC 45h", [](platform::Pc& pc) { return pc.vga.graphics(0x45); }, 0x40},
      {F::kS3, "CR 35h", [](platform::Pc& pc) { return pc.vga.crtc(0x35) & 0x0F; }, 0x04},
      {F::kMx68010, "SC C5h", [](platform::Pc& pc) { return pc.vga.sequencer(0xC5); }, 0x04},
      {F::kOak, "extended register 11h",
       [](platform::Pc& pc) { return ReadIndexed(pc, 0x3DE, 0x11); }, 0x44},
      {F::kAti, "extended register B2h",
       [](platform::Pc& pc) { return ReadIndexed(pc, 0x1CE, 0xB2); }, 0x08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FamilyName(c.family) + " " + c.what);
    ReaderFixture fx(CardConfig(c.family));
    Program& p = fx.Start();
    UseFamily(p, c.family);
    SelectBank(p, 4);
    EXPECT_EQ(c.read(fx.t.pc), c.expected);
    EXPECT_EQ(fx.t.pc.vga.WindowBase(), 4u * 65536u);
  }
}

TEST(SelectBank, VesaBankThreeIsWindowPositionFortyEight) {
  ReaderFixture fx(CardConfig(F::kVesa));
  Program& p = fx.Start();
  UseFamily(p, F::kVesa);
  SelectBank(p, 3);
  // Position 48 in 4 KB granularity units.
  EXPECT_EQ(fx.t.pc.vga.WindowBase(), 48u * 4096u);
  EXPECT_EQ(fx.t.pc.vga.WindowBase(), 3u * 65536u);
}

TEST(SelectBank, AdapterIdAbove22NeverSwitchesBanks) {
  for (uint8_t id : {23, 24, 255}) {
    SCOPED_TRACE("AdapterId " + std::to_string(id));
    ReaderFixture fx(CardConfig(F::kEt4000));
    Program& p = fx.Start();
    p.control.AdapterId = id;
    p.control.ModeWord = 0x002E;  // the mode still comes from the stored word
    SetVideoMode(p);
    ASSERT_EQ(fx.t.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
    for (uint8_t b = 0; b <= 4; ++b) {
      SelectBank(p, b);
      EXPECT_EQ(fx.t.pc.vga.WindowBase(), 0u);
    }
    // A bank the card shows already stays: the ids above 22 touch no register.
    p.control.AdapterId = 3;
    SelectBank(p, 2);
    p.control.AdapterId = id;
    SelectBank(p, 4);
    EXPECT_EQ(fx.t.pc.vga.WindowBase(), 2u * 65536u);
  }
}

using test::SharesBankRegister;

TEST(SelectBank, ACardIgnoresTheSequencesOfOtherFamilies) {
  for (F card : AllFamilies()) {
    ReaderFixture fx(CardConfig(card));
    Program& p = fx.Start();
    for (F other : AllFamilies()) {
      // The VESA BIOS serves every card: its window control moves any window.
      if (other == card || other == F::kVesa || SharesBankRegister(card, other)) continue;
      SCOPED_TRACE(FamilyName(card) + " card, " + FamilyName(other) + " sequence");
      UseFamily(p, card);
      SelectBank(p, 1);
      ASSERT_EQ(fx.t.pc.vga.WindowBase(), 65536u);
      p.control.AdapterId = static_cast<uint8_t>(other);
      SelectBank(p, 3);
      EXPECT_EQ(fx.t.pc.vga.WindowBase(), 65536u);
    }
  }
}

TEST(SetVideoMode, AnotherFamilysModeWordLeavesTheCardUnchanged) {
  // A settings file whose ModeWord is not its card's: the BIOS does not know the mode.
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  p.control.AdapterId = 3;
  p.control.ModeWord = ModeTable[16];  // S3's 69h
  SetVideoMode(p);
  EXPECT_NE(fx.t.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
}

TEST(ClearScreen, FillsAllFiveBanksAndLeavesBankFourSelected) {
  for (F family : {F::kEt4000, F::kVesa, F::kS3, F::kNcr, F::kTrident}) {
    SCOPED_TRACE(FamilyName(family));
    ReaderFixture fx(CardConfig(family));
    Program& p = fx.Start();
    UseFamily(p, family);
    uint8_t* vram = fx.t.pc.vga.video_memory();
    std::memset(vram, 0xE7, 6 * 65536);
    ClearScreen(p);
    for (uint32_t n = 0; n < 5 * 65536u; ++n) ASSERT_EQ(vram[n], 0) << "byte " << n;
    EXPECT_EQ(vram[5 * 65536u], 0xE7);  // bank 5 is no part of the screen
    EXPECT_EQ(fx.t.pc.vga.WindowBase(), 4u * 65536u);
  }
}

}  // namespace
}  // namespace mirl::test
