#pragma once
// The headless host: no window and no sound device. Machine time is virtual and moves only
// when the program waits; the script's commands run at frame boundaries (60 a second);
// `shot` writes indexed PNGs; the music can be captured as a WAV in virtual time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "host/headless/wav_writer.h"
#include "platform/host_port.h"
#include "platform/vga.h"

namespace mirl::host {

class HeadlessHost : public platform::HostPort {
 public:
  explicit HeadlessHost(ParsedScript script);

  // Opens the WAV capture; returns an error text or empty.
  std::string CaptureAudio(const std::filesystem::path& wav);
  // Called at every frame boundary before the script's commands, with the script line the
  // run has come to; while it returns true the script waits (the reader's place is being
  // brought back, see host/reader_place.h).
  using FrameHook = std::function<bool(platform::Pc&, int script_line)>;
  void SetFrameHook(FrameHook hook) { hook_ = std::move(hook); }
  // The script starts after line `line`: the commands up to it ran in an earlier run.
  void ResumeAfterLine(int line);
  // Runs the commands due at frame 0, before the program starts.
  void Start(platform::Pc& pc);
  // Closes the capture. Returns the first error of the run (a failed shot, ...) or empty.
  std::string Finish();

  uint64_t NowUs() override { return now_us_; }
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override;
  void ConsoleOutput(std::string_view utf8) override;

  uint64_t frame() const { return frame_; }

 private:
  void RunDueCommands(platform::Pc& pc);
  void AdvanceTo(platform::Pc& pc, uint64_t t_us);

  void PaceHold();

  ParsedScript script_;
  FrameHook hook_;
  int line_ = 0;          // the line of the command run last
  bool holding_ = false;  // at a `hold`: frames pass in real time
  bool hold_started_ = false;
  uint64_t hold_frame_ = 0;
  std::chrono::steady_clock::time_point hold_start_{};
  size_t next_ = 0;
  uint32_t step_ = 0;          // how far the running `type` or `click` command has come
  uint64_t resume_frame_ = 0;  // the next command runs at this frame or later
  bool script_done_ = false;
  uint64_t done_frame_ = 0;  // the frame in which the script's last command ran
  bool close_sent_ = false;
  uint64_t now_us_ = 0;
  uint64_t frame_ = 0;  // the last frame boundary passed
  WavWriter wav_;
  std::unique_ptr<platform::Frame> shot_;
  std::string error_;
};

}  // namespace mirl::host
