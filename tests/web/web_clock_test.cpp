// The browser host's clock: put on the machine's frame starts when the page wakes late or a
// little early, left alone when it wakes far early or for another wait, short waits not
// slept, and the phase held to one frame when the display runs slower or faster than the
// machine's 60 Hz.

#include "host/web/web_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/pc.h"

namespace mirl::host::web {
namespace {

constexpr double kPeriodMs = 1000.0 / 60.0;

TEST(WebClock, AWakeIsPutOnTheFrameStartItWaitedFor) {
  const uint64_t f1 = platform::FrameStartUs(1), f2 = platform::FrameStartUs(2);
  struct Case {
    const char* what;
    uint64_t target_us;
    double woken_at_us;
    uint64_t now_after;  // the clock just after the wake
  };
  const Case cases[] = {
      {"a late wake goes back to the frame start", f1, f1 + 3000.0, f1},
      {"a wake a little early goes on to it", f1, f1 - 2000.0, f1},
      {"a wake just under half a frame early goes on to it", f1, f1 - 8000.0, f1},
      {"a wake more than half a frame early is left alone (the next frame is nearer)", f1,
       f1 - 9000.0, f1 - 9000},
      {"a late wake for another moment is left alone", 10000, 13000.0, 13000},
      {"three and a half frames late: the last frame start passed", f1, f1 + 3.5 * 16666.67,
       platform::FrameStartUs(4)},
      {"the second frame, late by a millisecond", f2, f2 + 1000.0, f2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WebClock clock;
    EXPECT_EQ(clock.Now(0), 0u);
    clock.Arrive(c.woken_at_us, c.target_us, kPeriodMs);
    const uint64_t now = clock.Now(c.woken_at_us);
    EXPECT_LE(std::llabs(static_cast<long long>(now) - static_cast<long long>(c.now_after)), 1)
        << now;
    EXPECT_LE(std::abs(clock.phase_us()), WebClock::kMaxPhaseUs);
  }
}

TEST(WebClock, ShortWaitsMoveTheClockAndLengthenTheNextSleep) {
  WebClock clock;
  // The end of the retrace, 1.4 ms after the frame start: not slept.
  EXPECT_FALSE(clock.PlanWait(0, platform::kRetraceUs));
  EXPECT_EQ(clock.Now(0), platform::kRetraceUs);
  // Then the next frame: slept, longer by what was not slept, so that real time reaches it.
  const auto ms = clock.PlanWait(clock.Now(0), platform::FrameStartUs(1));
  ASSERT_TRUE(ms);
  EXPECT_NEAR(*ms, platform::FrameStartUs(1) / 1000.0, 0.001);
  // A wait already over sleeps nothing more.
  EXPECT_FALSE(clock.PlanWait(5000, 4000));
}

TEST(WebClock, NeverGoesBackwards) {
  WebClock clock;
  EXPECT_EQ(clock.Now(20000), 20000u);
  clock.Arrive(20000, platform::FrameStartUs(1), kPeriodMs);  // back to 16666
  EXPECT_EQ(clock.Now(20000), 20000u);
}

// The page wakes the program at the display's animation frames, or after a timer for a
// wait shorter than half a frame; the program waits for every frame start.
struct Drift {
  uint64_t frames = 0;  // the machine's frames in the run
  uint64_t caught = 0;  // frame starts the program was woken inside the retrace of
  double max_phase = 0;
  double end_gap_us = 0;  // machine time minus real time at the end
  bool backwards = false;
  bool stuck = false;  // a wait for a later frame was planned as none: real time stood still
};
Drift RunDisplay(double display_hz, double seconds) {
  const double period_us = 1e6 / display_hz;
  WebClock clock;
  Drift d;
  double real = 0;
  uint64_t last = 0, last_caught = 0;
  while (real < seconds * 1e6) {
    const uint64_t now = clock.Now(real);
    if (now < last) d.backwards = true;
    last = now;
    const uint64_t next = platform::FrameStartUs(platform::FrameOf(now) + 1);
    const auto ms = clock.PlanWait(now, next);
    if (!ms) {
      d.stuck = true;  // with no wait the loop would never reach the next frame
      break;
    }
    if (*ms * 1000 < period_us / 2) {
      real += *ms * 1000;
    } else {
      real = (std::floor(real / period_us + 1e-6) + 1) * period_us;  // the next animation frame
    }
    clock.Arrive(real, next, period_us / 1000);
    const uint64_t woken = clock.Now(real);
    const uint64_t start = platform::FrameStartUs(platform::FrameOf(woken));
    if (woken - start < platform::kRetraceUs && start != last_caught) {
      ++d.caught;
      last_caught = start;
    }
    d.max_phase = std::max(d.max_phase, std::abs(clock.phase_us()));
  }
  d.frames = platform::FrameOf(clock.Now(real));
  d.end_gap_us = static_cast<double>(clock.Now(real)) - real;
  return d;
}

TEST(WebClock, DriftIsHeldToItsBound) {
  struct Case {
    double hz;
    uint64_t min_caught, max_caught;  // of the machine's 600 (or 601) frames in ten seconds
  };
  // A display as fast as the machine or faster: the program is woken in every retrace. A
  // slower one wakes it once per animation frame: the machine drops the frames between, and
  // its clock keeps real time.
  const Case cases[] = {
      {60.0, 600, 601}, {61.0, 600, 601}, {75.0, 600, 601}, {59.0, 589, 591}, {50.0, 499, 501}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz");
    const Drift d = RunDisplay(c.hz, 10);
    EXPECT_FALSE(d.backwards);
    EXPECT_FALSE(d.stuck);
    EXPECT_LE(d.max_phase, WebClock::kMaxPhaseUs);
    EXPECT_LE(std::abs(d.end_gap_us), WebClock::kMaxPhaseUs);
    EXPECT_GE(d.frames, 599u);
    EXPECT_LE(d.frames, 601u);
    EXPECT_GE(d.caught, c.min_caught);
    EXPECT_LE(d.caught, c.max_caught);
  }
}

}  // namespace
}  // namespace mirl::host::web
