// The SuperVGA families: each card's bank registers as the reader's SelectBank sequences
// write them, its own mode number, its detection signatures and the VESA BIOS.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/fake_host.h"
#include "shared_bank_registers.h"

namespace mirl::platform {
namespace {

PcConfig Card(AdapterFamily family, VesaSupport vesa = VesaSupport::kReadWrite) {
  PcConfig config;
  config.adapter = family;
  config.vesa = vesa;
  return config;
}

using F = AdapterFamily;

std::vector<F> AllFamilies() {
  std::vector<F> all;
  for (int i = 0; i < kAdapterFamilyCount; ++i) all.push_back(static_cast<F>(i));
  return all;
}

std::string Name(F family) { return std::string(AdapterFamilyName(family)); }

// Register access as the reader does it: index and value in one 16-bit write to the
// index port; a read after writing the index.
void Sc(Pc& pc, uint8_t index, uint8_t value) {
  pc.Out16(0x3C4, static_cast<uint16_t>(index | value << 8));
}
uint8_t ReadSc(Pc& pc, uint8_t index) {
  pc.Out8(0x3C4, index);
  return pc.In8(0x3C5);
}
void Gc(Pc& pc, uint8_t index, uint8_t value) {
  pc.Out16(0x3CE, static_cast<uint16_t>(index | value << 8));
}
uint8_t ReadGc(Pc& pc, uint8_t index) {
  pc.Out8(0x3CE, index);
  return pc.In8(0x3CF);
}
void Cr(Pc& pc, uint8_t index, uint8_t value) {
  pc.Out16(0x3D4, static_cast<uint16_t>(index | value << 8));
}
uint8_t ReadCr(Pc& pc, uint8_t index) {
  pc.Out8(0x3D4, index);
  return pc.In8(0x3D5);
}
void MiscBit5(Pc& pc, bool set) {
  const uint8_t misc = pc.In8(0x3CC);
  pc.Out8(0x3C2, set ? static_cast<uint8_t>((misc & 0xDF) | 0x20) : misc & 0xDF);
}

// The reader's SelectBank, family by family.
void SelectBank(Pc& pc, F family, uint8_t b) {
  const uint8_t c = b & 0x0F;
  switch (family) {
    case F::kParadise: Gc(pc, 0x09, static_cast<uint8_t>(b * 16)); break;
    case F::kVesa: pc.video_bios.VesaWindowControl(0, static_cast<uint16_t>(b * 16)); break;
    case F::kTrident:
      Gc(pc, 0x06, ReadGc(pc, 0x06) | 0x04);
      pc.Out8(0x3C4, 0x0B);
      pc.In8(0x3C5);
      Sc(pc, 0x0E, b ^ 0x02);
      break;
    case F::kEt4000:
    case F::kSpeedstar24:
    case F::kStb:
      pc.Out8(0x3BF, 0x03);
      pc.Out8(0x3D8, 0xA0);
      pc.Out8(0x3CD, static_cast<uint8_t>(c * 16 + c));
      break;
    case F::kVideo7:
      Sc(pc, 0x06, 0xEA);
      Sc(pc, 0xF9, c & 0x01);
      Sc(pc, 0xF6, static_cast<uint8_t>((ReadSc(pc, 0xF6) & 0xF0) | (c & 0x0C) | ((c & 0x0C) / 4)));
      MiscBit5(pc, (c & 0x02) != 0);
      break;
    case F::kAti: {
      pc.Out8(0x1CE, 0xB2);
      const uint8_t old = pc.In8(0x1CF);
      pc.Out16(0x1CE, static_cast<uint16_t>(0xB2 | ((old & 0xE1) | (b * 2)) << 8));
      break;
    }
    case F::kAheadA: {
      Gc(pc, 0x0F, 0x20);
      MiscBit5(pc, (b & 0x01) != 0);
      pc.Out8(0x3CF, 0x00);
      const uint8_t value = pc.In8(0x3D0);
      pc.Out16(0x3CF, static_cast<uint16_t>(((value & 0xF8) | (b / 2)) << 8));
      break;
    }
    case F::kAheadB:
      Gc(pc, 0x0F, 0x20);
      Gc(pc, 0x0D, static_cast<uint8_t>(b * 16 + b));
      break;
    case F::kNcr: Sc(pc, 0x18, static_cast<uint8_t>(b * 4)); break;
    case F::kEt3000: {
      const uint8_t c3 = b & 0x07;
      pc.Out8(0x3CD, static_cast<uint8_t>(0x40 | (c3 * 8) | c3));
      break;
    }
    case F::kEverex: {
      const uint8_t old = ReadSc(pc, 0x08);
      Sc(pc, 0x08, (b & 0x01) ? static_cast<uint8_t>((old & 0x7F) | 0x80) : old & 0x7F);
      MiscBit5(pc, (b & 0x02) == 0);
      break;
    }
    case F::kOak: pc.Out8(0x3DF, static_cast<uint8_t>(c * 16 + c)); break;
    case F::kChipsOld:
      pc.Out16(0x46E8, 0x001E);
      pc.Out16(0x103, 0x0080);
      pc.Out16(0x46E8, 0x000E);
      pc.Out8(0x3D6, 0x10);
      pc.Out8(0x3D7, static_cast<uint8_t>(b * 4));
      break;
    case F::kRealtek: pc.Out8(0x3D7, b); break;
    case F::kS3:
      Cr(pc, 0x38, 0x48);
      Cr(pc, 0x31, ReadCr(pc, 0x31) | 0x09);
      Cr(pc, 0x35, b);
      Cr(pc, 0x38, 0x00);
      break;
    case F::kCirrus: Gc(pc, 0x09, static_cast<uint8_t>(b * 16)); break;
    case F::kMx68010: Sc(pc, 0xC5, b); break;
    case F::kPrimus: pc.Out8(0x3D6, b); break;
    case F::kAvance: pc.Out8(0x3D7, b); break;
    case F::kCompaq: Gc(pc, 0x45, static_cast<uint8_t>(b * 16)); break;
    case F::kMx86010:
      Sc(pc, 0xA7, 0x87);
      Sc(pc, 0xC5, b);
      Sc(pc, 0xA7, 0x00);
      break;
  }
}

// The reader's ModeTable: the BIOS mode number of each family's 640x480x256 mode
// (0: the family is set another way).
uint8_t ModeNumber(F family) {
  static constexpr std::array<uint8_t, kAdapterFamilyCount> kModes = {
      0x5F, 0x00, 0x5D, 0x2E, 0x67, 0x62, 0x61, 0x61, 0x2E, 0x2E, 0x5F, 0x2E,
      0x00, 0x53, 0x79, 0x26, 0x69, 0x5F, 0x59, 0x2D, 0x2A, 0x2E, 0x5E};
  return kModes[static_cast<size_t>(family)];
}

// The reader's SetVideoMode.
void SetVideoMode(Pc& pc, F family) {
  if (family == F::kEverex) {
    pc.video_bios.EverexSetMode(0x30);
  } else if (family == F::kVesa) {
    pc.video_bios.VesaSetMode(0x101);
  } else {
    pc.video_bios.SetMode(ModeNumber(family));
  }
}

TEST(SvgaBanks, EveryFamilysSequenceMovesItsOwnWindow) {
  for (F family : AllFamilies()) {
    SCOPED_TRACE(Name(family));
    test::TestPc t(Card(family));
    SetVideoMode(t.pc, family);
    ASSERT_EQ(t.pc.vga.mode(), VideoMode::kSvga640x480x256);
    for (uint8_t b : {0, 1, 2, 3, 4, 2, 0}) {
      SCOPED_TRACE("bank " + std::to_string(b));
      SelectBank(t.pc, family, b);
      // The Everex sequence carries bank bits 0 and 1 only: its bank 4 is bank 0.
      const uint32_t bank = family == F::kEverex ? b & 3u : b;
      EXPECT_EQ(t.pc.vga.WindowBase(), bank * 65536u);
      const uint32_t offset = 0x1234u + b * 0x1111u;
      t.pc.vga.Window()[offset] = static_cast<uint8_t>(0xA0 + b);
      t.pc.vga.Window()[0xFFFF] = static_cast<uint8_t>(0x50 + b);
      EXPECT_EQ(t.pc.vga.video_memory()[bank * 65536u + offset], 0xA0 + b);
      EXPECT_EQ(t.pc.vga.video_memory()[bank * 65536u + 0xFFFF], 0x50 + b);
    }
  }
}

TEST(SvgaBanks, RegisterValuesForBankFour) {
  struct Case {
    F family;
    std::function<uint8_t(Pc&)> read;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {F::kParadise, [](Pc& pc) { return pc.vga.graphics(0x09); }, 0x40},
      {F::kEt4000, [](Pc& pc) { return pc.In8(0x3CD); }, 0x44},
      {F::kEt3000, [](Pc& pc) { return pc.In8(0x3CD); }, 0x64},
      {F::kNcr, [](Pc& pc) { return ReadSc(pc, 0x18); }, 0x10},
      {F::kCirrus, [](Pc& pc) { return ReadGc(pc, 0x09); }, 0x40},
      {F::kCompaq, [](Pc& pc) { return ReadGc(pc, 0x45); }, 0x40},
      {F::kOak, [](Pc& pc) { pc.Out8(0x3DE, 0x11); return pc.In8(0x3DF); }, 0x44},
      {F::kAti, [](Pc& pc) { pc.Out8(0x1CE, 0xB2); return pc.In8(0x1CF); }, 0x08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.family));
    test::TestPc t(Card(c.family));
    SetVideoMode(t.pc, c.family);
    SelectBank(t.pc, c.family, 4);
    EXPECT_EQ(c.read(t.pc), c.expected);
  }
}

TEST(SvgaBanks, TridentDecodesItsBankRegisterWithBitOneInverted) {
  test::TestPc t(Card(F::kTrident));
  t.pc.video_bios.SetMode(0x5D);
  t.pc.Out8(0x3C4, 0x0B);
  t.pc.In8(0x3C5);             // the new register set
  Sc(t.pc, 0x0E, 0x06);        // what SelectBank writes for bank 4
  EXPECT_EQ(t.pc.vga.WindowBase(), 4u * 65536u);
  EXPECT_EQ(ReadSc(t.pc, 0x0E), 0x04);
  Sc(t.pc, 0x0E, 0x04);
  EXPECT_EQ(t.pc.vga.WindowBase(), 6u * 65536u);
  // A write of SC 0Bh selects the old register set, whose SC 0Eh places nothing.
  Sc(t.pc, 0x0B, 0x00);
  Sc(t.pc, 0x0E, 0x03);
  EXPECT_EQ(t.pc.vga.WindowBase(), 6u * 65536u);
}

TEST(SvgaBanks, VesaBankThreeAsksForWindowPositionFortyEight) {
  test::TestPc t(Card(F::kVesa));
  ASSERT_EQ(t.pc.video_bios.VesaSetMode(0x101), 0x004F);
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 48), 0x004F);
  EXPECT_EQ(t.pc.vga.WindowBase(), 3u * 65536u);
  // Window B does not exist; a position past video memory is refused. Both leave the
  // window where it was.
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(1, 16), 0x014F);
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 256), 0x014F);
  EXPECT_EQ(t.pc.vga.WindowBase(), 3u * 65536u);
}

TEST(SvgaBanks, VesaWindowControlMovesAnyCardAndIsGoneWithoutVesa) {
  {
    test::TestPc t(Card(F::kOak));
    t.pc.video_bios.SetMode(0x53);
    EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 0x21), 0x004F);
    EXPECT_EQ(t.pc.vga.WindowBase(), 0x21u * 4096u);
  }
  {
    test::TestPc t(Card(F::kOak, VesaSupport::kAbsent));
    t.pc.video_bios.SetMode(0x53);
    EXPECT_NE(t.pc.video_bios.VesaWindowControl(0, 0x20) & 0xFF, 0x4F);
    EXPECT_EQ(t.pc.vga.WindowBase(), 0u);
  }
}

using test::SharesBankRegister;

TEST(SvgaBanks, ACardIgnoresTheSequencesOfOtherFamilies) {
  for (F card : AllFamilies()) {
    test::TestPc t(Card(card));
    for (F other : AllFamilies()) {
      // The VESA BIOS serves every card: its window control moves any window.
      if (other == card || other == F::kVesa || SharesBankRegister(card, other)) continue;
      SCOPED_TRACE(Name(card) + " card, " + Name(other) + " sequence");
      SetVideoMode(t.pc, card);
      SelectBank(t.pc, card, 1);
      ASSERT_EQ(t.pc.vga.WindowBase(), 65536u);
      SelectBank(t.pc, other, 3);
      EXPECT_EQ(t.pc.vga.WindowBase(), 65536u);
    }
  }
}

TEST(SvgaBanks, Mx86010BankNeedsItsUnlock) {
  test::TestPc t(Card(F::kMx86010));
  t.pc.video_bios.SetMode(0x5E);
  Sc(t.pc, 0xC5, 3);   // without SC A7h = 87h
  EXPECT_EQ(t.pc.vga.WindowBase(), 0u);
}

TEST(SvgaModes, EachFamilysModeNumberIsAnsweredOnlyByItsOwnCard) {
  for (F card : AllFamilies()) {
    test::TestPc t(Card(card));
    for (F other : AllFamilies()) {
      const uint8_t number = ModeNumber(other);
      if (number == 0) continue;
      SCOPED_TRACE(Name(card) + " card, mode " + std::to_string(number));
      t.pc.video_bios.SetMode(0x03);
      const int changes = t.host.mode_changes;
      t.pc.video_bios.SetMode(number);
      const bool own = number == ModeNumber(card);
      EXPECT_EQ(t.pc.vga.mode(),
                own ? VideoMode::kSvga640x480x256 : VideoMode::kText80x25);
      EXPECT_EQ(t.host.mode_changes, changes + (own ? 1 : 0));
    }
  }
}

TEST(SvgaModes, EverexModeCallOnlyOnEverex) {
  for (F card : AllFamilies()) {
    SCOPED_TRACE(Name(card));
    test::TestPc t(Card(card));
    t.pc.video_bios.SetMode(0x12);
    t.pc.video_bios.EverexSetMode(0x31);
    EXPECT_EQ(t.pc.vga.mode(), card == F::kEverex ? VideoMode::kSvga640x480x256
                                                  : VideoMode::kVga640x480x16);
  }
}

TEST(SvgaModes, FamilyModeClearsVideoMemoryUnlessBitSeven) {
  test::TestPc t(Card(F::kEt4000));
  t.pc.video_bios.SetMode(0x2E);
  t.pc.vga.video_memory()[300000] = 9;
  t.pc.video_bios.SetMode(0x2E | 0x80);
  EXPECT_EQ(t.pc.vga.video_memory()[300000], 9);
  t.pc.video_bios.SetMode(0x2E);
  EXPECT_EQ(t.pc.vga.video_memory()[300000], 0);
}

TEST(SvgaModes, VesaModeOneOhOne) {
  test::TestPc t(Card(F::kVesa));
  t.pc.video_bios.SetMode(0x5F);   // the VESA card has no BIOS number of its own
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
  EXPECT_EQ(t.pc.video_bios.VesaSetMode(0x100), 0x014F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
  t.pc.vga.video_memory()[5] = 7;
  EXPECT_EQ(t.pc.video_bios.VesaSetMode(0x101), 0x004F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kSvga640x480x256);
  EXPECT_EQ(t.pc.vga.video_memory()[5], 0);
  uint16_t mode = 0;
  EXPECT_EQ(t.pc.video_bios.VesaCurrentMode(mode), 0x004F);
  EXPECT_EQ(mode, 0x101);
  t.pc.video_bios.SetMode(0x13);
  EXPECT_EQ(t.pc.video_bios.VesaCurrentMode(mode), 0x004F);
  EXPECT_EQ(mode, 0x13);
}

// The reader's detection probes.
struct Findings {
  bool trident = false, paradise = false, ahead = false, tseng = false, et4000 = false,
       realtek = false;
};

Findings Detect(Pc& pc) {
  Findings f;
  pc.Out16(0x3C4, 0x000E);
  const uint16_t kept = pc.In16(0x3C5);
  pc.Out16(0x3C5, 0x0000);
  const uint8_t second = pc.In8(0x3C5);
  pc.Out16(0x3C5, kept);
  f.trident = (second & 0x0F) == 2;
  f.paradise = std::memcmp(pc.vga.rom() + 0x7D, "VGA=", 4) == 0;
  f.ahead = std::memcmp(pc.vga.rom() + 0x25, "AHEA", 4) == 0;
  const uint8_t segment = pc.In8(0x3CD);
  pc.Out8(0x3CD, 0x55);
  f.tseng = pc.In8(0x3CD) == 0x55;
  pc.Out8(0x3CD, segment);
  const uint16_t crtc = (pc.In8(0x3CC) & 0x01) ? 0x3D4 : 0x3B4;
  const uint16_t data = static_cast<uint16_t>(crtc + 1);
  pc.Out8(crtc, 0x33);
  const uint8_t noted = pc.In8(data);
  pc.Out8(data, noted ^ 0x0F);
  f.et4000 = pc.In8(data) == (noted ^ 0x0F);
  pc.Out8(data, noted);
  pc.Out8(crtc, 0x1F);
  pc.Out8(data, pc.In8(data));
  f.realtek = pc.In8(data) == 0x2A;
  return f;
}

TEST(SvgaDetection, SignaturesBelongOnlyToTheirFamilies) {
  for (F card : AllFamilies()) {
    SCOPED_TRACE(Name(card));
    test::TestPc t(Card(card));
    t.pc.video_bios.SetMode(0x12);
    Findings expected;
    expected.trident = card == F::kTrident;
    expected.paradise = card == F::kParadise;
    expected.ahead = card == F::kAheadA || card == F::kAheadB;
    expected.et4000 = card == F::kEt4000 || card == F::kSpeedstar24 || card == F::kStb;
    expected.tseng = expected.et4000 || card == F::kEt3000;
    expected.realtek = card == F::kRealtek;
    const Findings found = Detect(t.pc);
    EXPECT_EQ(found.trident, expected.trident);
    EXPECT_EQ(found.paradise, expected.paradise);
    EXPECT_EQ(found.ahead, expected.ahead);
    EXPECT_EQ(found.tseng, expected.tseng);
    EXPECT_EQ(found.et4000, expected.et4000);
    EXPECT_EQ(found.realtek, expected.realtek);
    // The probe puts back what it changed.
    EXPECT_EQ(t.pc.In8(0x3C6), 0xFF);
    if (card == F::kTrident) {
      EXPECT_EQ(ReadSc(t.pc, 0x0E), 0x00);
    }
  }
}

TEST(SvgaVesa, ModeInformationWindowAttributes) {
  struct Case {
    VesaSupport vesa;
    uint16_t ax;
    uint8_t window_a;
  };
  const Case cases[] = {
      {VesaSupport::kReadWrite, 0x004F, 0x07},
      {VesaSupport::kWindowNotReadable, 0x004F, 0x05},
  };
  for (const auto& c : cases) {
    test::TestPc t(Card(F::kEt4000, c.vesa));
    std::array<uint8_t, 256> info{};
    uint16_t current = 0;
    EXPECT_EQ(t.pc.video_bios.VesaCurrentMode(current), 0x004F);
    EXPECT_EQ(t.pc.video_bios.VesaModeInformation(0x100, info.data()), c.ax);
    EXPECT_EQ(info[2], c.window_a);
    EXPECT_EQ(info[4] | info[5] << 8, 4);           // granularity in KB
    EXPECT_EQ(info[8] | info[9] << 8, 0xA000);      // window A segment
    EXPECT_EQ(info[0x12] | info[0x13] << 8, 640);
    EXPECT_EQ(info[0x14] | info[0x15] << 8, 400);
    EXPECT_EQ(info[0x19], 8);
  }
}

TEST(SvgaVesa, AbsentBiosAnswersNothing) {
  test::TestPc t(Card(F::kVesa, VesaSupport::kAbsent));
  std::array<uint8_t, 256> info{};
  uint16_t current = 0x1234;
  EXPECT_NE(t.pc.video_bios.VesaCurrentMode(current) & 0xFF, 0x4F);
  EXPECT_EQ(current, 0x1234);
  EXPECT_NE(t.pc.video_bios.VesaModeInformation(0x100, info.data()) & 0xFF, 0x4F);
  EXPECT_EQ(info[2], 0);
  EXPECT_NE(t.pc.video_bios.VesaSetMode(0x101) & 0xFF, 0x4F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
}

TEST(SvgaNames, CommandLineNames) {
  std::set<std::string> seen;
  for (F family : AllFamilies()) {
    const std::string_view name = AdapterFamilyName(family);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(seen.insert(std::string(name)).second) << name;
    EXPECT_EQ(AdapterFamilyFromName(name), family);
  }
  EXPECT_EQ(AdapterFamilyFromName("et4000"), F::kEt4000);
  EXPECT_EQ(AdapterFamilyFromName("ct-old"), F::kChipsOld);
  EXPECT_EQ(AdapterFamilyFromName("ahead-b"), F::kAheadB);
  EXPECT_FALSE(AdapterFamilyFromName("ET4000").has_value());
  EXPECT_FALSE(AdapterFamilyFromName("").has_value());
  EXPECT_FALSE(AdapterFamilyFromName("svga").has_value());
}

}  // namespace
}  // namespace mirl::platform
