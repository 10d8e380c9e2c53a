// The interactive hosts' shared input policy: the click hold (with the table of click
// timings both hosts pass), the pacing of short waits, the DAC as pixels in both byte
// orders, the shown size and the pointer's scaling, typed text as keystrokes.

#include "host/input_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/click_timings.h"
#include "platform/fake_host.h"
#include "platform/pc.h"

namespace mirl::host {
namespace {

constexpr uint64_t kHostFrameUs = 16667;

// How a host hands its pointer events to ClickHold.
enum class Delivery {
  kAtFrames,   // the window host: it takes its events once a frame
  kAsTheyCome  // the browser host: its handlers run while the program sleeps
};

struct Seen {
  int clicks = 0;
  uint64_t up_at = 0;  // when the driver let go
};

// Runs one timing over two seconds in steps of 1 ms: the host's events and frames, and a
// program that reads the buttons (function 03h) at every frame from `reads_from_us` on.
Seen RunTiming(const test::ClickTiming& c, Delivery delivery) {
  test::TestPc t;
  platform::MouseDriver& mouse = t.pc.mouse;
  ClickHold hold;
  const auto bit = static_cast<uint16_t>(1u << c.button);
  const uint64_t release_us = c.press_us + c.hold_us;
  bool pressed = false, released = false, down_seen = false, was_down = false;
  Seen seen;
  uint64_t next_frame = 0;
  for (uint64_t now = 0; now <= 2000000; now += 1000) {
    const bool frame = now >= next_frame;
    if (frame) next_frame += kHostFrameUs;
    const bool deliver = delivery == Delivery::kAsTheyCome || frame;
    if (deliver && !pressed && now >= c.press_us) {
      hold.Button(mouse, c.button, true, now);
      pressed = true;
    }
    if (deliver && pressed && !released && now >= release_us) {
      hold.Button(mouse, c.button, false, now);
      released = true;
    }
    if (frame) hold.Frame(mouse, now);
    if (was_down && (hold.buttons() & bit) == 0 && seen.up_at == 0) seen.up_at = now;
    was_down = (hold.buttons() & bit) != 0;
    if (frame && now >= c.reads_from_us) {
      const bool down = (mouse.GetState().buttons & bit) != 0;
      if (down) down_seen = true;
      if (!down && down_seen) {
        ++seen.clicks;
        down_seen = false;
      }
    }
  }
  return seen;
}

TEST(ClickHold, EveryHostPassesTheTableOfClickTimings) {
  for (const Delivery delivery : {Delivery::kAtFrames, Delivery::kAsTheyCome}) {
    for (const auto& c : test::kClickTimings) {
      SCOPED_TRACE(std::string(c.what) +
                   (delivery == Delivery::kAtFrames ? " (window host)" : " (browser host)"));
      const Seen seen = RunTiming(c, delivery);
      EXPECT_EQ(seen.clicks, c.clicks_seen);
      EXPECT_GE(seen.up_at, c.up_no_sooner);
      EXPECT_LE(seen.up_at, c.up_no_later + 2 * kHostFrameUs);
    }
  }
}

TEST(ClickHold, OtherButtonsAndAReleaseWithoutAPressAreNotTheProgramsOwn) {
  test::TestPc t;
  ClickHold hold;
  hold.Button(t.pc.mouse, 2, true, 0);  // the middle button
  EXPECT_EQ(hold.buttons(), 0);
  hold.Button(t.pc.mouse, 0, false, 1000);  // pressed outside the window
  EXPECT_EQ(hold.buttons(), 0);
  EXPECT_EQ(t.pc.mouse.GetState().buttons, 0);
  // A press read down and held past the shortest press goes up at its release.
  hold.Button(t.pc.mouse, 1, true, 10000);
  EXPECT_EQ(t.pc.mouse.GetState().buttons, 2);
  hold.Button(t.pc.mouse, 1, false, 10000 + kMinPressUs);
  EXPECT_EQ(t.pc.mouse.GetState().buttons, 0);
}

TEST(ShortWaitPacer, SkipsShortWaitsWithinItsBound) {
  struct Case {
    uint64_t wait_us;
    double ahead_us;
    bool skipped;
  };
  const Case cases[] = {
      {1400, 0, true},      // the end of the retrace
      {1999, 0, true},      // just short
      {2000, 0, false},     // long enough to sleep
      {16667, 0, false},    // a frame
      {0, 0, true},         // already there
      {1400, 2600, true},   // reaches the bound of 4000 exactly
      {1400, 2601, false},  // would pass it
      {1000, -3000, true},  // a clock behind real time may catch up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wait_us) + " us with the clock " + std::to_string(c.ahead_us) +
                 " us ahead");
    ShortWaitPacer pacer(4000);
    EXPECT_EQ(pacer.Skip(c.wait_us, c.ahead_us), c.skipped);
    EXPECT_EQ(pacer.unslept_us(), c.skipped ? c.wait_us : 0);
  }
  // What was not slept adds up until a sleep.
  ShortWaitPacer pacer(4000);
  EXPECT_TRUE(pacer.Skip(1500, pacer.unslept_us()));
  EXPECT_TRUE(pacer.Skip(1500, pacer.unslept_us()));
  EXPECT_FALSE(pacer.Skip(1500, pacer.unslept_us()));
  EXPECT_EQ(pacer.unslept_us(), 3000u);
  pacer.Slept();
  EXPECT_EQ(pacer.unslept_us(), 0u);
}

TEST(WaitIsOver, AtTheDeadlineAtAKeyForAWaitForInputAndAtClose) {
  using platform::WaitReason;
  struct Case {
    const char* what;
    WaitReason reason;
    bool was_empty, key_now, close;
    uint64_t now;
    bool over;
  };
  const Case cases[] = {
      {"before the deadline", WaitReason::kRetrace, true, false, false, 999, false},
      {"at the deadline", WaitReason::kRetrace, true, false, false, 1000, true},
      {"a key during a wait for input", WaitReason::kInput, true, true, false, 10, true},
      {"a key during a wait for the retrace", WaitReason::kRetrace, true, true, false, 10, false},
      {"a key that was there before the wait", WaitReason::kInput, false, true, false, 10, false},
      {"a close request", WaitReason::kRetrace, true, false, true, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPc t;
    if (c.key_now) t.pc.keyboard.Push(platform::KeyStrokeForCharacter('a'));
    if (c.close) t.pc.RequestClose();
    EXPECT_EQ(WaitIsOver(t.pc, c.reason, c.was_empty, c.now, 1000), c.over);
  }
}

TEST(ConvertFrame, TheDacInEitherByteOrder) {
  struct Case {
    PixelOrder order;
    bool blank;
    uint32_t pixel;  // index 1, whose DAC entry is (0x12, 0x34, 0x56)
  };
  const Case cases[] = {
      {PixelOrder::kArgbWord, false, 0xFF123456u},
      {PixelOrder::kRgbaBytes, false, 0xFF563412u},  // bytes 12 34 56 FF in memory
      {PixelOrder::kArgbWord, true, 0xFF000000u},
      {PixelOrder::kRgbaBytes, true, 0xFF000000u},
  };
  auto frame = std::make_unique<platform::Frame>();
  frame->width = 4;
  frame->height = 2;
  frame->palette[3] = 0x12;
  frame->palette[4] = 0x34;
  frame->palette[5] = 0x56;
  frame->palette[3 * 255] = 0xFF;  // index 255: full red
  frame->pixels = {};
  frame->pixels[5] = 1;
  frame->pixels[7] = 255;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.order == PixelOrder::kArgbWord ? "ARGB word" : "RGBA bytes") +
                 (c.blank ? ", blanked" : ""));
    frame->blank = c.blank;
    std::vector<uint32_t> out(8, 0x12345678u);
    ConvertFrame(*frame, c.order, out.data());
    EXPECT_EQ(out[5], c.pixel);
    EXPECT_EQ(out[0], 0xFF000000u);  // index 0 is black
    const uint32_t red = c.blank                            ? 0xFF000000u
                         : c.order == PixelOrder::kArgbWord ? 0xFFFF0000u
                                                            : 0xFF0000FFu;
    EXPECT_EQ(out[7], red);
  }
}

TEST(ShownToDriver, TheShownPictureInTheDriversCoordinates) {
  struct Case {
    const char* what;
    double x, y, shown_w, shown_h;
    int frame_w, frame_h;
    int driver_x, driver_y;
  };
  const Case cases[] = {
      {"640x480 at its size", 300, 200, 640, 480, 640, 480, 600, 400},
      {"640x480 at twice its size", 601, 401, 1280, 960, 640, 480, 600, 400},
      {"320x200 counts in the 640x480 it is shown at", 639, 479, 640, 480, 320, 200, 1278, 958},
      {"320x200 shown at 1280x960", 2, 2, 1280, 960, 320, 200, 2, 2},
      {"640x400 text screen", 639.9, 399.9, 640, 400, 640, 400, 1278, 798},
      {"CSS pixels of a smaller canvas", 160, 120, 320, 240, 640, 480, 640, 480},
      {"left of and above the picture", -1, -0.5, 640, 480, 640, 480, -2, -2},
      {"right of the picture", 640, 0, 640, 480, 640, 480, 1280, 0},
      {"no picture yet", 5, 5, 0, 0, 640, 480, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Point p = ShownToDriver(c.x, c.y, c.shown_w, c.shown_h, c.frame_w, c.frame_h);
    EXPECT_EQ(p.x, c.driver_x);
    EXPECT_EQ(p.y, c.driver_y);
  }
  int w = 0, h = 0;
  DisplaySize(320, 200, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  DisplaySize(640, 400, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
}

TEST(TextToKeyStrokes, TypedTextAsThePcsKeystrokes) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<platform::KeyStroke> keys;
  };
  const auto ch = [](char c) { return platform::KeyStrokeForCharacter(static_cast<uint8_t>(c)); };
  const Case cases[] = {
      {"letters and digits", "a1", {ch('a'), ch('1')}},
      {"a blank and '@'", " @", {ch(' '), ch('@')}},
      {"Hungarian letters as their code page 852 bytes",
       "\xC5\x91\xC5\xB1\xC3\xA1",
       {{0, 0x8B}, {0, 0xFB}, {0, 0xA0}}},  // o and u with double acute, a with acute
      {"a capital with double acute", "\xC5\x90", {{0, 0x8A}}},
      {"controls give nothing", "\t\x7F", {}},
      {"a letter the code page lacks gives nothing", "\xC3\xB1x", {ch('x')}},  // n with tilde
      {"a broken sequence gives nothing, what follows does", "\xC3z", {ch('z')}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto keys = TextToKeyStrokes(c.text);
    ASSERT_EQ(keys.size(), c.keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].scan, c.keys[i].scan) << i;
      EXPECT_EQ(keys[i].character, c.keys[i].character) << i;
    }
  }
}

}  // namespace
}  // namespace mirl::host
