#pragma once
// The browser host: the virtual PC runs inside the page's WebAssembly module. Waits become
// emscripten_sleep or the next animation frame (ASYNCIFY), so the page stays live while the
// program blocks; the screen goes to <canvas id="screen"> only when it changed; key, mouse
// and touch events of the canvas reach the PC's devices once a frame.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/host_port.h"

namespace mirl::host::web {

class WebHost : public platform::HostPort {
 public:
  WebHost();
  ~WebHost() override;
  // Registers the event handlers of the canvas (the PC receives input from then on).
  void Attach(platform::Pc& pc);

  uint64_t NowUs() override;
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override;
  void ConsoleOutput(std::string_view utf8) override;
  void VideoModeChanged(platform::Pc& pc) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirl::host::web
