// The window host's run: its start and end, its clock and the pacing of the program's
// waits. The window, the input and the sound are sdl_video.cpp, sdl_input.cpp and
// sdl_audio.cpp, over the state in sdl_host_impl.h.

#include "host/sdl/sdl_host.h"

#include <algorithm>

#include "host/console_output.h"
#include "host/sdl/sdl_host_impl.h"

namespace mirl::host {

SdlHost::SdlHost(const SdlHostOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->fit = options.scale <= 0;
  impl_->muted = options.mute;
  // Ctrl-C and SIGTERM are main()'s: they become the host's close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that activates the window also reaches the program.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

SdlHost::~SdlHost() {
  Shutdown();
  if (impl_->target != nullptr) SDL_DestroyTexture(impl_->target);
  if (impl_->texture != nullptr) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer != nullptr) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

bool SdlHost::failed() const { return impl_->failed; }

uint64_t SdlHost::NowUs() { return impl_->Now(); }

void SdlHost::ConsoleOutput(std::string_view utf8) { WriteConsoleText(utf8); }

void SdlHost::VideoModeChanged(platform::Pc& pc) {
  impl_->OpenWindow(pc);
  impl_->force_present = true;
}

void SdlHost::WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) {
  Impl& s = *impl_;
  const bool was_empty = pc.keyboard.empty();
  for (;;) {
    const uint64_t now = NowUs();
    const uint64_t frame = platform::FrameOf(now);
    if (frame != s.last_frame) {
      // Once per frame: input, the program's pointer move, the picture if it changed.
      s.last_frame = frame;
      if (s.window != nullptr) {
        s.FrameInput(pc);
        s.FollowProgramMove(pc);
        s.Present(pc);
      }
      s.PauseAudioWhileIdle(pc);
    }
    if (WaitIsOver(pc, reason, was_empty, now, deadline_us)) return;
    // Sleep to the deadline or the next frame boundary, whichever comes first.
    const uint64_t next = std::min(deadline_us, platform::FrameStartUs(frame + 1));
    // A short wait (the end of the retrace, which the program waits for every frame right
    // after its start) is not slept: the clock moves on to it, and the next sleep is longer
    // by as much, so the program wakes once a frame instead of twice.
    if (s.pacer.Skip(next - now, static_cast<double>(s.pacer.unslept_us()))) continue;
    // To the moment in real time: the clock then reads real time again, and no earlier
    // than `next`. Input on the display's connection ends the sleep early: its events reach
    // the program at once (a key ends a wait for input), and the sleep goes on.
    if (s.SleepUntil(next)) {
      if (s.window != nullptr) s.PumpEvents(pc);
      continue;
    }
    s.pacer.Slept();
  }
}

}  // namespace mirl::host
