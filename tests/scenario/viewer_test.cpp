// The full-screen picture viewer, on a small issue with a 640x480 picture entry at slot 7
// and a 320x200 one at slot 8 (its articles at slots 5 and 25).

#include <gtest/gtest.h>

#include "scenario/scenario.h"
#include "scenario/viewer_issue.h"

namespace mirl::scenario {
namespace {

fs::path ViewerProgram() { return test::BinaryDir() / "tests" / "scenario" / "VIEW#CD.EXE"; }

std::string Key(const std::string& name) { return "key " + name + "\nframes 3\n"; }

bool ShowsPicture(const IndexedPng& s, int width, int height,
                  uint8_t (*pixel)(uint32_t, uint32_t)) {
  if (s.width != width || s.height != height) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (s.at(x, y) != pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y))) return false;
  return true;
}

// The menu starts on slot 5; Down selects the picture at 7, Down again the one at 8.
TEST(PictureViewer, AnArrowClosesThePictureAndDoesNotReachTheMenu) {
  Scenario s("viewer-arrow", ViewerProgram());
  s << kToMenu << Key("Down") << "move 400 300\nframes 2\n";
  s.TakeShot("menu");
  s << Key("Enter");
  s.TakeShot("picture");
  s << "move 100 50\nframes 2\n";  // moved while the picture shows
  s.TakeShot("picture-moved");
  s << Key("Down");
  s.TakeShot("back");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("menu"), {400, 300}), std::vector<int>{kFullPictureSlot});
  EXPECT_TRUE(ShowsPicture(s.Get("picture"), 640, 480, FullPicturePixel));
  // No pointer is drawn over the picture.
  EXPECT_TRUE(ShowsPicture(s.Get("picture-moved"), 640, 480, FullPicturePixel));
  // Back: the selection did not move (the scan code was consumed) and the pointer stands
  // where it was before the picture opened.
  EXPECT_TRUE(SameScreen(s.Get("menu"), s.Get("back")));
}

TEST(PictureViewer, AClickOpensAndAnotherClosesIt) {
  Scenario s("viewer-click", ViewerProgram());
  s << kToMenu << "move 100 217\nframes 2\n";  // row 7 of the left column
  s.TakeShot("menu");
  s << "click 100 217\nframes 3\n";
  s.TakeShot("picture");
  s << "click 500 400\nframes 3\n";
  s.TakeShot("back");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("menu"), {100, 217}), std::vector<int>{kFullPictureSlot});
  EXPECT_TRUE(ShowsPicture(s.Get("picture"), 640, 480, FullPicturePixel));
  EXPECT_TRUE(SameScreen(s.Get("menu"), s.Get("back")));
}

// A 320x200 picture is shown in mode 13h; afterwards the menu is back at 640x480 and the
// mouse reaches the whole screen again (the colour button at the bottom right works).
TEST(PictureViewer, ALowResolutionPictureBringsTheMenuModeAndMouseRangesBack) {
  Scenario s("viewer-low", ViewerProgram());
  s << kToMenu << Key("Down") << Key("Down");
  s.TakeShot("menu");
  s << Key("Enter");
  s.TakeShot("picture");
  s << Key("Space");
  s.TakeShot("back");
  s << "click " + std::to_string(ButtonCentreX(kColour)) + " 460\nmove 620 20\nframes 3\n";
  s.TakeShot("recoloured");
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  EXPECT_EQ(Bars(s.Get("menu")), std::vector<int>{kLowPictureSlot});
  EXPECT_TRUE(ShowsPicture(s.Get("picture"), 320, 200, LowPicturePixel));
  EXPECT_TRUE(SameScreen(s.Get("menu"), s.Get("back")));
  EXPECT_FALSE(SameRect(s.Get("back"), s.Get("recoloured"), 0, 60, 640, 20));
  EXPECT_EQ(Bars(s.Get("recoloured")), std::vector<int>{kLowPictureSlot});
}

// Without a mouse the viewer waits for a key alone; an arrow still closes it with one press.
TEST(PictureViewer, WithoutAMouseAKeyClosesIt) {
  Scenario s("viewer-no-mouse", ViewerProgram());
  s << kToMenu << Key("Down");
  s.TakeShot("menu");
  s << Key("Enter");
  s.TakeShot("picture");
  s << Key("Left");
  s.TakeShot("back");
  ASSERT_EQ(s.Run({"--no-mouse"}), 0) << s.Errors();
  EXPECT_TRUE(ShowsPicture(s.Get("picture"), 640, 480, FullPicturePixel));
  EXPECT_EQ(Bars(s.Get("back")), std::vector<int>{kFullPictureSlot});
  EXPECT_TRUE(SameScreen(s.Get("menu"), s.Get("back")));
}

// In export mode a click on a picture entry saves it as MIRL00nn.PCX, the PCX item itself.
TEST(PictureViewer, ExportModeSavesThePicture) {
  Scenario s("viewer-export", ViewerProgram());
  s << kToMenu << "click " + std::to_string(ButtonCentreX(kExport)) + " 450\nframes 2\n";
  s << "move 100 233\nframes 2\nclick 100 233\nframes 3\n";  // row 8: hover and click
  ASSERT_EQ(s.Run(), 0) << s.Errors();
  const std::string saved = ReadHostFile(s.DriveC() / "MIRL#CD" / "MIRL0008.PCX");
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(saved == ExtractedItem("MIRL0008.PCX", ViewerProgram()));
}

}  // namespace
}  // namespace mirl::scenario
