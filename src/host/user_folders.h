#pragma once
// Where the program lives and where its per-user folders are on each desktop system.

#include <filesystem>
#include <string>

namespace mirl::host {

// The running program's own file (the folder that is drive D:).
std::filesystem::path ProgramFile(const char* argv0);

// The default drive C: of the issue whose key is `key` (data/issue_identity.h): its own
// folder "issues/KEY/C" in the per-user data folder (Linux: $XDG_DATA_HOME/mirlcd/issues/KEY/C
// or ~/.local/share/mirlcd/issues/KEY/C; macOS: ~/Library/Application Support/mirlcd/...;
// Windows: %APPDATA%\mirlcd\...).
std::filesystem::path DefaultDriveC(const std::string& key);

// The one drive C: that every issue shared before each had its own: "C" in the per-user
// data folder ($XDG_DATA_HOME/mirlcd/C or ~/.local/share/mirlcd/C).
std::filesystem::path SharedDriveC();

// The host settings file (Linux: $XDG_CONFIG_HOME/mirlcd/mirlcd.conf or
// ~/.config/mirlcd/mirlcd.conf; macOS: ~/Library/Preferences/mirlcd/mirlcd.conf;
// Windows: %APPDATA%\mirlcd\mirlcd.conf).
std::filesystem::path SettingsFile();

// Where window screenshots go, whatever drive C: is: $XDG_PICTURES_DIR/mirlcd when that is
// set, otherwise "screenshots" in the per-user data folder ($XDG_DATA_HOME/mirlcd/screenshots
// or ~/.local/share/mirlcd/screenshots; the same folder beside the default drive C: on
// macOS and Windows).
std::filesystem::path ScreenshotFolder();

}  // namespace mirl::host
