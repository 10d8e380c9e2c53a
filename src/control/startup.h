#pragma once
// Start-up and the single way out.

namespace mirl {

struct Program;

// The program's folder on drive C: (its settings, the module, the exports and their
// temporary files).
inline constexpr char kProgramDirectory[] = "C:\\MIRL#CD";
// The settings file the program keeps on drive C: (the adapter, the music switch).
inline constexpr char kSettingsFile[] = "C:\\MIRL#CD\\MIRL#CD.CFG";

// Returns only when the command-line option "M" is not given.
void CheckCommandLine(Program& p);
// Returns only when an XMS driver is present.
void CheckExtendedMemory(Program& p);
// Settings (or the first run's questions), the module check, the 640x480x256 mode.
void PrepareSettings(Program& p);
// Music stopped, mouse speed back, extended memory freed, text mode 3, exit to DOS.
[[noreturn]] void QuitProgram(Program& p);

}  // namespace mirl
