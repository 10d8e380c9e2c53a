// The article reader on the sample issue: pages and their counter, the keys and the
// buttons, the ways back to the menu.

#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

std::string Click(int button, const char* which = "left") {
  return "click " + std::to_string(ButtonCentreX(button)) + " " + std::to_string(kButtonCentreY) +
         " " + which + "\nmove 620 20\nframes 3\n";
}
std::string Key(const std::string& name) { return "key " + name + "\nframes 3\n"; }

// The header's title and page counter (x 125 to 403 and 480 to 519 at y 62).
bool SameCounter(const IndexedPng& a, const IndexedPng& b) {
  return SameRect(a, b, 478, 60, 44, 20);
}
// The body: everything between the header and the button bar.
bool SameBody(const IndexedPng& a, const IndexedPng& b) { return SameRect(a, b, 0, 96, 640, 320); }

// Article 27 has 40 lines: three pages, the third holding only the closing 1Ah.
TEST(Reader, PagesOfAnArticleOfFortyLines) {
  Scenario s("reader-27");
  s << kToMenu << Key("Enter");
  s.TakeShot("p1");
  s << Key("Right");
  s.TakeShot("p2");
  s << Key("Right");
  s.TakeShot("p3");
  s << Key("Right");
  s.TakeShot("right-on-last");
  s << Click(kNext);
  s.TakeShot("next-on-last");
  s << Key("End");
  s.TakeShot("end-on-last");
  s << Key("Home");
  s.TakeShot("home");
  s << Key("Left");
  s.TakeShot("left-on-first");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons();
  const IndexedPng& p1 = s.Get("p1");
  EXPECT_TRUE(Bars(p1).empty());
  // The counter's glyphs are in the text colour, and each page has its own.
  EXPECT_GT(CountColour(p1, 478, 60, 44, 20, 4), 0);
  EXPECT_FALSE(SameCounter(p1, s.Get("p2")));
  EXPECT_FALSE(SameCounter(s.Get("p2"), s.Get("p3")));
  EXPECT_EQ(LookOf(p1, icons, kPrev), 1);
  EXPECT_EQ(LookOf(p1, icons, kNext), 0);
  EXPECT_EQ(LookOf(s.Get("p2"), icons, kPrev), 0);
  EXPECT_EQ(LookOf(s.Get("p2"), icons, kNext), 0);
  EXPECT_EQ(LookOf(s.Get("p3"), icons, kNext), 1);
  // The last page: only the title and the counter over the backdrop.
  const IndexedPng backdrop = test::ReadIndexedPng((Extracted() / "MENU.PCX.png").string());
  ASSERT_TRUE(backdrop.error.empty()) << backdrop.error;
  EXPECT_TRUE(SameBody(s.Get("p3"), backdrop));
  EXPECT_FALSE(SameBody(s.Get("p2"), backdrop));
  EXPECT_TRUE(SameRect(s.Get("p3"), s.Get("p1"), 120, 60, 290, 20));  // the same title
  // Nothing goes past the last page or before the first.
  EXPECT_TRUE(SameScreen(s.Get("p3"), s.Get("right-on-last")));
  EXPECT_TRUE(SameScreen(s.Get("p3"), s.Get("next-on-last")));
  EXPECT_TRUE(SameScreen(s.Get("p3"), s.Get("end-on-last")));
  EXPECT_TRUE(SameScreen(p1, s.Get("home")));
  EXPECT_TRUE(SameScreen(p1, s.Get("left-on-first")));
}

// Keys typed while a page is drawn are dropped: three Rights at once turn one page.
TEST(Reader, KeysTypedDuringAPageDrawingAreDropped) {
  Scenario s("reader-typeahead");
  s << kToMenu << Key("Enter") << Key("Right");
  s.TakeShot("p2");
  s << Key("Left") << "key Right\nkey Right\nkey Right\nframes 3\n";
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_TRUE(SameScreen(s.Get("p2"), s.Get("after")));
}

// Article 28 has 60 lines: four pages, the last with nothing but the title and counter.
TEST(Reader, LastPageOfAnArticleOfSixtyLines) {
  Scenario s("reader-28");
  s << kToMenu << Key("Down") << Key("Enter") << Key("End");
  s.TakeShot("last");
  s << Key("Left");
  s.TakeShot("before-last");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const IndexedPng backdrop = test::ReadIndexedPng((Extracted() / "MENU.PCX.png").string());
  EXPECT_TRUE(SameBody(s.Get("last"), backdrop));
  EXPECT_FALSE(SameBody(s.Get("before-last"), backdrop));
}

// Article 33 has 19 lines: one page, both page buttons pressed.
TEST(Reader, OnePageArticleShowsBothPageButtonsPressed) {
  Scenario s("reader-33");
  s << kToMenu;
  for (int i = 0; i < 6; ++i) s << Key("Down");
  s << Key("Enter");
  s.TakeShot("page");
  s << Key("Right") << Key("End");
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons();
  EXPECT_EQ(LookOf(s.Get("page"), icons, kPrev), 1);
  EXPECT_EQ(LookOf(s.Get("page"), icons, kNext), 1);
  EXPECT_TRUE(SameScreen(s.Get("page"), s.Get("after")));
}

// Article 70, the longest (815 lines), has 41 pages; the right button alone on a page button
// jumps to the end, both buttons page by one.
TEST(Reader, LongestArticleHasFortyOnePagesAndRightClicksJump) {
  Scenario s("reader-70");
  s << kToMenu << Key("End") << Key("Right");
  for (int i = 0; i < 5; ++i) s << Key("Down");  // 65 -> 70
  s << Key("Enter");
  s.TakeShot("p1");
  s << Key("Right");
  s.TakeShot("p2");
  for (int i = 2; i < 40; ++i) s << Key("Right");
  s.TakeShot("p40");
  s << Key("Right");
  s.TakeShot("p41");
  s << Key("Home") << Key("End");
  s.TakeShot("end");
  s << Click(kPrev, "right");
  s.TakeShot("right-prev");
  s << Click(kNext, "right");
  s.TakeShot("right-next");
  s << Key("Home") << Click(kNext, "both");
  s.TakeShot("both-next");
  s << Click(kPrev);
  s.TakeShot("prev");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons();
  EXPECT_EQ(LookOf(s.Get("p40"), icons, kNext), 0);
  EXPECT_EQ(LookOf(s.Get("p41"), icons, kNext), 1);
  EXPECT_EQ(LookOf(s.Get("p41"), icons, kPrev), 0);
  EXPECT_FALSE(SameCounter(s.Get("p40"), s.Get("p41")));
  EXPECT_TRUE(SameScreen(s.Get("p41"), s.Get("end")));
  EXPECT_TRUE(SameScreen(s.Get("p1"), s.Get("right-prev")));
  EXPECT_TRUE(SameScreen(s.Get("p41"), s.Get("right-next")));
  EXPECT_TRUE(SameScreen(s.Get("p2"), s.Get("both-next")));
  EXPECT_TRUE(SameScreen(s.Get("p1"), s.Get("prev")));
}

// A right click above the button bar row leaves; a left click there does nothing; the
// export button does nothing at all in the reader.
TEST(Reader, RightClickOffTheBarLeavesAndExportIsInert) {
  Scenario s("reader-leave");
  s << kToMenu;
  s.TakeShot("menu");
  s << Key("Enter") << "move 300 300\nframes 2\n";
  s.TakeShot("page");
  s << "click 300 300 left\nframes 3\n";
  s.TakeShot("left-click");
  s << "move " + std::to_string(ButtonCentreX(kExport)) + " 450\nframes 2\n";
  s.TakeShot("on-export");
  s << "click " + std::to_string(ButtonCentreX(kExport)) + " 450\nframes 3\n";
  s.TakeShot("export-click");
  s << "click 300 300 right\nmove 620 20\nframes 3\n";
  s.TakeShot("back1");
  // Just above the bar; the pointer cannot go below it (y at most 464).
  s << Key("Enter") << "click 300 420 right\nmove 620 20\nframes 3\n";
  s.TakeShot("back2");
  s << Key("Enter") << "click 300 90 right\nmove 620 20\nframes 3\n";
  s.TakeShot("back3");
  s << Key("Enter") << Click(kBack);
  s.TakeShot("back4");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_TRUE(Bars(s.Get("page"), {300, 300}).empty());
  EXPECT_TRUE(SameScreen(s.Get("page"), s.Get("left-click")));
  EXPECT_TRUE(SameScreen(s.Get("on-export"), s.Get("export-click")));
  for (const char* back : {"back1", "back2", "back3", "back4"})
    EXPECT_TRUE(SameScreen(s.Get("menu"), s.Get(back))) << back;
}

// The colour button redraws the page in the next colour and keeps the page.
TEST(Reader, ColourButtonKeepsThePage) {
  Scenario s("reader-colour");
  s << kToMenu << Key("Enter");
  s.TakeShot("p1");
  s << Key("Right");
  s.TakeShot("p2");
  s << Click(kColour);
  s.TakeShot("p2-recoloured");
  s << Key("Esc");
  s.TakeShot("menu");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const IndexedPng& a = s.Get("p2");
  const IndexedPng& b = s.Get("p2-recoloured");
  // The title and the counter: the same glyphs, colour 4 become 104.
  const auto before = Mask(a, 120, 60, 405, 20, 4);
  EXPECT_EQ(before, Mask(b, 120, 60, 405, 20, 104));
  EXPECT_NE(before, Mask(s.Get("p1"), 120, 60, 405, 20, 4));  // page 2's counter, not page 1's
  EXPECT_EQ(CountColour(b, 478, 60, 44, 20, 4), 0);
  // The colour carries over to the menu.
  EXPECT_GT(CountColour(s.Get("menu"), 380, 60, 200, 20, 104), 0);
}

}  // namespace
}  // namespace mirl::scenario
