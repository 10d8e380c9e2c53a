#pragma once
// The MOD player behind the four entry points the reader calls (PlayerDetect,
// PlayerLoad, PlayerStart, PlayerStop). Playback itself is rendered by the host from
// RenderAudio: the window host from its sound device's thread, the headless host in
// machine time (the browser's page plays the module itself, see module_engine.h). The
// entry points run on the program's thread; the engine shares its state with the renderer
// under one mutex, held only for a state change or one block of samples.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/module_engine.h"

namespace mirl::platform {

class Pc;

class ModulePlayer {
 public:
  // The first and last base ports the player looks at, 10h apart.
  static constexpr uint16_t kFirstPort = 0x210, kLastPort = 0x260;
  // A module larger than this cannot be held (the card has 1 MB for the samples, the
  // patterns live in the conventional memory the program gave back): the load fails.
  static constexpr uint32_t kMaxModuleBytes = 4u << 20;

  explicit ModulePlayer(Pc& pc);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Looks for the card at 210h..260h by writing to its on-board memory through the ports;
  // keeps the port it found (0: none), resets the card and lets it run.
  bool Detect();
  // Reads the whole file at the DOS path through DOS and parses it (MOD of 4, 6 or 8
  // channels). Fails when no card was detected, or the file cannot be opened, read or parsed.
  bool Load(const char* dos_path);
  // Plays the loaded module from its first song position, looping until Stop. Nothing
  // without a loaded module.
  void Start();
  // Silence; the loaded module is freed. A later Detect, Load, Start works again.
  void Stop();

  bool playing() const { return engine_->playing(); }
  // A module is loaded or playing: Stop has something to give back.
  bool active() const;
  uint16_t port() const { return port_; }
  // How often Stop was called (tests: the program stops the player once).
  int stop_calls() const { return stop_calls_; }
  // The number of channels of the loaded module, 0 without one.
  int channels() const;

  // Host side: fills `frames` stereo frames of 16-bit samples at `rate` Hz; silence when
  // nothing plays. May be called from the host's audio thread.
  void RenderAudio(int16_t* interleaved, size_t frames, int rate);

 private:
  bool Probe(uint16_t base);
  Pc& pc_;
  uint16_t port_ = 0;
  int stop_calls_ = 0;
  std::unique_ptr<ModuleEngine> engine_;
};

}  // namespace mirl::platform
