#pragma once
// The part of the module player that turns a module file into sound, behind the player's
// card and file handling. The desktop and headless builds link the libopenmpt engine
// (module_engine_openmpt.cpp); the browser build links its own, which hands the module to
// the page's music worklet. Start, Stop and Load run on the program's thread, Render on the
// host's audio thread: an engine guards its own state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirl::platform {

class ModuleEngine {
 public:
  virtual ~ModuleEngine() = default;
  // Parses the whole file (MOD of 4, 6 or 8 channels); false when it is not one. A module
  // loaded before is replaced, and nothing plays until Start.
  virtual bool Load(std::vector<uint8_t> file) = 0;
  // Plays the loaded module from its first song position, looping; nothing without one.
  virtual void Start() = 0;
  // Silence; the loaded module is freed.
  virtual void Stop() = 0;
  virtual bool playing() const = 0;
  // A module is loaded or playing.
  virtual bool active() const = 0;
  // The number of channels of the loaded module, 0 without one.
  virtual int channels() const = 0;
  // Fills up to `frames` stereo frames at `rate` Hz; returns how many it filled (0 when
  // nothing plays here).
  virtual size_t Render(int16_t* interleaved, size_t frames, int rate) = 0;
};

// The engine this build plays with.
std::unique_ptr<ModuleEngine> MakeModuleEngine();

}  // namespace mirl::platform
