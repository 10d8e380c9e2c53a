// The title screen: its wait of 600 units of the clock (128 a second), across the minute,
// and the keys that end it or do not.

#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

// Shots at the given frames from the start; the title is shown from frame 0 (the picture is
// unpacked before virtual time moves).
void ShotsAt(Scenario& s, const std::vector<int>& frames) {
  int now = 0;
  for (int f : frames) {
    s << "frames " + std::to_string(f - now) + "\n";
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    s.TakeShot("f" + std::to_string(f));
#pragma GCC diagnostic pop
    now = f;
  }
}

// Started at 12:00:30.00 the wait ends at the first reading from 12:00:35.00, frame 300; at
// 12:00:57.90 at the first reading from 12:01:02.12, after 4.22 s, frame 254 (02.13).
TEST(TitleScreen, EndsWhenTheClockPassesTheDeadline) {
  struct Case {
    const char* clock;
    int last_title_frame;
  };
  for (const Case c : {Case{"12:00:30.00", 300}, Case{"12:00:57.90", 254}}) {
    SCOPED_TRACE(c.clock);
    Scenario s(std::string("title-") + (c.last_title_frame == 300 ? "30" : "57"));
    ShotsAt(s, {60, c.last_title_frame - 1, c.last_title_frame, c.last_title_frame + 2,
                c.last_title_frame + 30});
    ASSERT_EQ(s.Run({"--clock", c.clock}), 0) << s.Errors();
    const IndexedPng& title = s.Get("f60");
    ASSERT_EQ(title.width, 640);
    EXPECT_TRUE(Bars(title).empty());
    const int last = c.last_title_frame;
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_TRUE(SameScreen(title, s.Get("f" + std::to_string(last - 1))));
#pragma GCC diagnostic pop
    EXPECT_TRUE(SameScreen(title, s.Get("f" + std::to_string(last))));
    EXPECT_FALSE(SameScreen(title, s.Get("f" + std::to_string(last + 2))));
    // Then the menu.
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_EQ(Bars(s.Get("f" + std::to_string(last + 30))).size(), 1u);
#pragma GCC diagnostic pop
  }
}

// A key typed before the picture is complete is discarded; one typed while it shows ends it.
TEST(TitleScreen, OnlyAKeyAfterThePictureEndsIt) {
  Scenario early("title-early-key");
  early << "key Space\n";
  ShotsAt(early, {30, 200});
  ASSERT_EQ(early.Run(), 0) << early.Errors();
  EXPECT_TRUE(SameScreen(early.Get("f30"), early.Get("f200")));

  Scenario late("title-late-key");
  ShotsAt(late, {30});
  late << "key Space\n";
  ShotsAt(late, {60, 200});
  ASSERT_EQ(late.Run(), 0) << late.Errors();
  EXPECT_TRUE(SameScreen(early.Get("f30"), late.Get("f30")));
  EXPECT_FALSE(SameScreen(late.Get("f30"), late.Get("f60")));
  EXPECT_EQ(Bars(late.Get("f60")).size(), 1u);
}

// A mouse button ends it too; held, it keeps the screen dark until it is let go, and the
// press is not taken as a click.
TEST(TitleScreen, AMouseButtonEndsItAndTheMenuWaitsForTheRelease) {
  Scenario s("title-mouse");
  s << "move 400 233\nframes 30\n";
  s.TakeShot("title");
  s << "press left\nframes 30\n";
  s.TakeShot("held");
  s << "release\nframes 5\n";
  s.TakeShot("menu");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const IndexedPng& held = s.Get("held");
  ASSERT_EQ(held.width, 640);
  bool dark = true;
  for (uint8_t v : held.pixels)
    dark = dark && held.palette[3u * v] == 0 && held.palette[3u * v + 1] == 0 &&
           held.palette[3u * v + 2] == 0;
  EXPECT_TRUE(dark);
  // The menu, with no article opened by the press over slot 28 (and no hover: the pointer
  // has not moved since the mouse was set up).
  EXPECT_EQ(Bars(s.Get("menu"), {400, 233}), std::vector<int>{27});
}

}  // namespace
}  // namespace mirl::scenario
