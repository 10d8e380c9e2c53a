#pragma once
// The window host's state, shared by its parts (internal to src/host/sdl): the window and
// its picture (sdl_video.cpp), the keyboard and pointer (sdl_input.cpp), the sound device
// (sdl_audio.cpp), and the pacing of the waits (sdl_host.cpp). Every member is the program
// thread's except those the audio callback reads, which are atomic or set before the
// device opens.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/input_policy.h"
#include "host/screen_state.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_layout.h"
#include "platform/pc.h"

namespace mirl::host {

using SdlClock = std::chrono::steady_clock;

// How far the clock may run ahead of real time through short waits (ShortWaitPacer).
inline constexpr uint64_t kMaxAheadUs = 4000;

struct SdlHost::Impl {
  SdlHostOptions options;
  SdlClock::time_point start = SdlClock::now();
  platform::Pc* pc = nullptr;  // the PC whose player the sound device renders
  bool failed = false;
  uint64_t last_frame = ~0ull;
  ShortWaitPacer pacer{kMaxAheadUs};  // the clock: real time plus what it did not sleep

  // Video (sdl_video.cpp).
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the frame at its own size (nearest neighbour)
  int texture_w = 0, texture_h = 0;
  SDL_Texture* target = nullptr;  // fit: the frame at whole factors (then linear)
  int target_w = 0, target_h = 0;
  bool target_current = false;  // the target holds the texture's frame
  bool fit = true;              // fit, or whole factors (Ctrl+F9 switches)
  std::unique_ptr<platform::Frame> frame = std::make_unique<platform::Frame>();
  ScreenState state;
  std::vector<uint32_t> argb = std::vector<uint32_t>(640 * 480);
  bool have_picture = false;  // the texture holds a converted frame
  bool force_present = true;  // the window needs drawing again (resize, expose, mode)
  PictureRect picture;
  std::string status;  // shown in the title bar after the name, for a while
  uint64_t status_until = 0;

  // Input (sdl_input.cpp), and the sleep on the display's connection (sdl_wait.cpp).
  bool cursor_shown = true;
  void* x_display = nullptr;  // the X connection (Display*) when the window is on X11
  int x_fd = -1;              // its socket: input wakes the host
  uint64_t last_pump_us = 0;
  ClickHold buttons;  // held for the program as in every host (input_policy.h)

  // Sound (sdl_audio.cpp).
  SDL_AudioDeviceID audio = 0;
  std::atomic<bool> muted{false};
  std::atomic<uint64_t> audio_blocks{0};
  bool audio_paused = false;  // no module loaded: the device is paused, no callbacks run
  bool audio_wanted = false;  // AttachAudio was called and the device is not open yet

  // The machine's clock: real time, plus what short waits have moved it on since the last
  // sleep.
  uint64_t Now() const {
    return static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(SdlClock::now() - start)
                   .count()) +
           pacer.unslept_us();
  }

  // sdl_video.cpp
  void UpdateTitle();
  void ShowStatus(const std::string& text);
  void ExpireStatus();
  std::string StartVideo();
  void OpenWindow(platform::Pc& p);
  void Relayout();
  bool UpdateTarget();
  void Present(platform::Pc& p);
  void Screenshot(platform::Pc& p);
  void ToggleFullscreen();
  void ToggleFit();

  // sdl_input.cpp
  Point WindowPointToPixel(int x, int y);
  void MouseTo(platform::Pc& p, int window_x, int window_y);
  void FollowProgramMove(platform::Pc& p);
  bool HandleHotKey(platform::Pc& p, const SDL_KeyboardEvent& key);
  void HandleKey(platform::Pc& p, const SDL_KeyboardEvent& key);
  void HandleMouseButton(platform::Pc& p, const SDL_MouseButtonEvent& b);
  void HandleEvent(platform::Pc& p, const SDL_Event& e);
  // SDL's events to the program.
  void PumpEvents(platform::Pc& p);
  // Once a frame: held clicks let go when their time has come, the events when any wait,
  // the title bar's note when it has been shown long enough.
  void FrameInput(platform::Pc& p);

  // sdl_wait.cpp
  // Finds the X connection of the window (none on other displays).
  void WatchDisplay();
  // Whether SDL's event pump has anything to take now (always, without an X connection).
  bool EventsWaiting(uint64_t now_us);
  // Sleeps until the moment `real_us` (microseconds of real time since the start), or until
  // the display's connection has input: true then.
  bool SleepUntil(uint64_t real_us);

  // sdl_audio.cpp
  void PauseAudioWhileIdle(platform::Pc& p);
  void OpenAudio();
  static void AudioCallback(void* user, Uint8* stream, int len);
};

}  // namespace mirl::host
