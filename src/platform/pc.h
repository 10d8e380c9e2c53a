#pragma once
// The virtual PC: one object that owns every device the reader talks to. The reader
// reaches the machine only through it: I/O ports, the video window at A000h, and the
// DOS, BIOS and driver services modelled at the level the reader calls them.
//
// Blocking: a wait of the program (retrace, key, clock polling) ends up in WaitUntil,
// which hands control to the host. Ending the program (DOS function 4Ch) throws
// ProgramExit, which unwinds to the host with the exit code.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/host_port.h"
#include "platform/keyboard.h"
#include "platform/module_player.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"
#include "platform/video_bios.h"
#include "platform/xms_driver.h"

namespace mirl::platform {

// Thrown by DOS function 4Ch; the host catches it and exits with `code`.
struct ProgramExit {
  int code;
};

enum class VesaSupport : uint8_t { kReadWrite, kAbsent, kWindowNotReadable };

struct PcConfig {
  AdapterFamily adapter = AdapterFamily::kEt4000;
  VesaSupport vesa = VesaSupport::kReadWrite;
  uint16_t gus_port = 0x220;  // 0: no card
  bool mouse = true;
  bool xms = true;
  uint32_t xms_free_kb = 16384;
  uint32_t clock_start_hundredths = 12u * 360000u;  // time of day at power-on
  std::filesystem::path drive_c;                    // host folder that is drive C:
  std::filesystem::path program_file;  // the host file that is D:\MIRL#CD.EXE, drive D:'s only file
  std::string command_tail;            // DOS command tail bytes, " M" for example
  uint16_t conventional_free_paragraphs = 0x9000;  // memory above the program's block
  // A DOS file (full path, "C:\\DIR\\NAME.EXT") that opens as absent until the program
  // creates it or renames a file to it: the host's "ask again" start, in which the settings
  // file that exists stays as it is until the new one is complete. Empty: none.
  std::string fresh_file;
  // The DOS folder ("C:\\DIR") where the program makes its files of 5Ah's naming: those that
  // no running program holds (left by one that was stopped) are removed from it at the first
  // use of drive C:, and from nowhere else. Empty: none are removed.
  std::string temporary_folder;
};

class Pc {
 public:
  Pc(const PcConfig& config, HostPort& host);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // I/O ports. A 16-bit write puts the low byte at `port` and the high byte at port + 1;
  // a 16-bit read reads the two ports the same way.
  uint8_t In8(uint16_t port);
  void Out8(uint16_t port, uint8_t value);
  uint16_t In16(uint16_t port);
  void Out16(uint16_t port, uint16_t value);

  // Machine time and blocking.
  uint64_t NowUs() { return host_.NowUs(); }
  // Hands control to the host until `deadline_us`; afterwards delivers a pending close
  // request to the program (see SetBreakHandler).
  void WaitUntil(uint64_t deadline_us, WaitReason reason);
  // Called by every service that a program may poll in a loop (int 16h 01h, int 33h 03h,
  // DOS 2Ch, ...). A burst of polls with no retrace wait between them lets machine time
  // run on to the next frame, so a polling loop always ends and never spins the host.
  void NotePoll(WaitReason reason);
  // Called by the retrace wait; resets the poll burst.
  void NoteFrameWait() { polls_in_burst_ = 0; }

  // The host's close request (window close, Ctrl-C, end of a headless script). It reaches
  // the program at its next wait, through the break handler the program installed (as DOS
  // would call the Ctrl-Break vector); without one the program ends with exit code 0.
  void RequestClose() { close_requested_ = true; }
  bool close_requested() const { return close_requested_; }
  using BreakHandler = void (*)(void* context);
  void SetBreakHandler(BreakHandler handler, void* context);

  // DOS function 4Ch, and every other end of the program.
  [[noreturn]] void Exit(uint8_t code);

  // Console text (code page 852) that the program printed: passed to the host as UTF-8.
  void ConsoleBytes(const uint8_t* text, size_t length);

  const PcConfig& config() const { return config_; }
  HostPort& host() { return host_; }

  // The configuration comes first: the devices are built after it and read it in their
  // constructors.
 private:
  const PcConfig config_;
  HostPort& host_;

 public:
  // Devices and services, in the order they are built.
  Vga vga;
  VideoBios video_bios;
  Keyboard keyboard;
  MouseDriver mouse;
  XmsDriver xms;
  Gus gus;
  Dos dos;
  ModulePlayer player;

 private:
  uint32_t polls_in_burst_ = 0;
  bool close_requested_ = false;
  bool close_delivered_ = false;
  BreakHandler break_handler_ = nullptr;
  void* break_context_ = nullptr;
};

// Frame timing of the virtual display: 60 frames a second. Frame f starts at
// FrameStartUs(f), which is also the start of its vertical retrace: bit 3 of input status
// 3DAh is set during the first kRetraceUs of every frame. Hosts present at frame starts.
inline constexpr uint64_t kRetraceUs = 1400;
inline uint64_t FrameStartUs(uint64_t frame) { return frame * 1000000ull / 60ull; }
// The frame that `us` falls in: the last f with FrameStartUs(f) <= us.
inline uint64_t FrameOf(uint64_t us) {
  uint64_t f = us * 60ull / 1000000ull;
  while (FrameStartUs(f + 1) <= us) ++f;
  return f;
}

}  // namespace mirl::platform
