#pragma once
// The program's command line: MIRL#CD.EXE [HOST OPTIONS] [--] [DOS COMMAND TAIL].
// Leading arguments that begin with "--" are host options; "--" ends them; the remaining
// arguments, joined by blanks behind one leading blank, are the DOS command tail.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace mirl::host {

struct HostOptions {
  bool headless = false;
  std::string script;                    // headless script file, "-" for standard input
  std::optional<std::filesystem::path> drive_c;
  std::string adapter = "et4000";
  platform::VesaSupport vesa = platform::VesaSupport::kReadWrite;
  uint16_t gus_port = 0x220;             // 0: no card
  bool mouse = true;
  bool xms = true;
  uint32_t xms_kb = 16384;
  uint32_t clock_hundredths = 12u * 360000u;
  std::filesystem::path audio_wav;
  int scale = 0;                         // 0: the largest integer factor that fits
  bool fullscreen = false;
  bool demo = false;                     // run the host's demonstration program
  bool help = false;
  std::string command_tail;              // " M" for the arguments "M"
};

struct ParseResult {
  HostOptions options;
  std::string error;                     // empty when the command line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// "HH:MM:SS.hh" as hundredths of a second since midnight.
std::optional<uint32_t> ParseClock(const std::string& text);

}  // namespace mirl::host
