#pragma once
// The window host: the virtual screen in an SDL window, keyboard and mouse delivered to the
// virtual PC, the music through an SDL audio device, real time.
//
// The display is opened only at the program's first video mode set: a run that only prints
// (the option "M") needs none, and a missing display is reported then, on one line, and
// ends the run with status 2.
//
// Pacing: the host wakes at the virtual display's 60 Hz frame boundaries (and at the
// shorter deadlines the program asks for), sleeping in between. At each boundary it takes
// the window's events, follows the program's pointer moves and, only when what the screen
// shows has changed, converts the frame through the DAC and presents it (with vsync where
// the renderer has it). Time is the steady clock, never the number of presents.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host_port.h"

namespace mirl::host {

struct SdlHostOptions {
  int scale = 0;  // 0: fit (sharp, aspect kept); N: exactly N times
  bool fullscreen = false;
  bool mute = false;  // start with the sound off
  std::filesystem::path screenshot_dir;
  int audio_frames = 2048;  // the sound device's buffer, in frames at 48 kHz (43 ms)
  std::string title;        // the window's title: the name ("": the magazine's)
};

// The PC keystroke of a key that gives no text (arrows, Enter, Esc, F1..F10, ...), by SDL
// key code; false for keys that arrive as text or are not a PC key.
bool SpecialKeyStroke(int sdl_keycode, uint8_t& scan, uint8_t& character);

class SdlHost : public platform::HostPort {
 public:
  explicit SdlHost(const SdlHostOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Opens the sound device (none is not an error) that renders `pc`'s module player.
  void AttachAudio(platform::Pc& pc);
  // Lets the sound device play out its last (silent) block and closes it; after this the
  // PC may be destroyed. Safe to call more than once.
  void Shutdown();
  // The window could not be made (no display): the run was closed and failed.
  bool failed() const;

  uint64_t NowUs() override;
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override;
  void ConsoleOutput(std::string_view utf8) override;
  void VideoModeChanged(platform::Pc& pc) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirl::host
