// Gravis UltraSound: the probe the reader runs over ports 210h..260h.

#include "platform/gus.h"

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

using test::TestPc;

// Register 43h takes the low 16 bits of the address and 44h the bits from 16 up; the data byte
// then goes through B+107h. For address ABCDEh that is BCDEh, then 0Ah. Both parts are written on
// each call, so nothing depends on the address left by the call before.
void PokeDram(Pc& pc, uint16_t base, uint32_t address, uint8_t value) {
  pc.Out8(base + 0x103, 0x43);
  pc.Out16(base + 0x104, static_cast<uint16_t>(address & 0xFFFF));
  pc.Out8(base + 0x103, 0x44);
  pc.Out8(base + 0x105, static_cast<uint8_t>(address >> 16));
  pc.Out8(base + 0x107, value);
}

uint8_t PeekDram(Pc& pc, uint16_t base, uint32_t address) {
  pc.Out8(base + 0x103, 0x43);
  pc.Out16(base + 0x104, static_cast<uint16_t>(address & 0xFFFF));
  pc.Out8(base + 0x103, 0x44);
  pc.Out8(base + 0x105, static_cast<uint8_t>(address >> 16));
  return pc.In8(base + 0x107);
}

// Register 4Ch holds the card in reset with 0 and lets it run with 1. Memory writes take effect
// only while it runs, so a test calls this with 1 before its first PokeDram.
void Reset(Pc& pc, uint16_t base, uint8_t run) {
  pc.Out8(base + 0x103, 0x4C);
  pc.Out8(base + 0x105, run);
}

// The reader's probe at base port B, step by step.
bool Probe(Pc& pc, uint16_t base) {
  Reset(pc, base, 0);
  for (int i = 0; i < 14; ++i) pc.In8(0x300);  // bus delay
  Reset(pc, base, 1);
  PokeDram(pc, base, 0, 0xAA);
  PokeDram(pc, base, 0x100, 0x55);
  // Address 0 is read after 55h went to address 100h: a port that merely returned the last byte
  // written would give 55h here and fail.
  const uint8_t read = PeekDram(pc, base, 0);
  Reset(pc, base, 0);
  return read == 0xAA;
}

// The ASCII digit of the first port that answers, or 0.
char FindGusPort(Pc& pc) {
  // Lowest port first; digit '4' gives 200h + 4 * 10h = 240h.
  for (char digit = '1'; digit <= '6'; ++digit) {
    if (Probe(pc, static_cast<uint16_t>(0x200 + (digit - '0') * 0x10))) return digit;
  }
  return 0;
}

PcConfig Card(uint16_t port) {
  PcConfig c;
  c.gus_port = port;
  return c;
}

TEST(Gus, ProbeFindsTheCardAtItsPortOnly) {
  TestPc t(Card(0x240));
  EXPECT_TRUE(t.pc.gus.present());
  // All six bases are probed on one PC, so a probe at a wrong base must not disturb the card
  // before its own turn comes.
  for (uint16_t base = 0x210; base <= 0x260; base += 0x10) {
    EXPECT_EQ(Probe(t.pc, base), base == 0x240) << std::hex << base;
  }
  EXPECT_EQ(FindGusPort(t.pc), '4');
}

TEST(Gus, FindGusPortGivesTheMiddleDigitOfEachPort) {
  for (uint16_t base : {0x210, 0x220, 0x260}) {
    TestPc t(Card(base));
    // For 260h, base >> 4 is 26h and the mask leaves 6, so '6' is expected.
    EXPECT_EQ(FindGusPort(t.pc), '0' + ((base >> 4) & 0xF)) << std::hex << base;
  }
}

TEST(Gus, WithoutACardNothingAnswers) {
  TestPc t(Card(0));
  EXPECT_FALSE(t.pc.gus.present());
  EXPECT_EQ(FindGusPort(t.pc), 0);
  EXPECT_EQ(t.pc.In8(0x347), 0xFF);
  uint8_t value = 0;
  // Below the Pc, the card itself must decline the access by returning false; the FFh above is
  // what the Pc then reads.
  EXPECT_FALSE(t.pc.gus.In(0x347, value));
  EXPECT_FALSE(t.pc.gus.Out(0x343, 0x4C));
}

TEST(Gus, Port300hIsNotTheCards) {
  TestPc t(Card(0x220));
  uint8_t value = 0;
  EXPECT_FALSE(t.pc.gus.In(0x300, value));
  EXPECT_EQ(t.pc.In8(0x300), 0xFF);
}

TEST(Gus, MemoryWritesAreIgnoredWhileHeldInReset) {
  TestPc t(Card(0x240));
  Pc& pc = t.pc;
  Reset(pc, 0x240, 1);
  // 77h is stored while the card runs, so the later 99h can be told apart from a write that never
  // worked.
  PokeDram(pc, 0x240, 0x1234, 0x77);
  Reset(pc, 0x240, 0);
  PokeDram(pc, 0x240, 0x1234, 0x99);             // held in reset: not written
  EXPECT_EQ(PeekDram(pc, 0x240, 0x1234), 0x77);  // reads still answer
}

TEST(Gus, AddressRegistersReachAllOfTheMemory) {
  TestPc t(Card(0x240));
  Pc& pc = t.pc;
  Reset(pc, 0x240, 1);
  // Addresses on both sides of the 8-bit and 16-bit carries, and the last byte of 1 MB.
  const uint32_t addresses[] = {0x00000, 0x000FF, 0x00100, 0x0FFFF, 0x10000, 0xABCDE, 0xFFFFF};
  uint8_t v = 1;
  // All bytes are written, each with its own value, before any is read: two addresses that fell on
  // the same cell would show as a wrong value.
  for (uint32_t a : addresses) PokeDram(pc, 0x240, a, v++);
  v = 1;
  for (uint32_t a : addresses) EXPECT_EQ(PeekDram(pc, 0x240, a), v++) << std::hex << a;
  // The 16-bit write puts the high byte at B+105h: register 43h reads back whole.
  pc.Out8(0x343, 0x43);
  pc.Out16(0x344, 0xBEEF);
  EXPECT_EQ(pc.In8(0x344), 0xEF);
  EXPECT_EQ(pc.In8(0x345), 0xBE);
}

}  // namespace
}  // namespace mirl::platform
