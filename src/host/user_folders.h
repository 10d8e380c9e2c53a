#pragma once
// Where the program lives and where its per-user folders are, by the XDG base directory
// rules (the one desktop system built today; docs/guide.md lists the folders a macOS or
// Windows build would use).

#include <filesystem>
#include <string>

namespace mirl::host {

// The running program's own file (the folder that is drive D:).
std::filesystem::path ProgramFile(const char* argv0);

// The default drive C: of the issue whose key is `key` (data/issue_identity.h): its own
// folder "issues/KEY/C" in the per-user data folder ($XDG_DATA_HOME/mirlcd/issues/KEY/C or
// ~/.local/share/mirlcd/issues/KEY/C).
std::filesystem::path DefaultDriveC(const std::string& key);

// The one drive C: that every issue shared before each had its own: "C" in the per-user
// data folder ($XDG_DATA_HOME/mirlcd/C or ~/.local/share/mirlcd/C).
std::filesystem::path SharedDriveC();

// The host settings file ($XDG_CONFIG_HOME/mirlcd/mirlcd.conf or
// ~/.config/mirlcd/mirlcd.conf).
std::filesystem::path SettingsFile();

// Where window screenshots go, whatever drive C: is: $XDG_PICTURES_DIR/mirlcd when that is
// set, otherwise "screenshots" in the per-user data folder ($XDG_DATA_HOME/mirlcd/screenshots
// or ~/.local/share/mirlcd/screenshots).
std::filesystem::path ScreenshotFolder();

}  // namespace mirl::host
