// The module engine of the desktop and headless builds: libopenmpt renders the module into
// the host's audio.

#include <atomic>
#include <exception>
#include <mutex>
#include <ostream>

#include <libopenmpt/libopenmpt.hpp>

#include "platform/module_engine.h"
#include "platform/module_format.h"

namespace mirl::platform {

namespace {

class OpenmptEngine final : public ModuleEngine {
 public:
  bool Load(std::vector<uint8_t> file) override {
    // Only what every edition plays (module_format.h): libopenmpt would take far more.
    if (CheckModule(file.data(), file.size()).channels == 0) return false;
    std::unique_ptr<openmpt::module> module;
    try {
      module = std::make_unique<openmpt::module>(file, quiet_log_);
      module->set_repeat_count(-1);          // loops forever, from position 0 again
      module->ctl_set_integer("dither", 0);  // the same samples on every start
    } catch (const std::exception&) {
      return false;
    }
    std::unique_ptr<openmpt::module> old;
    {
      const std::lock_guard lock(mutex_);
      old = std::move(module_);
      module_ = std::move(module);
      playing_ = false;
    }
    return true;  // `old` (a module loaded but never stopped) is freed outside the lock
  }

  void Start() override {
    const std::lock_guard lock(mutex_);
    if (!module_) return;
    module_->set_position_order_row(0, 0);
    playing_ = true;
  }

  void Stop() override {
    std::unique_ptr<openmpt::module> old;
    const std::lock_guard lock(mutex_);
    playing_ = false;
    old = std::move(module_);
  }

  bool playing() const override { return playing_.load(); }

  bool active() const override {
    const std::lock_guard lock(mutex_);
    return module_ != nullptr || playing_;
  }

  int channels() const override {
    const std::lock_guard lock(mutex_);
    return module_ ? module_->get_num_channels() : 0;
  }

  size_t Render(int16_t* interleaved, size_t frames, int rate) override {
    const std::lock_guard lock(mutex_);
    if (!playing_ || !module_ || rate <= 0) return 0;
    try {
      return module_->read_interleaved_stereo(rate, frames, interleaved);
    } catch (const std::exception&) {
      return 0;
    }
  }

 private:
  std::ostream quiet_log_{nullptr};  // libopenmpt's messages are not shown
  mutable std::mutex mutex_;         // guards module_ and the rendering
  std::unique_ptr<openmpt::module> module_;
  std::atomic<bool> playing_{false};
};

}  // namespace

std::unique_ptr<ModuleEngine> MakeModuleEngine() { return std::make_unique<OpenmptEngine>(); }

}  // namespace mirl::platform
