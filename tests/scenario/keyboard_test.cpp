// Keyboard selection in the table of contents of the sample issue: entries at slots 27 to
// 33 (page 1, right column), 44, 45, 50, 51, 56, 57 (page 2, left) and 65 to 73 (page 2,
// right). Each case is one run: keys to reach the start slot, a shot, the key, a shot.

#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

// Every run first takes the two pages' headers as references: the start (page 1), then End
// (page 2) and Home back to page 1.
void AddPageReferences(Scenario& s) {
  s << kToMenu;
  s.TakeShot("page1");
  s << "key End\nframes 3\n";
  s.TakeShot("page2");
  s << "key Home\nframes 3\n";
}

// The slot the highlight shows: the bar's place and the page the header tells.
int SelectedSlot(Scenario& s, const std::string& shot) {
  const IndexedPng& png = s.Get(shot);
  const auto bars = Bars(png);
  if (bars.size() != 1) return -1;
  if (SameHeader(png, s.Get("page1"))) return bars[0];
  if (SameHeader(png, s.Get("page2"))) return 40 + bars[0];
  return -2;
}

struct KeyCase {
  const char* name;
  const char* to_start;  // keys from slot 27 to the start slot
  int start;
  const char* key;
  int expected;  // the slot selected afterwards; == start: nothing happens at all
};

class KeyboardTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardTest, MovesTheSelectionAsTheTableSays) {
  const KeyCase& k = GetParam();
  Scenario s(std::string("key-") + k.name);
  AddPageReferences(s);
  for (const char* c = k.to_start; *c != 0;) {
    const char* end = c;
    while (*end != 0 && *end != ' ') ++end;
    s << "key " + std::string(c, end) + "\nframes 3\n";
    c = *end == ' ' ? end + 1 : end;
  }
  s.TakeShot("before");
  s << "key " + std::string(k.key) + "\nframes 3\n";
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  ASSERT_FALSE(SameHeader(s.Get("page1"), s.Get("page2"))) << "the two pages' headers must differ";
  ASSERT_EQ(SelectedSlot(s, "before"), k.start)
      << "the keys " << k.to_start << " should reach " << k.start;
  if (k.expected == k.start) {
    EXPECT_TRUE(SameScreen(s.Get("before"), s.Get("after")))
        << k.key << " on " << k.start << " changed the screen";
  } else {
    EXPECT_EQ(SelectedSlot(s, "after"), k.expected) << k.key << " on " << k.start;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SampleIssue, KeyboardTest,
    ::testing::Values(
        KeyCase{"UpOn27", "", 27, "Up", 27},     // slots 19 to 26 are empty
        KeyCase{"UpOn44", "End", 44, "Up", 44},  // slots 43 back to 39 are empty
        KeyCase{"UpOn28", "Down", 28, "Up", 27},
        KeyCase{"UpOn50", "End Down Down", 50, "Up", 45},  // within the column's reach
        KeyCase{"DownOn33", "Down Down Down Down Down Down", 33, "Down", 33},
        KeyCase{"DownOn45", "End Down", 45, "Down", 50},  // skips the empty 46 to 49
        KeyCase{"DownOn57", "End Down Down Down Down Down", 57, "Down", 57},
        KeyCase{"RightOn30", "Down Down Down", 30, "Right", 50},
        KeyCase{"RightOn27", "", 27, "Right", 44},     // slot 47 is empty: page 2's first
        KeyCase{"RightOn44", "End", 44, "Right", 65},  // slot 64 is empty: column's first
        KeyCase{"RightOn73", "End Right PgDn", 73, "Right", 73},
        KeyCase{"LeftOn65", "End Right", 65, "Left", 45},
        KeyCase{"LeftOn50", "End Down Down", 50, "Left", 30},
        KeyCase{"LeftOn44", "End", 44, "Left", 27},  // slot 24 is empty: page 1's first
        KeyCase{"LeftOn27", "", 27, "Left", 27}, KeyCase{"PgDnOn65", "End Right", 65, "PgDn", 73},
        KeyCase{"PgUpOn73", "End Right PgDn", 73, "PgUp", 65},
        KeyCase{"PgUpOn65", "End Right", 65, "PgUp", 65},
        KeyCase{"PgDnOn30", "Down Down Down", 30, "PgDn", 33},
        KeyCase{"HomeOnFirstPage", "Down", 28, "Home", 28},
        KeyCase{"EndOnLastPage", "End Down", 45, "End", 45},
        KeyCase{"OtherKeyIgnored", "Down", 28, "x", 28}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

// End shows page 2 with slot 44 and swaps the page buttons' looks; Home swaps them back.
TEST(KeyboardPages, EndAndHomeTurnThePagesWithTheButtonLooks) {
  Scenario s("key-end-home");
  s << kToMenu;
  s.TakeShot("start");
  s << "key End\nframes 3\n";
  s.TakeShot("end");
  s << "key Home\nframes 3\n";
  s.TakeShot("home");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons();
  EXPECT_EQ(Bars(s.Get("start")), std::vector<int>{27});
  EXPECT_EQ(LookOf(s.Get("start"), icons, kPrev), 1);
  EXPECT_EQ(LookOf(s.Get("start"), icons, kNext), 0);
  EXPECT_EQ(Bars(s.Get("end")), std::vector<int>{4});  // slot 44
  EXPECT_FALSE(SameHeader(s.Get("start"), s.Get("end")));
  EXPECT_EQ(LookOf(s.Get("end"), icons, kPrev), 0);
  EXPECT_EQ(LookOf(s.Get("end"), icons, kNext), 1);
  EXPECT_TRUE(SameScreen(s.Get("start"), s.Get("home")));
}

// One key per pass: keys typed together are taken one and the rest dropped.
TEST(KeyboardPages, KeysTypedTogetherCountOnce) {
  Scenario s("key-typeahead");
  s << kToMenu;
  s << "key Down\nkey Down\nkey Down\nframes 3\n";
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("after")), std::vector<int>{28});  // one step from 27
}

}  // namespace
}  // namespace mirl::scenario
