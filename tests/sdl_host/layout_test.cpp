// The window host's geometry and key table, without a window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_layout.h"

namespace mirl::host {
namespace {

TEST(SdlLayout, LargestIntegerScaleThatFitsCentred) {
  const auto r = LayoutPicture(1920, 1080, 640, 480, 0);
  EXPECT_EQ(r.scale, 2);  // 3 x 480 = 1440 does not fit 1080
  EXPECT_EQ(r.w, 1280);
  EXPECT_EQ(r.h, 960);
  EXPECT_EQ(r.x, 320);
  EXPECT_EQ(r.y, 60);
}

TEST(SdlLayout, TooSmallADrawableStillShowsAtOne) {
  const auto r = LayoutPicture(500, 300, 640, 480, 0);
  EXPECT_EQ(r.scale, 1);
  EXPECT_EQ(r.w, 640);
  EXPECT_EQ(r.x, -70);
}

TEST(SdlLayout, ForcedScaleWins) {
  const auto r = LayoutPicture(3000, 3000, 640, 480, 3);
  EXPECT_EQ(r.scale, 3);
  EXPECT_EQ(r.w, 1920);
  EXPECT_EQ(r.h, 1440);
  EXPECT_EQ(r.x, 540);
  EXPECT_EQ(r.y, 780);
}

TEST(SdlLayout, LowResolutionModeIsShownAtFourToThree) {
  const auto r = LayoutPicture(1280, 960, 320, 200, 0);
  EXPECT_EQ(r.display_w, 640);
  EXPECT_EQ(r.display_h, 480);
  EXPECT_EQ(r.w, 1280);
  EXPECT_EQ(r.h, 960);
}

TEST(SdlLayout, TextModeKeepsItsOwnSize) {
  const auto r = LayoutPicture(1280, 960, 640, 400, 0);
  EXPECT_EQ(r.scale, 2);
  EXPECT_EQ(r.h, 800);
  EXPECT_EQ(r.y, 80);
}

TEST(SdlLayout, HiDpiPointsBecomePixels) {
  // A 1280x960-point window on a display of two pixels per point.
  const Point p = PointToPixel({100, 50}, 1280, 960, 2560, 1920);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 100);
  const Point back = PixelToPoint(p, 1280, 960, 2560, 1920);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 50);
}

TEST(SdlLayout, MouseMapsThroughLetterboxAndScale) {
  const auto r = LayoutPicture(1920, 1080, 640, 480, 0);  // scale 2 at (320, 60)
  // Screen pixel (300, 200) covers drawable pixels 920..921, 460..461.
  for (const Point px : {Point{920, 460}, Point{921, 461}}) {
    const Point d = PixelToDriver(r, px);
    EXPECT_EQ(d.x, 600);
    EXPECT_EQ(d.y, 400);
  }
  // Left of and above the picture the driver gets negatives, which it clamps to 0.
  const Point outside = PixelToDriver(r, {319, 59});
  EXPECT_LT(outside.x, 0);
  EXPECT_LT(outside.y, 0);
  EXPECT_TRUE(OnPicture(r, {320, 60}));
  EXPECT_FALSE(OnPicture(r, {319, 60}));
  EXPECT_FALSE(OnPicture(r, {320 + 1280, 100}));
  // And back: the driver's position names the middle of its screen pixel.
  const Point px = DriverToPixel(r, 600, 400);
  EXPECT_EQ(px.x, 921);
  EXPECT_EQ(px.y, 461);
  const Point again = PixelToDriver(r, px);
  EXPECT_EQ(again.x, 600);
  EXPECT_EQ(again.y, 400);
}

// Fit: every mode into windows of odd sizes, both taller and wider than 4:3.
TEST(SdlLayout, FitKeepsFourToThreeCentredWithEvenRows) {
  struct Frame {
    int w, h;
  };
  struct Window {
    int w, h;
  };
  for (const Frame f : {Frame{640, 480}, Frame{320, 200}, Frame{640, 400}}) {
    for (const Window win :
         {Window{1001, 777}, Window{1913, 1077}, Window{333, 999}, Window{641, 481},
          Window{2561, 1439}, Window{799, 601}, Window{321, 241}, Window{3839, 2161}}) {
      SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h) + " into " +
                   std::to_string(win.w) + "x" + std::to_string(win.h));
      const auto r = LayoutFit(win.w, win.h, f.w, f.h);
      EXPECT_EQ(r.scale, 0);
      // As large as fits: one side fills the window.
      EXPECT_LE(r.w, win.w);
      EXPECT_LE(r.h, win.h);
      EXPECT_TRUE(r.w == win.w || r.h == win.h);
      // 4:3 within one pixel.
      EXPECT_LE(std::abs(r.w * 3 - r.h * 4), 4) << r.w << "x" << r.h;
      // Centred: the bars on either side differ by at most one pixel.
      EXPECT_LE(std::abs(r.x - (win.w - r.x - r.w)), 1);
      EXPECT_LE(std::abs(r.y - (win.h - r.y - r.h)), 1);
      // The whole-factor step: the smallest factors that reach the rectangle, so that each
      // source row becomes exactly prescale_y rows and the linear step only shrinks.
      EXPECT_GE(f.w * r.prescale_x, r.w);
      EXPECT_GE(f.h * r.prescale_y, r.h);
      EXPECT_LT(f.w * (r.prescale_x - 1), r.w);
      EXPECT_LT(f.h * (r.prescale_y - 1), r.h);
      // Every source row covers the same height within one pixel, and the rows tile the
      // rectangle without gap.
      int lowest = 1 << 30, highest = 0, next = r.y;
      for (int row = 0; row < f.h; ++row) {
        const Span span = SourceRowSpan(r, row);
        EXPECT_EQ(span.first, next);
        next = span.end;
        lowest = std::min(lowest, span.end - span.first);
        highest = std::max(highest, span.end - span.first);
      }
      EXPECT_EQ(next, r.y + r.h);
      EXPECT_LE(highest - lowest, 1);
    }
  }
}

TEST(SdlLayout, FitAtAWholeMultipleIsTheIntegerPicture) {
  const auto fit = LayoutFit(1280, 960, 640, 480);
  const auto whole = LayoutPicture(1280, 960, 640, 480, 0);
  EXPECT_EQ(fit.w, whole.w);
  EXPECT_EQ(fit.h, whole.h);
  EXPECT_EQ(fit.prescale_x, 2);
  EXPECT_EQ(fit.prescale_y, 2);
  // The low-resolution mode: 320x200 shown at 4:3 needs 3 rows per source row for 480.
  const auto low = LayoutFit(640, 480, 320, 200);
  EXPECT_EQ(low.prescale_x, 2);
  EXPECT_EQ(low.prescale_y, 3);
}

TEST(SdlLayout, MouseMapsThroughAFittedPicture) {
  // 1500x1100: the picture 1467x1100 at x 16, a screen pixel about 2.3 window pixels wide.
  const auto r = LayoutFit(1500, 1100, 640, 480);
  EXPECT_EQ(r.x, 16);
  EXPECT_EQ(r.w, 1467);
  for (const auto& [sx, sy] : {std::pair{0, 0}, {137, 448}, {639, 479}, {320, 240}}) {
    const Point px = DriverToPixel(r, 2 * sx, 2 * sy);
    EXPECT_TRUE(OnPicture(r, px));
    const Point d = PixelToDriver(r, px);
    EXPECT_EQ(d.x, 2 * sx);
    EXPECT_EQ(d.y, 2 * sy);
  }
  // The text screen's 400 rows over the whole height.
  const auto text = LayoutFit(1500, 1100, 640, 400);
  EXPECT_EQ(PixelToDriver(text, {text.x, text.y + text.h - 1}).y, 2 * 399);
}

TEST(SdlLayout, AskedScaleFitsTheScreenOrNot) {
  EXPECT_TRUE(ScaleFitsScreen(2, 1584, 1152, 640, 480));
  EXPECT_FALSE(ScaleFitsScreen(3, 1584, 1152, 640, 480));
  EXPECT_FALSE(ScaleFitsScreen(2, 1279, 1152, 640, 480));
}

TEST(SdlKeys, SpecialKeysGivePcScanCodes) {
  struct Case {
    SDL_Keycode key;
    uint8_t scan, character;
  };
  for (const Case c :
       {Case{SDLK_UP, 0x48, 0}, Case{SDLK_DOWN, 0x50, 0}, Case{SDLK_LEFT, 0x4B, 0},
        Case{SDLK_RIGHT, 0x4D, 0}, Case{SDLK_HOME, 0x47, 0}, Case{SDLK_END, 0x4F, 0},
        Case{SDLK_PAGEUP, 0x49, 0}, Case{SDLK_PAGEDOWN, 0x51, 0}, Case{SDLK_RETURN, 0x1C, 0x0D},
        Case{SDLK_ESCAPE, 0x01, 0x1B}, Case{SDLK_F1, 0x3B, 0}}) {
    uint8_t scan = 0xEE, character = 0xEE;
    ASSERT_TRUE(SpecialKeyStroke(c.key, scan, character)) << c.key;
    EXPECT_EQ(scan, c.scan) << c.key;
    EXPECT_EQ(character, c.character) << c.key;
  }
}

TEST(SdlKeys, TextKeysAndHotKeysAreNotSpecial) {
  uint8_t scan = 0, character = 0;
  // Letters and digits arrive as text (whatever the host's layout); F11 and F12 are the
  // host's own keys.
  for (const SDL_Keycode k : {SDLK_i, SDLK_n, SDLK_a, SDLK_0, SDLK_SPACE, SDLK_F11, SDLK_F12}) {
    EXPECT_FALSE(SpecialKeyStroke(k, scan, character)) << k;
  }
}

}  // namespace
}  // namespace mirl::host
