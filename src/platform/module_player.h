#pragma once
// The MOD player behind the four entry points the reader calls (PlayerDetect,
// PlayerLoad, PlayerStart, PlayerStop). Playback itself is rendered by the host from
// RenderAudio, in machine time.

#include <cstddef>
#include <cstdint>

namespace mirl::platform {

class Pc;

class ModulePlayer {
 public:
  explicit ModulePlayer(Pc& pc);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  bool Detect();                       // finds the card at 210h..260h by its memory
  bool Load(const char* dos_path);     // reads the whole file through DOS
  void Start();                        // from the first song position, looping
  void Stop();                         // silence; resources back
  bool playing() const { return playing_; }

  // Host side: fills `frames` stereo frames of 16-bit samples at `rate` Hz; silence when
  // nothing plays. May be called from the host's audio thread.
  void RenderAudio(int16_t* interleaved, size_t frames, int rate);

 private:
  Pc& pc_;
  bool playing_ = false;
};

}  // namespace mirl::platform
