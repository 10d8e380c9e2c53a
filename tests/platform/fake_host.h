#pragma once
// A minimal host for device tests: virtual time that WaitUntil moves to the deadline,
// console text collected in a string, and a virtual PC built over it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/pc.h"
#include "../support/files.h"

namespace mirl::test {

class FakeHost : public platform::HostPort {
 public:
  uint64_t NowUs() override { return now_us; }
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override {
    ++waits;
    if (deadline_us > now_us) now_us = deadline_us;
    if (!typed.empty()) {   // one keystroke a wait, as a typist at the keyboard would
      pc.keyboard.Push(typed.front());
      typed.pop_front();
    }
    if (on_wait) on_wait(pc, reason);
  }
  void ConsoleOutput(std::string_view utf8) override { console.append(utf8); }
  void VideoModeChanged(platform::Pc&) override { ++mode_changes; }

  uint64_t now_us = 0;
  uint64_t waits = 0;
  int mode_changes = 0;
  std::string console;
  // Called at every wait: tests use it to deliver input as a host would.
  void (*on_wait)(platform::Pc&, platform::WaitReason) = nullptr;
  // Keystrokes still to come: each wait delivers the next one to the keyboard.
  std::deque<platform::KeyStroke> typed;
};

// Host files for the drive tests.
// A fresh PC over a fresh fake host. Drive folders default to empty temporary folders.
struct TestPc {
  explicit TestPc(platform::PcConfig config = {}) : config_(std::move(config)), pc(Prepare(config_), host) {}
  TestPc(const TestPc&) = delete;
  TestPc& operator=(const TestPc&) = delete;
  // Removes the temporary drive folders Prepare made (never folders a test gave).
  ~TestPc() {
    const auto base = config_.drive_c.parent_path();
    if (base.filename().string().rfind("mirl-test-", 0) == 0) {
      std::error_code ec;
      std::filesystem::remove_all(base, ec);
    }
  }

  static platform::PcConfig& Prepare(platform::PcConfig& c) {
    static int counter = 0;
    auto base = std::filesystem::temp_directory_path() /
                ("mirl-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);   // a folder left by an earlier run of the same id
    if (c.drive_c.empty()) {
      c.drive_c = base / "c";
      std::filesystem::create_directories(c.drive_c);
    }
    if (c.program_file.empty()) {   // drive D:'s one file, made by the test that needs it
      std::filesystem::create_directories(base / "d");
      c.program_file = base / "d" / "MIRL#CD.EXE";
    }
    return c;
  }

  platform::PcConfig config_;
  FakeHost host;
  platform::Pc pc;
};

}  // namespace mirl::test
