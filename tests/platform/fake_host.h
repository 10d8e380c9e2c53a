#pragma once
// A minimal host for device tests: virtual time that WaitUntil moves to the deadline,
// console text collected in a string, and a virtual PC built over it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "../support/files.h"
#include "../support/temp_folders.h"
#include "platform/pc.h"

namespace mirl::test {

class FakeHost : public platform::HostPort {
 public:
  uint64_t NowUs() override { return now_us; }
  void WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) override {
    ++waits;
    if (deadline_us > now_us) now_us = deadline_us;
    if (!typed.empty()) {  // one keystroke a wait, as a typist at the keyboard would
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

// A machine with the card of `family` and its VESA BIOS.
inline platform::PcConfig Card(platform::AdapterFamily family,
                               platform::VesaSupport vesa = platform::VesaSupport::kReadWrite) {
  platform::PcConfig config;
  config.adapter = family;
  config.vesa = vesa;
  return config;
}

// Host files for the drive tests.
// A fresh PC over a fresh fake host. Drive folders the test does not give are empty
// folders in a temporary folder that goes with the TestPc (never a folder the test gave).
struct TestPc {
  explicit TestPc(platform::PcConfig config = {})
      : config_(Prepare(std::move(config), drives_)), pc(config_, host) {}
  TestPc(const TestPc&) = delete;
  TestPc& operator=(const TestPc&) = delete;

  static platform::PcConfig Prepare(platform::PcConfig c, std::unique_ptr<TempFolder>& drives) {
    if (!c.drive_c.empty() && !c.program_file.empty()) return c;
    drives = std::make_unique<TempFolder>("test");
    if (c.drive_c.empty()) {
      c.drive_c = drives->path() / "c";
      std::filesystem::create_directories(c.drive_c);
    }
    if (c.program_file.empty()) {  // drive D:'s one file, made by the test that needs it
      std::filesystem::create_directories(drives->path() / "d");
      c.program_file = drives->path() / "d" / "MIRL#CD.EXE";
    }
    return c;
  }

  // Declared first so that it goes last, after the PC has closed its files.
  std::unique_ptr<TempFolder> drives_;
  platform::PcConfig config_;
  FakeHost host;
  platform::Pc pc;
};

}  // namespace mirl::test
