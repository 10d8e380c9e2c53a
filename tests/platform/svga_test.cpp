// The SuperVGA families: each card's bank registers and mode number as facts of its
// hardware, its detection signatures and the VESA BIOS. The reader's own SelectBank and
// SetVideoMode on these cards are tested in tests/display/bank_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/fake_host.h"
#include "shared_bank_registers.h"

namespace mirl::platform {
namespace {

using test::Card;

using F = AdapterFamily;

// The cast relies on the families being numbered from 0 to kAdapterFamilyCount - 1 without gaps.
std::vector<F> AllFamilies() {
  std::vector<F> all;
  for (int i = 0; i < kAdapterFamilyCount; ++i) all.push_back(static_cast<F>(i));
  return all;
}

std::string Name(F family) { return std::string(AdapterFamilyName(family)); }

// Register access: index and value in one 16-bit write to the index port; a read after
// writing the index.
void Sc(Pc& pc, uint8_t index, uint8_t value) {
  // A 16-bit write puts its low byte in the index port and its high byte in the data port after
  // it: index 0Eh with value 06h goes out as 060Eh.
  pc.Out16(0x3C4, static_cast<uint16_t>(index | value << 8));
}
// The index stays selected afterwards. The read itself can matter: on a Trident, reading index 0Bh
// switches to the new register set, so some callers drop the result.
uint8_t ReadSc(Pc& pc, uint8_t index) {
  pc.Out8(0x3C4, index);
  return pc.In8(0x3C5);
}

// One access of a card fact: a port written, a register behind an index port written, Misc
// bit 5 set or cleared, SC 0Bh read (Trident's new register set), or the VESA BIOS's window
// control.
struct Access {
  // kSc, kGc and kCr go through the index ports 3C4h, 3CEh and 3D4h. The two Misc kinds and
  // kReadSc0B use neither where nor value, and kVesaWindow uses value alone.
  enum Kind : uint8_t {
    kPort,
    kSc,
    kGc,
    kCr,
    kMiscBit5Set,
    kMiscBit5Clear,
    kReadSc0B,
    kVesaWindow
  };
  Kind kind;
  uint16_t where = 0;  // port, or register index
  uint8_t value = 0;
};

// Carries out one access through the same ports and BIOS calls a program would use, so the card's
// own decoding and locks decide what happens. It reports nothing; callers look at WindowBase()
// afterwards.
void Apply(Pc& pc, const Access& a) {
  // Index in the low byte, value in the high one: register 09h with 41h is written as 4109h.
  const auto indexed = [&](uint16_t port) {
    pc.Out16(port, static_cast<uint16_t>(a.where | a.value << 8));
  };
  switch (a.kind) {
    case Access::kPort: pc.Out8(a.where, a.value); break;
    case Access::kSc: indexed(0x3C4); break;
    case Access::kGc: indexed(0x3CE); break;
    case Access::kCr: indexed(0x3D4); break;
    // Misc is written at 3C2h but read at 3CCh. Reading it first keeps the other bits; bit 0 among
    // them chooses whether the CRTC answers at 3D4h or 3B4h.
    case Access::kMiscBit5Set: pc.Out8(0x3C2, static_cast<uint8_t>(pc.In8(0x3CC) | 0x20)); break;
    case Access::kMiscBit5Clear: pc.Out8(0x3C2, static_cast<uint8_t>(pc.In8(0x3CC) & 0xDF)); break;
    case Access::kReadSc0B: ReadSc(pc, 0x0B); break;
    // Window 0 is window A, and the value is its position in 4 KB units. The status is dropped
    // here; the VESA tests below check it.
    case Access::kVesaWindow: pc.video_bios.VesaWindowControl(0, a.value); break;
  }
}

// What each card's hardware does: the accesses (unlocks first) that place its 64 KB window
// and the window base, in bytes of video memory, they give. Right after the mode set the
// window is at 0; every fact starts from there.
struct BankFact {
  // A window_base of 0 marks a fact whose accesses must leave the window where the mode set put
  // it, such as a write to a locked register. Those facts do not count as a family's way to move
  // its window.
  F family;
  const char* what;
  std::vector<Access> accesses;
  uint32_t window_base;
};

// The table is built once and lives to the end of the program, so OwnFact can return references
// into it. Order counts within a family: OwnFact takes the first fact with a base other than 0.
const std::vector<BankFact>& BankFacts() {
  using A = Access;
  // The bases follow from the values. In 4 KB units 41h gives 41000h; in 16 KB units 10h gives
  // 40000h; elsewhere a bank is 64 KB. Trident flips bit 1, so 06h is bank 4 and 04h is bank 6.
  // ET4000 takes the low four bits of 39h, bank 9, and ET3000 the low three of 64h, bank 4. ATI's
  // 08h holds 4 in bits 1-4. Video7 adds 2 for Misc bit 5 to 4 from F6h, bank 6; Ahead A doubles 2
  // and adds 1 for Misc bit 5, bank 5.
  static const std::vector<BankFact> facts = {
      {F::kParadise, "GC 09h, 4 KB units", {{A::kGc, 0x09, 0x41}}, 0x41000},
      {F::kCirrus, "GC 09h, 4 KB units", {{A::kGc, 0x09, 0x30}}, 0x30000},
      {F::kCompaq, "GC 45h, 4 KB units", {{A::kGc, 0x45, 0x40}}, 0x40000},
      {F::kVesa, "window control, position 48 of 4 KB", {{A::kVesaWindow, 0, 48}}, 0x30000},
      {F::kTrident,
       "SC 0Eh of the new set, bit 1 inverted",
       {{A::kReadSc0B}, {A::kSc, 0x0E, 0x06}},
       0x40000},
      {F::kTrident, "SC 0Eh 04h is bank 6", {{A::kReadSc0B}, {A::kSc, 0x0E, 0x04}}, 0x60000},
      {F::kTrident,
       "SC 0Eh of the old set places nothing",
       {{A::kSc, 0x0B, 0x00}, {A::kSc, 0x0E, 0x06}},
       0},
      {F::kEt4000,
       "port 3CDh, write bank in bits 0-3",
       {{A::kPort, 0x3BF, 0x03}, {A::kPort, 0x3D8, 0xA0}, {A::kPort, 0x3CD, 0x39}},
       0x90000},
      {F::kSpeedstar24,
       "port 3CDh",
       {{A::kPort, 0x3BF, 0x03}, {A::kPort, 0x3D8, 0xA0}, {A::kPort, 0x3CD, 0x33}},
       0x30000},
      {F::kStb,
       "port 3CDh",
       {{A::kPort, 0x3BF, 0x03}, {A::kPort, 0x3D8, 0xA0}, {A::kPort, 0x3CD, 0x22}},
       0x20000},
      {F::kEt3000, "port 3CDh, write bank in bits 0-2", {{A::kPort, 0x3CD, 0x64}}, 0x40000},
      {F::kVideo7,
       "SC F9h bit 0 once SC 06h = EAh",
       {{A::kSc, 0x06, 0xEA}, {A::kSc, 0xF9, 0x01}},
       0x10000},
      {F::kVideo7,
       "Misc bit 5 and SC F6h bits 2-3",
       {{A::kSc, 0x06, 0xEA}, {A::kSc, 0xF6, 0x04}, {A::kMiscBit5Set}},
       0x60000},
      {F::kVideo7, "SC F9h locked", {{A::kSc, 0xF9, 0x01}}, 0},
      {F::kAti,
       "extended register B2h, bits 1-4",
       {{A::kPort, 0x1CE, 0xB2}, {A::kPort, 0x1CF, 0x08}},
       0x40000},
      {F::kAheadA,
       "Misc bit 5 and port 3D0h bits 0-2",
       {{A::kMiscBit5Set}, {A::kPort, 0x3D0, 0x02}},
       0x50000},
      {F::kAheadB,
       "GC 0Dh once GC 0Fh = 20h",
       {{A::kGc, 0x0F, 0x20}, {A::kGc, 0x0D, 0x44}},
       0x40000},
      {F::kAheadB, "GC 0Dh locked", {{A::kGc, 0x0D, 0x44}}, 0},
      {F::kNcr, "SC 18h, 16 KB units", {{A::kSc, 0x18, 0x10}}, 0x40000},
      {F::kEverex,
       "SC 08h bit 7 and Misc bit 5 clear",
       {{A::kSc, 0x08, 0x80}, {A::kMiscBit5Clear}},
       0x30000},
      {F::kEverex, "Misc bit 5 set is bank 0", {{A::kSc, 0x08, 0x00}, {A::kMiscBit5Set}}, 0},
      {F::kOak,
       "extended register 11h",
       {{A::kPort, 0x3DE, 0x11}, {A::kPort, 0x3DF, 0x49}},
       0x90000},
      {F::kChipsOld,
       "register 10h in setup, 16 KB units",
       {{A::kPort, 0x46E8, 0x1E},
        {A::kPort, 0x103, 0x80},
        {A::kPort, 0x46E8, 0x0E},
        {A::kPort, 0x3D6, 0x10},
        {A::kPort, 0x3D7, 0x10}},
       0x40000},
      {F::kChipsOld,
       "register 10h without setup",
       {{A::kPort, 0x3D6, 0x10}, {A::kPort, 0x3D7, 0x10}},
       0},
      {F::kChipsOld,
       "port 103h outside setup",
       {{A::kPort, 0x103, 0x80}, {A::kPort, 0x3D6, 0x10}, {A::kPort, 0x3D7, 0x10}},
       0},
      {F::kRealtek, "port 3D7h", {{A::kPort, 0x3D7, 0x04}}, 0x40000},
      {F::kAvance, "port 3D7h", {{A::kPort, 0x3D7, 0x03}}, 0x30000},
      {F::kPrimus, "port 3D6h", {{A::kPort, 0x3D6, 0x02}}, 0x20000},
      {F::kS3, "CR 35h once CR 38h = 48h", {{A::kCr, 0x38, 0x48}, {A::kCr, 0x35, 0x0C}}, 0xC0000},
      {F::kS3, "CR 35h locked", {{A::kCr, 0x35, 0x04}}, 0},
      {F::kMx68010, "SC C5h", {{A::kSc, 0xC5, 0x0A}}, 0xA0000},
      {F::kMx86010,
       "SC C5h once SC A7h = 87h",
       {{A::kSc, 0xA7, 0x87}, {A::kSc, 0xC5, 0x04}},
       0x40000},
      {F::kMx86010, "SC C5h locked", {{A::kSc, 0xC5, 0x03}}, 0},
  };
  return facts;
}

// Each card's BIOS number for its 640x480x256 mode; Everex and VESA are set by calls of
// their own (the Everex mode call with 30h, VESA mode 101h).
uint8_t ModeNumber(F family) {
  // Numbers are not unique: 2Eh serves five families and 5Fh three. A test that expects a card to
  // refuse a foreign number must therefore compare numbers, not families.
  static const std::map<F, uint8_t> kModes = {
      {F::kParadise, 0x5F}, {F::kTrident, 0x5D}, {F::kEt4000, 0x2E}, {F::kVideo7, 0x67},
      {F::kAti, 0x62},      {F::kAheadA, 0x61},  {F::kAheadB, 0x61}, {F::kSpeedstar24, 0x2E},
      {F::kStb, 0x2E},      {F::kNcr, 0x5F},     {F::kEt3000, 0x2E}, {F::kOak, 0x53},
      {F::kChipsOld, 0x79}, {F::kRealtek, 0x26}, {F::kS3, 0x69},     {F::kCirrus, 0x5F},
      {F::kMx68010, 0x59},  {F::kPrimus, 0x2D},  {F::kAvance, 0x2A}, {F::kCompaq, 0x2E},
      {F::kMx86010, 0x5E},
  };
  // Zero stands for a family without a number of its own, here Everex and VESA; callers must not
  // take it for a mode to set.
  const auto it = kModes.find(family);
  return it == kModes.end() ? 0 : it->second;
}

// Brings a card into 640x480 with 256 colours by whichever of the three BIOS calls its family
// answers. The bank tests call it before any bank access, because the facts count from the window
// position a mode set leaves.
void SetFamilyMode(Pc& pc, F family) {
  if (family == F::kEverex) {
    pc.video_bios.EverexSetMode(0x30);
  } else if (family == F::kVesa) {
    pc.video_bios.VesaSetMode(0x101);
  } else {
    pc.video_bios.SetMode(ModeNumber(family));
  }
}

TEST(SvgaBanks, EachCardPlacesItsWindowAsItsHardwareDoes) {
  for (const auto& fact : BankFacts()) {
    SCOPED_TRACE(Name(fact.family) + ": " + fact.what);
    // Each fact gets a new card. An unlock left over from an earlier fact, such as SC 06h = EAh on
    // Video7, would open the register that the locked fact expects to stay shut.
    test::TestPc t(Card(fact.family));
    SetFamilyMode(t.pc, fact.family);
    // These two are assertions because the facts assume this mode and a window at 0; without them
    // the later checks would mean nothing.
    ASSERT_EQ(t.pc.vga.mode(), VideoMode::kSvga640x480x256);
    ASSERT_EQ(t.pc.vga.WindowBase(), 0u);
    // The order of the accesses is part of the fact: unlocks and index writes come before the
    // value that depends on them.
    for (const auto& a : fact.accesses) Apply(t.pc, a);
    EXPECT_EQ(t.pc.vga.WindowBase(), fact.window_base);
    // The window shows video memory from its base on.
    t.pc.vga.Window()[0x1234] = 0xA5;
    // FFFFh is the last byte of the 64 KB window, so both ends of the mapping are covered. With
    // the S3 base C0000h it lands at CFFFFh in video memory.
    t.pc.vga.Window()[0xFFFF] = 0x5A;
    EXPECT_EQ(t.pc.vga.video_memory()[fact.window_base + 0x1234], 0xA5);
    EXPECT_EQ(t.pc.vga.video_memory()[fact.window_base + 0xFFFF], 0x5A);
  }
}

// Guards the table: a family added to the enumeration without a fact that moves its window fails
// here. Facts with base 0 are left out, since a card that ignored everything would satisfy them
// too.
TEST(SvgaBanks, EveryFamilyHasABankFact) {
  std::set<F> covered;
  for (const auto& fact : BankFacts())
    if (fact.window_base != 0) covered.insert(fact.family);
  EXPECT_EQ(covered.size(), static_cast<size_t>(kAdapterFamilyCount));
}

// The register does not read back as written: bit 1 comes back inverted, so 06h reads as 04h,
// which is also the bank it selects. Detect relies on this inversion to recognise a Trident.
TEST(SvgaBanks, TridentReadsBackWhatItKeeps) {
  test::TestPc t(Card(F::kTrident));
  SetFamilyMode(t.pc, F::kTrident);
  ReadSc(t.pc, 0x0B);  // the new register set
  Sc(t.pc, 0x0E, 0x06);
  EXPECT_EQ(ReadSc(t.pc, 0x0E), 0x04);
}

TEST(SvgaBanks, VesaRefusesWindowBAndPositionsPastVideoMemory) {
  test::TestPc t(Card(F::kVesa));
  // VESA calls answer in AX: 4Fh in the low byte means the function is supported, and the high
  // byte is 0 for success or 1 for failure.
  ASSERT_EQ(t.pc.video_bios.VesaSetMode(0x101), 0x004F);
  // 48 units of 4 KB are 192 KB, which is three banks of 64 KB.
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 48), 0x004F);
  EXPECT_EQ(t.pc.vga.WindowBase(), 3u * 65536u);
  // Window B does not exist; a position past video memory is refused. Both leave the
  // window where it was.
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(1, 16), 0x014F);
  // 256 units of 4 KB are 1 MB, where no video memory is left for the window to show.
  EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 256), 0x014F);
  EXPECT_EQ(t.pc.vga.WindowBase(), 3u * 65536u);
}

// Runs on an Oak card to show that the VESA call works beside a family's own bank register, and
// that it depends on VESA support rather than on the family.
TEST(SvgaBanks, VesaWindowControlMovesAnyCardAndIsGoneWithoutVesa) {
  {
    test::TestPc t(Card(F::kOak));
    t.pc.video_bios.SetMode(0x53);
    // 21h units are 132 KB, not a multiple of 64 KB, so a call that rounded to whole banks would
    // fail here.
    EXPECT_EQ(t.pc.video_bios.VesaWindowControl(0, 0x21), 0x004F);
    EXPECT_EQ(t.pc.vga.WindowBase(), 0x21u * 4096u);
  }
  {
    test::TestPc t(Card(F::kOak, VesaSupport::kAbsent));
    t.pc.video_bios.SetMode(0x53);
    // Without VESA the low byte must not be 4Fh, the mark of a supported function; the rest of the
    // answer is left open.
    EXPECT_NE(t.pc.video_bios.VesaWindowControl(0, 0x20) & 0xFF, 0x4F);
    EXPECT_EQ(t.pc.vga.WindowBase(), 0u);
  }
}

using test::SharesBankRegister;

// The card's first fact that moves its window.
const BankFact& OwnFact(F card) {
  // Facts with base 0 are passed over because the caller needs a position that differs from the
  // one after a mode set. A family without such a fact ends in an exception instead of a silent
  // skip.
  for (const auto& fact : BankFacts())
    if (fact.family == card && fact.window_base != 0) return fact;
  throw std::logic_error("no bank fact for " + Name(card));
}

// Tries each card against the bank sequences of the other families, unlocks included. The card's
// window is first moved away from 0, so a foreign write that resets it shows up just as one that
// moves it elsewhere.
TEST(SvgaBanks, ACardIgnoresTheBankRegistersOfOtherFamilies) {
  for (F card : AllFamilies()) {
    const BankFact& own = OwnFact(card);
    for (const auto& fact : BankFacts()) {
      // The VESA BIOS serves every card: its window control moves any window.
      if (fact.family == card || fact.family == F::kVesa || fact.window_base == 0 ||
          SharesBankRegister(card, fact.family)) {
        // Also skipped are facts with base 0, and pairs that decode a common register, where the
        // foreign write does move the window.
        continue;
      }
      SCOPED_TRACE(Name(card) + " card, " + Name(fact.family) + ": " + fact.what);
      // A new machine for each pair keeps registers written by one foreign sequence from affecting
      // the next.
      test::TestPc t(Card(card));
      SetFamilyMode(t.pc, card);
      // The card's own unlocks stay in force while the foreign sequence runs, so it is tested with
      // its bank register open.
      for (const auto& a : own.accesses) Apply(t.pc, a);
      ASSERT_EQ(t.pc.vga.WindowBase(), own.window_base);
      for (const auto& a : fact.accesses) Apply(t.pc, a);
      EXPECT_EQ(t.pc.vga.WindowBase(), own.window_base);
    }
  }
}

TEST(SvgaModes, EachFamilysModeNumberIsAnsweredOnlyByItsOwnCard) {
  for (F card : AllFamilies()) {
    test::TestPc t(Card(card));
    for (F other : AllFamilies()) {
      const uint8_t number = ModeNumber(other);
      // Everex and VESA have no number to try as the other family; as cards they still run through
      // the loop and must refuse each number.
      if (number == 0) continue;
      SCOPED_TRACE(Name(card) + " card, mode " + std::to_string(number));
      // Returning to text mode before each try gives an ignored number a known mode to leave in
      // place. The change counter is read after this, so that this mode set is not counted.
      t.pc.video_bios.SetMode(0x03);
      const int changes = t.host.mode_changes;
      t.pc.video_bios.SetMode(number);
      // Compares numbers because families share them: an ET4000 card rightly answers 2Eh when the
      // loop stands at Compaq. For Everex and VESA cards the right side is 0, so no number counts
      // as their own.
      const bool own = number == ModeNumber(card);
      EXPECT_EQ(t.pc.vga.mode(), own ? VideoMode::kSvga640x480x256 : VideoMode::kText80x25);
      EXPECT_EQ(t.host.mode_changes, changes + (own ? 1 : 0));
    }
  }
}

TEST(SvgaModes, EverexModeCallOnlyOnEverex) {
  for (F card : AllFamilies()) {
    SCOPED_TRACE(Name(card));
    test::TestPc t(Card(card));
    // Mode 12h is the starting point because it differs from both text mode and the 256-colour
    // mode: a card that ignores the Everex call must still be in it.
    t.pc.video_bios.SetMode(0x12);
    t.pc.video_bios.EverexSetMode(0x31);
    EXPECT_EQ(t.pc.vga.mode(),
              card == F::kEverex ? VideoMode::kSvga640x480x256 : VideoMode::kVga640x480x16);
  }
}

TEST(SvgaModes, FamilyModeClearsVideoMemoryUnlessBitSeven) {
  test::TestPc t(Card(F::kEt4000));
  t.pc.video_bios.SetMode(0x2E);
  // Byte 300000 lies beyond the first 64 KB but within the 307200 bytes of the picture, so
  // clearing just the window at 0 would not be enough.
  t.pc.vga.video_memory()[300000] = 9;
  // 2Eh with bit 7 set is AEh: the same mode, with video memory kept.
  t.pc.video_bios.SetMode(0x2E | 0x80);
  EXPECT_EQ(t.pc.vga.video_memory()[300000], 9);
  t.pc.video_bios.SetMode(0x2E);
  EXPECT_EQ(t.pc.vga.video_memory()[300000], 0);
}

TEST(SvgaModes, VesaModeOneOhOne) {
  test::TestPc t(Card(F::kVesa));
  t.pc.video_bios.SetMode(0x5F);  // the VESA card has no BIOS number of its own
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
  // A refused mode returns the failure status and must leave the current mode alone.
  EXPECT_EQ(t.pc.video_bios.VesaSetMode(0x100), 0x014F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
  // The byte is written while still in text mode, so finding 0 there later shows that the VESA
  // mode set clears video memory as well.
  t.pc.vga.video_memory()[5] = 7;
  EXPECT_EQ(t.pc.video_bios.VesaSetMode(0x101), 0x004F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kSvga640x480x256);
  EXPECT_EQ(t.pc.vga.video_memory()[5], 0);
  uint16_t mode = 0;
  EXPECT_EQ(t.pc.video_bios.VesaCurrentMode(mode), 0x004F);
  EXPECT_EQ(mode, 0x101);
  // After a plain BIOS mode set the VESA query reports that BIOS number, 13h, and not the VESA
  // mode that was set before it.
  t.pc.video_bios.SetMode(0x13);
  EXPECT_EQ(t.pc.video_bios.VesaCurrentMode(mode), 0x004F);
  EXPECT_EQ(mode, 0x13);
}

// The reader's detection probes.
struct Findings {
  // Everything starts as false, so the test below sets just the flags its card should raise.
  bool trident = false, paradise = false, ahead = false, tseng = false, et4000 = false,
       realtek = false;
};

// Probes one card for all signatures in turn. The register probes save what they find, write a
// test value, read it back and restore it; the ROM probes only compare bytes. Index registers are
// left at the last index used.
Findings Detect(Pc& pc) {
  Findings f;
  pc.Out16(0x3C4, 0x000E);
  // A word access at 3C5h also covers 3C6h, the pixel mask. The value kept therefore holds SC 0Eh
  // in its low byte and the mask in its high byte, and the write of 0 clears both until kept is
  // written back. A mask left at 0 would show all pixels as colour 0.
  const uint16_t kept = pc.In16(0x3C5);
  pc.Out16(0x3C5, 0x0000);
  const uint8_t second = pc.In8(0x3C5);
  pc.Out16(0x3C5, kept);
  // Bit 1 reads back inverted on a Trident, so the 0 just written returns with 2 in its low four
  // bits.
  f.trident = (second & 0x0F) == 2;
  // The ROM text is compared as four raw bytes, since it need not end in a zero.
  f.paradise = std::memcmp(pc.vga.rom() + 0x7D, "VGA=", 4) == 0;
  f.ahead = std::memcmp(pc.vga.rom() + 0x25, "AHEA", 4) == 0;
  const uint8_t segment = pc.In8(0x3CD);
  // 55h comes back just from cards that have a segment register at 3CDh. The old value must be
  // restored, because on those cards this register also places the window.
  pc.Out8(0x3CD, 0x55);
  f.tseng = pc.In8(0x3CD) == 0x55;
  pc.Out8(0x3CD, segment);
  // Misc bit 0 tells where the CRTC answers at the moment; at the wrong address the two CRTC
  // probes would read an undecoded port.
  const uint16_t crtc = (pc.In8(0x3CC) & 0x01) ? 0x3D4 : 0x3B4;
  const uint16_t data = static_cast<uint16_t>(crtc + 1);
  pc.Out8(crtc, 0x33);
  const uint8_t noted = pc.In8(data);
  // Flipping the low four bits makes sure the test value differs from the old one, 00h to 0Fh for
  // example, so reading it back proves that CR 33h stores what is written.
  pc.Out8(data, noted ^ 0x0F);
  f.et4000 = pc.In8(data) == (noted ^ 0x0F);
  pc.Out8(data, noted);
  pc.Out8(crtc, 0x1F);
  // Writes the register's own value back before reading it again; the family is recognised by the
  // answer 2Ah.
  pc.Out8(data, pc.In8(data));
  f.realtek = pc.In8(data) == 0x2A;
  return f;
}

TEST(SvgaDetection, SignaturesBelongOnlyToTheirFamilies) {
  for (F card : AllFamilies()) {
    SCOPED_TRACE(Name(card));
    test::TestPc t(Card(card));
    // A standard VGA mode that all cards know, so detection is tested without help from any
    // family's own mode.
    t.pc.video_bios.SetMode(0x12);
    Findings expected;
    expected.trident = card == F::kTrident;
    expected.paradise = card == F::kParadise;
    expected.ahead = card == F::kAheadA || card == F::kAheadB;
    expected.et4000 = card == F::kEt4000 || card == F::kSpeedstar24 || card == F::kStb;
    // The ET4000 families raise both Tseng flags; an ET3000 has the segment register but not CR
    // 33h, so it raises just the general one.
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
      // The probe first writes 00h, which reads as 02h. Writing that 02h back inverts bit 1 again,
      // so the register ends at 00h.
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
  // In the window attributes bit 0 means the window exists, bit 1 that it can be read and bit 2
  // that it can be written. 07h has all three; 05h lacks reading.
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
    // Words in the information block are little-endian, so they are put together from two bytes,
    // low byte first.
    EXPECT_EQ(info[4] | info[5] << 8, 4);       // granularity in KB
    EXPECT_EQ(info[8] | info[9] << 8, 0xA000);  // window A segment
    EXPECT_EQ(info[0x12] | info[0x13] << 8, 640);
    EXPECT_EQ(info[0x14] | info[0x15] << 8, 400);
    // Offset 19h holds the bits per pixel.
    EXPECT_EQ(info[0x19], 8);
  }
}

TEST(SvgaVesa, AbsentBiosAnswersNothing) {
  test::TestPc t(Card(F::kVesa, VesaSupport::kAbsent));
  std::array<uint8_t, 256> info{};
  // A recognisable starting value shows whether a refused call still writes to its output.
  uint16_t current = 0x1234;
  EXPECT_NE(t.pc.video_bios.VesaCurrentMode(current) & 0xFF, 0x4F);
  EXPECT_EQ(current, 0x1234);
  EXPECT_NE(t.pc.video_bios.VesaModeInformation(0x100, info.data()) & 0xFF, 0x4F);
  // The block was zeroed before the call, so 0 here means no window attributes were filled in.
  EXPECT_EQ(info[2], 0);
  EXPECT_NE(t.pc.video_bios.VesaSetMode(0x101) & 0xFF, 0x4F);
  EXPECT_EQ(t.pc.vga.mode(), VideoMode::kText80x25);
}

TEST(SvgaNames, CommandLineNames) {
  std::set<std::string> seen;
  for (F family : AllFamilies()) {
    const std::string_view name = AdapterFamilyName(family);
    EXPECT_FALSE(name.empty());
    // insert reports false for a name already present, so two families sharing a name fail here.
    EXPECT_TRUE(seen.insert(std::string(name)).second) << name;
    // Each name must lead back to its own family. An empty optional never equals a family, so an
    // unknown name fails as well.
    EXPECT_EQ(AdapterFamilyFromName(name), family);
  }
  EXPECT_EQ(AdapterFamilyFromName("et4000"), F::kEt4000);
  EXPECT_EQ(AdapterFamilyFromName("ct-old"), F::kChipsOld);
  EXPECT_EQ(AdapterFamilyFromName("ahead-b"), F::kAheadB);
  // Matching is case-sensitive, and empty or unknown names give no family instead of a default
  // one.
  EXPECT_FALSE(AdapterFamilyFromName("ET4000").has_value());
  EXPECT_FALSE(AdapterFamilyFromName("").has_value());
  EXPECT_FALSE(AdapterFamilyFromName("svga").has_value());
}

}  // namespace
}  // namespace mirl::platform
