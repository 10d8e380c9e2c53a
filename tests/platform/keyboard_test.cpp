// BIOS keyboard: the type-ahead buffer and interrupt 16h 00h/01h.

#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

using test::TestPc;

// Checks the type-ahead buffer and the BIOS calls that read it, with keys pushed by the test or
// delivered by the fake host during a wait. Key makes a numbered stroke whose scan code is n and
// whose character is 'a' + n, so a lost, swapped or repeated key shows at once. Peek and TakeIfAny
// return an empty optional when no key is there, while Read waits for one. The last test covers
// the table that turns characters into strokes.
KeyStroke Key(uint8_t n) { return KeyStroke{n, static_cast<uint8_t>('a' + n)}; }

TEST(Keyboard, BufferHoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  TestPc t;
  Keyboard& kb = t.pc.keyboard;
  for (uint8_t i = 0; i < Keyboard::kBufferKeys; ++i) EXPECT_TRUE(kb.Push(Key(i)));
  // The refused key must leave the fifteen before it untouched, as the loop below confirms.
  EXPECT_FALSE(kb.Push(Key(20)));
  for (uint8_t i = 0; i < Keyboard::kBufferKeys; ++i) {
    const auto key = kb.TakeIfAny();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scan, i);
    EXPECT_EQ(key->character, 'a' + i);
  }
  EXPECT_FALSE(kb.TakeIfAny().has_value());
  EXPECT_TRUE(kb.empty());
}

TEST(Keyboard, OrderSurvivesTheRingWrappingAround) {
  TestPc t;
  Keyboard& kb = t.pc.keyboard;
  uint8_t next_in = 0, next_out = 0;
  // Fifty keys pass through, so the ring wraps more than once, while ten at a time never fill it.
  for (int round = 0; round < 5; ++round) {  // 5 x 10 keys through a 15-key ring
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(kb.Push(Key(next_in++)));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(kb.TakeIfAny()->scan, next_out++);
  }
  EXPECT_TRUE(kb.empty());
}

TEST(Keyboard, PeekShowsTheNextKeyWithoutTakingIt) {
  TestPc t;
  Keyboard& kb = t.pc.keyboard;
  EXPECT_FALSE(kb.Peek().has_value());
  kb.Push(Key(1));
  kb.Push(Key(2));
  EXPECT_EQ(kb.Peek()->scan, 1);
  EXPECT_EQ(kb.Peek()->scan, 1);
  EXPECT_EQ(kb.Read().scan, 1);
  EXPECT_EQ(kb.Peek()->scan, 2);
}

TEST(Keyboard, PeekingInALoopLetsTimeRun) {
  TestPc t;
  // No key ever comes, so the loop makes all 100 polls.
  for (int i = 0; i < 100 && !t.pc.keyboard.Peek(); ++i) {
  }
  EXPECT_GT(t.host.now_us, 0u);  // the burst of polls handed the host a wait
  EXPECT_GT(t.host.waits, 0u);
}

TEST(Keyboard, ReadWaitsForTheHostToDeliverAKey) {
  TestPc t;
  // The hook is a plain function pointer, so the lambda captures nothing and reads the time from
  // the PC. A wait that ends before 100000 microseconds delivers no key, and Read has to wait
  // again.
  t.host.on_wait = [](Pc& pc, WaitReason reason) {
    EXPECT_EQ(reason, WaitReason::kInput);
    if (pc.NowUs() >= 100000) pc.keyboard.Push(KeyStroke{scan::kEnter, 0x0D});
  };
  const KeyStroke key = t.pc.keyboard.Read();
  EXPECT_EQ(key.scan, scan::kEnter);
  EXPECT_EQ(key.character, 0x0D);
  EXPECT_GE(t.host.now_us, 100000u);
  EXPECT_TRUE(t.pc.keyboard.empty());
}

TEST(Keyboard, FlushEmptiesTheBuffer) {
  TestPc t;
  for (uint8_t i = 0; i < 7; ++i) t.pc.keyboard.Push(Key(i));
  t.pc.keyboard.Flush();
  EXPECT_TRUE(t.pc.keyboard.empty());
  EXPECT_FALSE(t.pc.keyboard.Peek().has_value());
  t.pc.keyboard.Push(Key(9));  // still works after the flush
  EXPECT_EQ(t.pc.keyboard.TakeIfAny()->scan, 9);
}

TEST(Keyboard, UsScanCodesOfCharacters) {
  struct Case {
    uint8_t character, scan;
  };
  // Shifted and plain characters share a key: '1' and '!' both give 0x02.
  const Case cases[] = {
      {'a', 0x1E},          {'A', 0x1E},         {'i', 0x17},
      {'I', 0x17},          {'n', 0x31},         {'N', 0x31},
      {'m', 0x32},          {'M', 0x32},         {'q', 0x10},
      {'z', 0x2C},          {'p', 0x19},         {'l', 0x26},
      {'1', 0x02},          {'0', 0x0B},         {'!', 0x02},
      {')', 0x0B},          {' ', scan::kSpace}, {'-', 0x0C},
      {'_', 0x0C},          {'=', 0x0D},         {'[', 0x1A},
      {'\\', 0x2B},         {';', 0x27},         {'\'', 0x28},
      {'`', 0x29},          {'~', 0x29},         {',', 0x33},
      {'.', 0x34},          {'/', 0x35},         {'?', 0x35},
      {'@', 0x03},          {'#', 0x04},         {'^', 0x07},
      {'{', 0x1A},          {'|', 0x2B},         {'"', 0x28},
      {0x0D, scan::kEnter}, {0x1B, scan::kEsc},  {0x08, scan::kBackspace},
      {0x09, scan::kTab},
  };
  for (const Case& c : cases) {
    const KeyStroke key = KeyStrokeForCharacter(c.character);
    // The cast prints the code as a number rather than as a raw character.
    EXPECT_EQ(key.scan, c.scan) << "character " << int{c.character};
    EXPECT_EQ(key.character, c.character);
  }
}

}  // namespace
}  // namespace mirl::platform
