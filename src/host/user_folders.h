#pragma once
// Where the program lives and where drive C: is kept on each desktop system.

#include <filesystem>

namespace mirl::host {

// The running program's own file (the folder that is drive D:).
std::filesystem::path ProgramFile(const char* argv0);

// The default drive C: folder: a per-user data folder with "C" under it
// (Linux: $XDG_DATA_HOME/mirlcd/C or ~/.local/share/mirlcd/C; macOS:
// ~/Library/Application Support/mirlcd/C; Windows: %APPDATA%\mirlcd\C).
std::filesystem::path DefaultDriveC();

}  // namespace mirl::host
