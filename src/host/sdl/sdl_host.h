#pragma once
// The window host: the virtual screen in an SDL window (opened lazily at the first video
// mode set), keyboard and mouse delivered to the virtual PC, the music through an SDL
// audio device, real time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host_port.h"

namespace mirl::host {

struct SdlHostOptions {
  int scale = 0;                  // 0: the largest integer factor that fits
  bool fullscreen = false;
  std::filesystem::path screenshot_dir;
};

class SdlHost : public platform::HostPort {
 public:
  explicit SdlHost(const SdlHostOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Initialises SDL's video; returns an error text (no display) or empty.
  std::string Init();
  void AttachAudio(platform::Pc& pc);

  uint64_t NowUs() override;
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override;
  void ConsoleOutput(std::string_view utf8) override;
  void VideoModeChanged(platform::Pc& pc) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirl::host
