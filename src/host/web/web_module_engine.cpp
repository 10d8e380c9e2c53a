// The module engine of the browser build: the module the program loaded is handed to the
// page, whose music worklet (libopenmpt in an AudioWorklet) plays it from its first song
// position, looping, until the program stops it. Nothing is rendered on the program's side.

#include <emscripten.h>

#include "platform/module_engine.h"
#include "platform/module_format.h"

namespace mirl::platform {

namespace {

EM_JS(void, PageMusicStart, (const uint8_t* bytes, int n),
      { Module.mirlMusicStart(HEAPU8.slice(bytes, bytes + n)); });
EM_JS(void, PageMusicStop, (), { Module.mirlMusicStop(); });

class PageEngine final : public ModuleEngine {
 public:
  bool Load(std::vector<uint8_t> file) override {
    const int n = CheckModule(file.data(), file.size()).channels;  // what every edition plays
    if (n == 0) return false;
    file_ = std::move(file);
    channels_ = n;
    if (playing_) PageMusicStop();
    playing_ = false;
    return true;
  }
  void Start() override {
    if (file_.empty()) return;
    PageMusicStart(file_.data(), static_cast<int>(file_.size()));
    playing_ = true;
  }
  void Stop() override {
    if (playing_) PageMusicStop();
    playing_ = false;
    file_.clear();
    file_.shrink_to_fit();
    channels_ = 0;
  }
  bool playing() const override { return playing_; }
  bool active() const override { return !file_.empty() || playing_; }
  int channels() const override { return channels_; }
  size_t Render(int16_t*, size_t, int) override { return 0; }

 private:
  std::vector<uint8_t> file_;
  int channels_ = 0;
  bool playing_ = false;
};

}  // namespace

std::unique_ptr<ModuleEngine> MakeModuleEngine() { return std::make_unique<PageEngine>(); }

}  // namespace mirl::platform
