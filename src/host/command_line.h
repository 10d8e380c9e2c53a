#pragma once
// The program's host options: MIRL#CD.EXE [HOST OPTIONS] [--] [DOS COMMAND TAIL].
//
// Every option has a name without dashes ("scale", "adapter", "mouse") and a value. The
// command line gives them as `--name VALUE` or `--name=VALUE`, a flag as `--name` (yes) or
// `--no-name` (no); the settings file mirlcd.conf as `name = value` lines; the browser
// edition's query string as `name=value`. All of them go through ApplyHostOption, so the
// names, the values and the messages are the same everywhere.
//
// On the command line the leading words that begin with "-" are host options; "--" ends
// them, and so does the first word that does not begin with "-". An option-like word that
// names no option is an error. The remaining words, joined by blanks behind one leading
// blank, are the DOS command tail.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace mirl::host {

struct HostOptions {
  bool headless = false;
  std::string script;  // headless script file, "-" for standard input
  std::optional<std::filesystem::path> drive_c;
  std::string adapter = "et4000";
  platform::VesaSupport vesa = platform::VesaSupport::kReadWrite;
  uint16_t gus_port = 0x220;  // 0: no card
  bool mouse = true;
  bool xms = true;
  uint32_t xms_kb = 16384;
  uint32_t clock_hundredths = 12u * 360000u;
  std::filesystem::path audio_wav;
  int scale = 0;  // 0: fit (sharp, aspect kept); N: exactly N times
  bool fullscreen = false;
  bool mute = false;            // window: start with the sound off
  bool setup = false;           // ask the first-run questions again
  bool demo = false;            // run the host's demonstration program
  std::filesystem::path place;  // the reader's place, kept here and gone back to at start
  std::optional<std::filesystem::path> issue;  // the issue's file instead of the running program
  std::string issue_name;                      // for an issue file without a name
  std::string issue_number;
  std::string command_tail;  // " M" for the arguments "M"
};

// Whether the program takes `tail` as its module-only run (unpack the module, then end): two
// characters, the second an upper-case M, as the start-up code reads the DOS command tail.
inline bool AsksForModuleOnly(const std::string& tail) {
  return tail.size() == 2 && tail[1] == 'M';
}

// Applies one option, `name` without dashes. A flag takes "yes" or "no" (also "true",
// "false", "on", "off", "1", "0"). Returns what is wrong (without the option's name, for
// example "takes fit or a whole number from 1 to 16, not 'x'"), or empty when it was taken.
// A folder value with '~' or '~/...' at its start expanded from `home` (HOME). Refused, with
// `error` set, for '~user' and when `home` is not a full path.
std::optional<std::filesystem::path> ExpandHome(std::string_view value, const char* home,
                                                std::string& error);
std::string ApplyHostOption(HostOptions& options, std::string_view name, std::string_view value);

// Whether `name` is an option at all, a flag (no value on the command line), and one that
// the settings file may hold (the lasting ones: not the run's script, clock or capture).
bool IsHostOption(std::string_view name);
bool IsHostFlag(std::string_view name);
bool IsSettingsFileOption(std::string_view name);

struct ParseResult {
  HostOptions options;
  bool help = false;          // -h, --help
  bool version = false;       // --version
  bool print_config = false;  // --print-config
  std::string error;          // empty when the command line is good
};

// The command line applied over `base` (the settings file's options, or the defaults).
ParseResult ParseCommandLine(const std::vector<std::string>& args, const HostOptions& base = {});
std::string UsageText();
std::string VersionText();

// The settings file: `name = value` lines, '#' starts a comment line, blank lines are
// ignored. Applied over `options`; a relative drive-c is taken from the file's folder.
// Returns an error naming the file, the line and what is wrong, or empty. `file` is only
// used in messages and for relative paths.
std::string ApplySettingsText(HostOptions& options, std::string_view text,
                              const std::filesystem::path& file);
// The same from the file itself; a file that does not exist is no error.
std::string ApplySettingsFile(HostOptions& options, const std::filesystem::path& file);
// The lasting options in the settings file's format (what --print-config prints), with
// `drive_c` as the folder drive C: is when no option names one.
std::string FormatSettings(const HostOptions& options, const std::filesystem::path& drive_c);

// The virtual PC the options ask for, with drive C: at the folder `drive_c` and
// `program` as drive D:'s one file. The options have been checked (ParseCommandLine).
platform::PcConfig MakePcConfig(const HostOptions& options, const std::filesystem::path& drive_c,
                                const std::filesystem::path& program);

// "HH:MM:SS.hh" as hundredths of a second since midnight.
std::optional<uint32_t> ParseClock(std::string_view text);

}  // namespace mirl::host
