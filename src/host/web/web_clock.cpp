#include "host/web/web_clock.h"

#include <cmath>

#include "platform/pc.h"

namespace mirl::host::web {

uint64_t WebClock::Now(double real_us) {
  // To the nearest microsecond: a clock put on a frame start reads that frame start.
  const double v = std::round(real_us + phase_us_);
  const uint64_t now = v > 0 ? static_cast<uint64_t>(v) : 0;
  if (now > last_now_) last_now_ = now;
  return last_now_;
}

std::optional<double> WebClock::PlanWait(uint64_t now_us, uint64_t target_us) {
  const uint64_t ahead = target_us > now_us ? target_us - now_us : 0;
  if (pacer_.Skip(ahead, phase_us_)) {
    phase_us_ += static_cast<double>(ahead);
    return std::nullopt;
  }
  const double ms = static_cast<double>(ahead + pacer_.unslept_us()) / 1000.0;
  pacer_.Slept();
  return ms;
}

void WebClock::Arrive(double real_us, uint64_t target_us, double frame_period_ms) {
  if (platform::FrameStartUs(platform::FrameOf(target_us)) != target_us) return;
  const double early = static_cast<double>(target_us) - (real_us + phase_us_);
  if (early > frame_period_ms * 500.0) return;  // the next animation frame is nearer
  double phase = phase_us_ + early;
  if (phase > kMaxPhaseUs) return;
  // Woken frames late (the page sleeps several frames while the picture stands still):
  // the clock goes to the last frame start passed, the frames between are dropped.
  for (uint64_t frame = platform::FrameOf(target_us); phase < -kMaxPhaseUs;) {
    phase = static_cast<double>(platform::FrameStartUs(++frame)) - real_us;
  }
  phase_us_ = phase;
}

}  // namespace mirl::host::web
