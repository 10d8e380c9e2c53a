#pragma once
// Start-up and the single way out.

#include "data/issue_format.h"

namespace mirl {

namespace platform {
class Pc;
}
struct Program;

// Runs the reader on the virtual PC with the issue it was built with (control/entry.cpp),
// or with the issue a Program already holds. Never returns: the program ends through DOS
// function 4Ch, which unwinds to the host as platform::ProgramExit.
[[noreturn]] void RunProgram(platform::Pc& pc);
[[noreturn]] void RunProgram(Program& p);

// The program's folder on drive C: (its settings, the module, the exports and their
// temporary files).
inline constexpr const char* kProgramDirectory = data::kProgramFolderPath.data();
// The settings file the program keeps on drive C: (the adapter, the music switch).
inline constexpr const char* kSettingsFile = data::kSettingsPath.data();

// Returns only when the command-line option "M" is not given.
void CheckCommandLine(Program& p);
// Returns only when an XMS driver is present.
void CheckExtendedMemory(Program& p);
// Settings (or the first run's questions), the module check, the 640x480x256 mode.
void PrepareSettings(Program& p);
// Music stopped, mouse speed back, extended memory freed, text mode 3, exit to DOS.
[[noreturn]] void QuitProgram(Program& p);

}  // namespace mirl
