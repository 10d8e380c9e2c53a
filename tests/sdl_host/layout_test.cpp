// The window host's geometry and key table, without a window.

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_layout.h"

namespace mirl::host {
namespace {

TEST(SdlLayout, LargestIntegerScaleThatFitsCentred) {
  const auto r = LayoutPicture(1920, 1080, 640, 480, 0);
  EXPECT_EQ(r.scale, 2);   // 3 x 480 = 1440 does not fit 1080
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
  const auto r = LayoutPicture(1920, 1080, 640, 480, 0);   // scale 2 at (320, 60)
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

TEST(SdlKeys, SpecialKeysGivePcScanCodes) {
  struct Case {
    SDL_Keycode key;
    uint8_t scan, character;
  };
  for (const Case c : {Case{SDLK_UP, 0x48, 0}, Case{SDLK_DOWN, 0x50, 0}, Case{SDLK_LEFT, 0x4B, 0},
                       Case{SDLK_RIGHT, 0x4D, 0}, Case{SDLK_HOME, 0x47, 0}, Case{SDLK_END, 0x4F, 0},
                       Case{SDLK_PAGEUP, 0x49, 0}, Case{SDLK_PAGEDOWN, 0x51, 0},
                       Case{SDLK_RETURN, 0x1C, 0x0D}, Case{SDLK_ESCAPE, 0x01, 0x1B},
                       Case{SDLK_F1, 0x3B, 0}}) {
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
