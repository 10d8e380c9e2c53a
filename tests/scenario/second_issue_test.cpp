// The second sample issue in the reader: its table of contents' third page, the entries at
// slots of 100 and more (an article and a full-screen picture), and the pages' limits.

#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

std::string Click(int button) {
  return "click " + std::to_string(ButtonCentreX(button)) + " " + std::to_string(kButtonCentreY) +
         " left\nmove 620 20\nframes 3\n";
}
std::string Key(const std::string& name) { return "key " + name + "\nframes 3\n"; }

// Where the picture `name` stands in the article `file` of the issue folder: its line's
// place on the page (y = 100 + 15 k) and the glyphs before it (x = 10 + 8 c).
struct Placement {
  int x = -1, y = -1;
};
Placement PictureIn(const fs::path& file, const std::string& name) {
  std::istringstream lines(ReadHostFile(file));
  std::string line;
  for (int k = 0; std::getline(lines, line); ++k) {
    const size_t at = line.find("{pic " + name + "}");
    if (at == std::string::npos) continue;
    int glyphs = 0;
    for (size_t i = 0; i < at; ++i) {
      if (line[i] == '{') {
        i = line.find('}', i);
        continue;
      }
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++glyphs;
    }
    return {10 + 8 * glyphs, 100 + 15 * (k % 20)};
  }
  return {};
}

// The pixels of `picture` at (x, y) of `shot`.
bool Shows(const IndexedPng& shot, const IndexedPng& picture, int x, int y) {
  if (!picture.error.empty() || picture.width == 0) return false;
  for (int py = 0; py < picture.height; ++py)
    for (int px = 0; px < picture.width; ++px)
      if (shot.at(x + px, y + py) != picture.at(px, py)) return false;
  return true;
}

TEST(SecondIssue, TheThirdPageOfContentsOpensItsArticleAndPictureAtSlotsOf100AndMore) {
  const fs::path program = SecondSampleProgram();
  Scenario s("second-issue", program);
  s << kToMenu;
  s.TakeShot("toc1");
  s << Click(kNext);
  s.TakeShot("toc2");
  s << Click(kNext);
  s.TakeShot("toc3");
  s << Click(kNext);
  s.TakeShot("toc3-next");  // there is no fourth page
  // The pointer over the right column's rows 4, 7 and 10: slots 104, 107 and 110.
  const auto row = [](int r) { return std::to_string(TocRowTop(r) + 5); };
  s << "move 400 " + row(4) + "\nframes 3\n";
  s.TakeShot("toc3-104");
  s << "move 400 " + row(7) + "\nframes 3\n";
  s.TakeShot("toc3-107");
  s << "move 400 " + row(10) + "\nframes 3\n";
  s.TakeShot("toc3-110");
  s << "click 400 " + row(4) + " left\nmove 620 20\nframes 5\n";
  s.TakeShot("article104");
  s << Key("Right");
  s.TakeShot("article104-p2");
  s << Key("Esc") << "click 400 " + row(7) + " left\nframes 5\n";
  s.TakeShot("picture107");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const auto& icons = Icons(program);

  // Three pages, each its own counter; the last one's next button shows no page beyond it.
  const IndexedPng& toc3 = s.Get("toc3");
  EXPECT_FALSE(SameHeader(s.Get("toc1"), s.Get("toc2")));
  EXPECT_FALSE(SameHeader(s.Get("toc2"), toc3));
  EXPECT_EQ(Bars(s.Get("toc1")), std::vector<int>{27});
  EXPECT_EQ(Bars(s.Get("toc2")), std::vector<int>{4});  // slot 44
  EXPECT_EQ(Bars(toc3), std::vector<int>{5});           // slot 85
  EXPECT_EQ(LookOf(toc3, icons, kNext), 1);
  EXPECT_EQ(LookOf(toc3, icons, kPrev), 0);
  EXPECT_TRUE(SameScreen(toc3, s.Get("toc3-next")));
  for (const auto& [shot, slot] : {std::pair{"toc3-104", 24}, {"toc3-107", 27}, {"toc3-110", 30}}) {
    const int r = slot - 20;
    EXPECT_EQ(Bars(s.Get(shot), {400, TocRowTop(r) + 5}), std::vector<int>{slot}) << shot;
  }

  // Article 104: its picture where the article puts it, two pages.
  const IndexedPng& article = s.Get("article104");
  EXPECT_TRUE(Bars(article).empty());
  const Placement code = PictureIn(test::SourceDir() / "issue2" / "articles" / "104.txt", "CODE1");
  ASSERT_GE(code.x, 0);
  EXPECT_TRUE(Shows(article, test::ReadIndexedPng((Extracted(program) / "CODE1.CEL.png").string()),
                    code.x, code.y));
  EXPECT_EQ(LookOf(article, icons, kPrev), 1);
  EXPECT_EQ(LookOf(article, icons, kNext), 0);
  EXPECT_EQ(LookOf(s.Get("article104-p2"), icons, kNext), 1);
  EXPECT_FALSE(SameRect(article, s.Get("article104-p2"), 0, 96, 640, 320));

  // Slot 107: the full-screen picture, pixel for pixel.
  const IndexedPng picture =
      test::ReadIndexedPng((Extracted(program) / "MIRL0107.PCX.png").string());
  ASSERT_TRUE(picture.error.empty()) << picture.error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_TRUE(Shows(s.Get("picture107"), picture, 0, 0));
}

// The second issue's own title, backdrop and module, not the first one's.
TEST(SecondIssue, HasItsOwnTitleBackdropAndModule) {
  for (const char* item : {"TITLE.PCX", "MENU.PCX", "MIRL#CD.MOD"}) {
    EXPECT_NE(ExtractedItem(item), ExtractedItem(item, SecondSampleProgram())) << item;
  }
  const IndexedPng backdrop =
      test::ReadIndexedPng((Extracted(SecondSampleProgram()) / "MENU.PCX.png").string());
  Scenario s("second-issue-menu", SecondSampleProgram());
  s << kToMenu << Key("Right");
  s.TakeShot("menu");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  // The banner is the backdrop's (left of the pointer parked at x 620).
  EXPECT_TRUE(SameRect(s.Get("menu"), backdrop, 0, 0, 600, 56));
}

}  // namespace
}  // namespace mirl::scenario
