// Mouse driver, interrupt 33h.

#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

using test::TestPc;

// Handed to TestPc, this gives a PC on which Reset reports no driver.
PcConfig NoMouse() {
  PcConfig c;
  c.mouse = false;
  return c;
}

TEST(Mouse, ResetReportsTwoButtonsAndCentresThePointer) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  // Range, sensitivity and position are all moved off their defaults first, so that the checks
  // below see Reset restore them.
  m.SetHorizontalRange(0, 1248);
  m.SetSensitivity({150, 150, 150});
  m.HostMove(1000, 50);
  uint16_t buttons = 0;
  EXPECT_EQ(m.Reset(buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(m.max_x(), 639);
  EXPECT_EQ(m.max_y(), 199);
  const MouseState s = m.GetState();
  // The middle of the default ranges 0..639 and 0..199: 640 / 2 and 200 / 2.
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(m.GetSensitivity().horizontal, 50);
  EXPECT_EQ(m.GetSensitivity().double_speed_threshold, 50);
}

TEST(Mouse, WithoutAMouseEverythingIsHarmlessAndReadsZero) {
  TestPc t(NoMouse());
  MouseDriver& m = t.pc.mouse;
  // Starts at 7 so that the 0 below must have been written by Reset.
  uint16_t buttons = 7;
  EXPECT_EQ(m.Reset(buttons), 0);
  EXPECT_EQ(buttons, 0);
  EXPECT_FALSE(m.installed());
  m.SetHorizontalRange(0, 1248);
  m.SetVerticalRange(0, 928);
  m.HostMove(500, 500);
  m.HostButtons(3);
  // On a PC with a mouse this would leave a move for TakeProgramMove to hand out; here there must
  // be none.
  m.SetPosition(10, 10);
  const MouseState s = m.GetState();
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  uint16_t x = 0, y = 0;
  EXPECT_FALSE(m.TakeProgramMove(x, y));
}

TEST(Mouse, RangesClampThePosition) {
  // Host coordinates are signed, since a host may report a point left of or above the screen: -5
  // becomes 0.
  struct Case {
    int host_x, host_y;
    uint16_t want_x, want_y;
  };
  const Case cases[] = {
      {0, 0, 0, 0},   {1248, 928, 1248, 928}, {1300, 1000, 1248, 928},
      {-5, -1, 0, 0}, {600, 2000, 600, 928},  {5000, 3, 1248, 3},
  };
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  m.SetHorizontalRange(0, 1248);
  m.SetVerticalRange(0, 928);
  // One driver serves all cases, each move being absolute. The axes are clamped apart: (600, 2000)
  // gives (600, 928).
  for (const Case& c : cases) {
    m.HostMove(c.host_x, c.host_y);
    const MouseState s = m.GetState();
    EXPECT_EQ(s.x, c.want_x) << c.host_x;
    EXPECT_EQ(s.y, c.want_y) << c.host_y;
  }
}

TEST(Mouse, NarrowingARangeMovesThePointerIn) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  m.SetHorizontalRange(0, 1248);
  m.SetVerticalRange(0, 928);
  m.HostMove(1200, 900);
  // The pointer stands at 1200, outside the new range, and must come in to 639 at once, without
  // waiting for the next host move.
  m.SetHorizontalRange(100, 639);
  m.SetVerticalRange(50, 199);
  EXPECT_EQ(m.GetState().x, 639);
  EXPECT_EQ(m.GetState().y, 199);
  // The lower bounds hold too: a move to 0, 0 stops at 100, 50.
  m.HostMove(0, 0);
  EXPECT_EQ(m.GetState().x, 100);
  EXPECT_EQ(m.GetState().y, 50);
}

// The driver orders the two bounds itself, so (800, 10) becomes 10..800.
TEST(Mouse, RangesGivenTheWrongWayRoundAreSwapped) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  m.SetHorizontalRange(800, 10);
  m.SetVerticalRange(400, 20);
  EXPECT_EQ(m.min_x(), 10);
  EXPECT_EQ(m.max_x(), 800);
  EXPECT_EQ(m.min_y(), 20);
  EXPECT_EQ(m.max_y(), 400);
}

TEST(Mouse, ProgramMoveIsClampedAndHandedToTheHostOnce) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  uint16_t x = 0, y = 0;
  // Nothing is pending on a fresh driver; only a position set by the program counts.
  EXPECT_FALSE(m.TakeProgramMove(x, y));
  // No range was set, so the default maximum of 639 cuts 700, while 150 lies within 0..199.
  m.SetPosition(700, 150);
  ASSERT_TRUE(m.TakeProgramMove(x, y));
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 150);
  // Taking the move clears it, so the host does not place its pointer twice; the position itself
  // stays.
  EXPECT_FALSE(m.TakeProgramMove(x, y));
  EXPECT_EQ(m.GetState().x, 639);
}

TEST(Mouse, ButtonsAndSensitivityComeBack) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  m.HostButtons(2);
  EXPECT_EQ(m.GetState().buttons, 2);
  // Three different values, so that fields mixed up on the way would show.
  m.SetSensitivity({150, 120, 90});
  EXPECT_EQ(m.GetSensitivity().horizontal, 150);
  EXPECT_EQ(m.GetSensitivity().vertical, 120);
  EXPECT_EQ(m.GetSensitivity().double_speed_threshold, 90);
}

TEST(Mouse, PollingInALoopLetsTimeRunWithOrWithoutAMouse) {
  for (bool mouse : {true, false}) {
    PcConfig c;
    c.mouse = mouse;
    TestPc t(c);
    // The state is not looked at: the calls are made for the wait that a burst of polls gives the
    // host, without which a program's polling loop would stand still in virtual time.
    for (int i = 0; i < 100; ++i) t.pc.mouse.GetState();
    EXPECT_GT(t.host.now_us, 0u) << mouse;
  }
}

// What a host holds a short click by: a button counts as read once 03h has reported it
// down, until it goes up or down again; the other button is apart.
TEST(Mouse, AButtonIsReadDownOnceFunction3HasReportedIt) {
  TestPc t;
  MouseDriver& m = t.pc.mouse;
  m.HostButtons(1);
  EXPECT_FALSE(m.ReadDown(1));
  EXPECT_EQ(m.GetState().buttons, 1);
  EXPECT_TRUE(m.ReadDown(1));
  m.HostButtons(3);  // the right one as well: the left stays read, the right is new
  EXPECT_TRUE(m.ReadDown(1));
  EXPECT_FALSE(m.ReadDown(2));
  // Called for its side effect: this report is what marks the right button as read.
  m.GetState();
  EXPECT_TRUE(m.ReadDown(2));
  // The left button goes up here, which ends its read state; the right one stays down and keeps
  // its own.
  m.HostButtons(2);
  m.HostButtons(3);  // up and down again before a poll: not read
  EXPECT_FALSE(m.ReadDown(1));
  EXPECT_TRUE(m.ReadDown(2));
  m.HostButtons(0);
  EXPECT_FALSE(m.ReadDown(1));
  EXPECT_FALSE(m.ReadDown(2));
  TestPc none(NoMouse());
  none.pc.mouse.HostButtons(1);
  none.pc.mouse.GetState();
  EXPECT_FALSE(none.pc.mouse.ReadDown(1));  // no mouse: nothing is ever reported
}

}  // namespace
}  // namespace mirl::platform
