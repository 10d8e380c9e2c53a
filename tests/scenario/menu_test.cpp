// The menu screen of the sample issue worked with the mouse: the first page, the hover and
// the click, the page and colour buttons, and the export mode.

#include <gtest/gtest.h>

#include <algorithm>

#include "display/pointer.h"
#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

// The y of a point inside table row r.
int RowY(int r) { return TocRowTop(r) + 5; }

std::string Click(int x, int y, const char* button = "left") {
  return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\n";
}
std::string Move(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nframes 2\n";
}
const std::string kPark = Move(620, 20);

// The table of contents below its header: where the page and the bar are drawn.
bool SameTable(const IndexedPng& a, const IndexedPng& b) { return SameRect(a, b, 0, 95, 640, 322); }

TEST(MenuStart, FirstPageOfTwoWithTheBarOnSlot27) {
  Scenario s("menu-start");
  s << kToMenu;
  s.TakeShot("menu");
  s << "key End\nframes 3\n";
  s.TakeShot("page2");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const IndexedPng& menu = s.Get("menu");
  ASSERT_EQ(menu.width, 640);
  ASSERT_EQ(menu.height, 480);
  EXPECT_EQ(Bars(menu), std::vector<int>{27});
  // The bar: black text with a shadow of colour 76 on colour 74.
  EXPECT_GT(CountColour(menu, 325, 212, kBarWidth, kBarHeight, 0), 0);
  EXPECT_GT(CountColour(menu, 325, 212, kBarWidth, kBarHeight, kBarShadowColour), 0);
  const auto& icons = Icons();
  EXPECT_EQ(LookOf(menu, icons, kPrev), 1);  // no page before the first
  EXPECT_EQ(LookOf(menu, icons, kNext), 0);
  for (int b = kBack; b <= kColour; ++b) EXPECT_EQ(LookOf(menu, icons, b), 0) << "button " << b;
  // The page counter (glyphs in TextColour 4) tells the pages apart.
  EXPECT_GT(CountColour(menu, 380, 60, 200, 20, 4), 0);
  EXPECT_FALSE(SameHeader(menu, s.Get("page2")));
}

// Between x = 311 and 330 the hover takes the right column and a click the left one.
TEST(MenuMouse, HoverAndClickColumnsSplitAtDifferentX) {
  Scenario s("menu-columns");
  s << kToMenu;
  s << Move(320, RowY(9));  // hover: slot 29
  s.TakeShot("hover29");
  s << Click(320, RowY(9)) << "frames 2\n";  // click: slot 9, an empty line of the logo
  s.TakeShot("click9");
  s << "key End\nframes 3\n" << kPark;
  s << Move(320, RowY(5));  // page 2: hover slot 65
  s.TakeShot("hover65");
  s << Click(320, RowY(5)) << "frames 3\n";  // click: slot 45 opens
  s.TakeShot("reader45");
  s << "key Esc\nframes 3\n";
  s.TakeShot("back");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("hover29"), {320, RowY(9)}), std::vector<int>{29});
  EXPECT_TRUE(SameScreen(s.Get("hover29"), s.Get("click9")));
  EXPECT_EQ(Bars(s.Get("hover65"), {320, RowY(5)}), std::vector<int>{25});
  EXPECT_TRUE(Bars(s.Get("reader45")).empty());
  EXPECT_FALSE(SameTable(s.Get("reader45"), s.Get("hover65")));
  EXPECT_EQ(Bars(s.Get("back")), std::vector<int>{5});  // the left line, slot 45, was read
  EXPECT_TRUE(SameHeader(s.Get("back"), s.Get("hover65")));
}

// The hover needs movement over rows 0 to 18; it never moves the bar to a line that is not
// an entry.
TEST(MenuMouse, HoverFollowsOnlyMovesOverEntryLines) {
  Scenario s("menu-hover");
  s << kToMenu;
  s << Move(400, RowY(10));  // slot 30
  s.TakeShot("on30");
  s << Move(400, RowY(15));  // slot 35: a rule
  s.TakeShot("on35");
  s << Move(400, RowY(19));  // row 19 (y > 399) is out of the hover's reach
  s.TakeShot("row19");
  s << Move(400, 60);  // above the table
  s.TakeShot("above");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("on30"), {400, RowY(10)}), std::vector<int>{30});
  EXPECT_EQ(Bars(s.Get("on35"), {400, RowY(15)}), std::vector<int>{30});
  EXPECT_EQ(Bars(s.Get("row19"), {400, RowY(19)}), std::vector<int>{30});
  EXPECT_EQ(Bars(s.Get("above"), {400, 60}), std::vector<int>{30});
}

// Clicks on headings, rules, empty lines, the gap above the buttons and between buttons do
// nothing: the screen stays as the pointer's move left it.
TEST(MenuMouse, ClicksOnLinesThatAreNotEntriesChangeNothing) {
  struct Place {
    const char* what;
    int x, y;
  };
  const Place places[] = {
      {"heading", 400, RowY(6)},     {"rule", 400, RowY(5)},         {"empty", 400, RowY(14)},
      {"below last", 400, RowY(19)}, {"left heading", 100, RowY(0)}, {"logo", 100, RowY(5)},
      {"above bar", 300, 420},       {"between buttons", 95, 450},   {"header", 300, 70},
  };
  Scenario s("menu-dead-clicks");
  s << kToMenu;
  int n = 0;
  for (const auto& p : places) {
    s << Move(p.x, p.y);
    s.TakeShot("before" + std::to_string(n));
    s << Click(p.x, p.y) << "frames 2\n";
    s.TakeShot("after" + std::to_string(n));
    ++n;
  }
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(SameScreen(s.Get("before" + std::to_string(i)), s.Get("after" + std::to_string(i))))
        << places[i].what;
    EXPECT_EQ(Bars(s.Get("after" + std::to_string(i)), {places[i].x, places[i].y}),
              std::vector<int>{27})
        << places[i].what;
  }
}

// A click opens the article at once; leaving the reader brings the same page back with the
// bar on the line read, exactly as the screen was before the click.
TEST(MenuMouse, ClickOpensAndTheReaderReturnsToTheSamePageAndLine) {
  Scenario s("menu-open");
  s << kToMenu << "key End\nframes 3\n";
  s << Move(400, RowY(6));  // slot 66
  s.TakeShot("before");
  s << Click(400, RowY(6)) << "frames 3\n";
  s.TakeShot("reader");
  s << "key Esc\nframes 3\n";
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("before"), {400, RowY(6)}), std::vector<int>{26});
  EXPECT_TRUE(Bars(s.Get("reader")).empty());
  EXPECT_FALSE(SameTable(s.Get("reader"), s.Get("before")));
  EXPECT_TRUE(SameScreen(s.Get("before"), s.Get("after")));
}

// The right button alone on the next-page button jumps to the last page; on the last page
// the button shows its pressed look and nothing else happens.
TEST(MenuButtons, PageButtonsWithTheRightButtonJumpToTheEnds) {
  Scenario s("menu-page-buttons");
  s << kToMenu;
  s << Click(ButtonCentreX(kNext), kButtonCentreY, "right") << kPark;
  s.TakeShot("right-next");
  s << Click(ButtonCentreX(kNext), kButtonCentreY) << kPark;
  s.TakeShot("next-on-last");
  s << "key Home\nframes 3\nkey End\nframes 3\n";
  s.TakeShot("end");
  s << Click(ButtonCentreX(kPrev), kButtonCentreY, "right") << kPark;
  s.TakeShot("right-prev");
  s << Click(ButtonCentreX(kNext), kButtonCentreY, "both") << kPark;
  s.TakeShot("both-next");
  s << Click(ButtonCentreX(kPrev), kButtonCentreY) << kPark;
  s.TakeShot("prev");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons();
  EXPECT_TRUE(SameScreen(s.Get("right-next"), s.Get("end")));
  EXPECT_EQ(Bars(s.Get("right-next")), std::vector<int>{4});  // slot 44
  EXPECT_EQ(LookOf(s.Get("right-next"), icons, kNext), 1);
  EXPECT_EQ(LookOf(s.Get("right-next"), icons, kPrev), 0);
  EXPECT_TRUE(SameScreen(s.Get("next-on-last"), s.Get("end")));
  EXPECT_EQ(Bars(s.Get("right-prev")), std::vector<int>{27});
  EXPECT_EQ(LookOf(s.Get("right-prev"), icons, kPrev), 1);
  EXPECT_TRUE(SameScreen(s.Get("both-next"), s.Get("end")));
  EXPECT_EQ(Bars(s.Get("prev")), std::vector<int>{27});
  EXPECT_FALSE(SameHeader(s.Get("prev"), s.Get("end")));
}

// The colour button runs the text colour through 4, 104, 138, 75 and back to 4; the bar stays
// black on 74.
TEST(MenuButtons, ColourButtonFourTimesComesBackToColour4) {
  Scenario s("menu-colour");
  s << kToMenu;
  s.TakeShot("c0");
  for (int i = 1; i <= 4; ++i) {
    s << Click(ButtonCentreX(kColour), kButtonCentreY) << kPark;
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    s.TakeShot("c" + std::to_string(i));
#pragma GCC diagnostic pop
  }
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const int colours[] = {4, 104, 138, 75, 4};
  for (int i = 0; i <= 4; ++i) {
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const IndexedPng& shot = s.Get("c" + std::to_string(i));
#pragma GCC diagnostic pop
    SCOPED_TRACE("press " + std::to_string(i));
    EXPECT_EQ(Bars(shot), std::vector<int>{27});
    EXPECT_GT(CountColour(shot, 325, 212, kBarWidth, kBarHeight, 0), 0);
    // The page counter of the header is in the text colour.
    EXPECT_GT(CountColour(shot, 380, 60, 200, 20, static_cast<uint8_t>(colours[i])), 0);
    if (i > 0 && i < 4) {
      EXPECT_FALSE(SameTable(shot, s.Get("c0")));
    }
  }
  EXPECT_TRUE(SameScreen(s.Get("c0"), s.Get("c4")));
}

// The export pointer's opaque pixels at (x, y).
bool ExportPointerAt(const IndexedPng& s, int x0, int y0) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t v = ExportPointer[static_cast<size_t>(16 * y + x)];
      if (v != 0 && s.at(x0 + x, y0 + y) != v) return false;
    }
  return true;
}

TEST(ExportMode, ClickWritesTheArticleAndLeavesTheScreenAsItWas) {
  Scenario s("export-click");
  s << kToMenu;
  s << Click(ButtonCentreX(kExport), kButtonCentreY) << Move(500, 50);
  s.TakeShot("pointer");
  s << Move(400, RowY(8));  // the hover still works: slot 28
  s.TakeShot("before");
  s << Click(400, RowY(8)) << "frames 2\n";
  s.TakeShot("after");
  // Back, music and colour are not looked at in the export mode.
  for (int b : {kBack, kMusic, kColour}) {
    s << Move(ButtonCentreX(b), kButtonCentreY);
    s.TakeShot("on" + std::to_string(b));
    s << Click(ButtonCentreX(b), kButtonCentreY) << "frames 2\n";
    s.TakeShot("clicked" + std::to_string(b));
  }
  s << Click(ButtonCentreX(kExport), kButtonCentreY) << Move(500, 50);
  s.TakeShot("left");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_TRUE(ExportPointerAt(s.Get("pointer"), 500, 50));
  EXPECT_FALSE(ExportPointerAt(s.Get("left"), 500, 50));
  EXPECT_EQ(Bars(s.Get("pointer")), std::vector<int>{27});
  EXPECT_EQ(Bars(s.Get("before"), {400, RowY(8)}), std::vector<int>{28});
  EXPECT_TRUE(SameScreen(s.Get("before"), s.Get("after")));
  const std::string written = ReadHostFile(s.DriveC() / "MIRL#CD" / "CIKK.028");
  const std::string article = ExtractedItem("CIKK.028");
  ASSERT_FALSE(article.empty());
  EXPECT_TRUE(written == article) << "CIKK.028 has " << written.size() << " bytes, the article "
                                  << article.size();
  for (int b : {kBack, kMusic, kColour})
    EXPECT_TRUE(SameScreen(s.Get("on" + std::to_string(b)), s.Get("clicked" + std::to_string(b))))
        << "button " << b;
  // Leaving the mode puts the bar on the page's first entry.
  EXPECT_EQ(Bars(s.Get("left")), std::vector<int>{27});
}

TEST(ExportMode, EnterStillOpensTheEntry) {
  Scenario s("export-enter");
  s << kToMenu;
  s << Click(ButtonCentreX(kExport), kButtonCentreY) << kPark;
  s << "key Down\nframes 3\n";
  s.TakeShot("before");
  s << "key Enter\nframes 3\n";
  s.TakeShot("reader");
  s << "key Esc\nframes 3\n";
  s.TakeShot("back");
  // Still the export mode after the reader: a click saves.
  s << Click(400, RowY(11)) << "frames 2\n";
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("before")), std::vector<int>{28});
  EXPECT_TRUE(Bars(s.Get("reader")).empty());
  EXPECT_FALSE(SameTable(s.Get("reader"), s.Get("before")));
  EXPECT_TRUE(SameScreen(s.Get("before"), s.Get("back")));
  EXPECT_FALSE(fs::exists(s.DriveC() / "MIRL#CD" / "CIKK.028"));  // Enter opened, did not save
  EXPECT_EQ(ReadHostFile(s.DriveC() / "MIRL#CD" / "CIKK.031"), ExtractedItem("CIKK.031"));
}

TEST(ExportMode, EscQuitsTheProgram) {
  Scenario s("export-esc");
  s << kToMenu;
  s << Click(ButtonCentreX(kExport), kButtonCentreY) << kPark;
  s << "key Esc\nframes 3\n";
  s.TakeShot("after");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_FALSE(s.HasShot("after")) << "the program went on after Esc";
}

}  // namespace
}  // namespace mirl::scenario
