#pragma once
// The browser host's clock, free of the page so that the native tests check it: the
// machine's time is real time plus a phase, and the host tells it the real time and the
// display's frame period at each call.
//
// The page wakes the program at the display's animation frames, which do not fall on the
// machine's frame starts: woken a little after a frame start, the program would find the
// retrace bit already clear and miss that retrace (and the next, and the next: the phases
// drift slowly). So a wake for a frame start moves the phase to put the machine exactly
// there: back when the animation frame came late, forward when it came early and the next
// one would be later still. The phase stays within one frame, so the clock keeps real time
// on average. Short waits are paced as in every host (ShortWaitPacer): not slept, the
// phase moves on instead.

#include <cstdint>
#include <optional>

#include "host/input_policy.h"

namespace mirl::host::web {

class WebClock {
 public:
  // The machine's frame, and how far its clock may run ahead of or behind real time.
  static constexpr double kFrameUs = 1000000.0 / 60.0;
  static constexpr double kMaxPhaseUs = kFrameUs;

  // The machine's time at `real_us` (real time since the start); never goes backwards.
  uint64_t Now(double real_us);

  // A wait from machine time `now_us` (as Now gave it) to `target_us`: the real time to
  // sleep, in milliseconds, or nothing when the wait is short and the clock moves on to
  // the target instead.
  std::optional<double> PlanWait(uint64_t now_us, uint64_t target_us);

  // After a sleep for machine time `target_us`, woken at `real_us`, on a display whose
  // animation frames come every `frame_period_ms`: when the target is a frame start, puts
  // the clock on it if the page woke the program late, or early by less than half an
  // animation frame. Other waits may end late: nothing is missed then. A display a little
  // slower than 60 Hz makes the phase fall behind frame by frame: at the bound the machine
  // drops a frame (its clock jumps to the next frame start); a faster one makes it run
  // ahead: at the bound the wait goes on to the target, ending just after it.
  void Arrive(double real_us, uint64_t target_us, double frame_period_ms);

  double phase_us() const { return phase_us_; }

 private:
  double phase_us_ = 0;
  uint64_t last_now_ = 0;
  ShortWaitPacer pacer_{static_cast<uint64_t>(kMaxPhaseUs)};
};

}  // namespace mirl::host::web
