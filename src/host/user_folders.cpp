/*
 * Builds per-user paths from environment variables, read again at each call, and finds the
 * program's own file. Both drive C: folders hang off DataFolder, so a change there moves them
 * together, and the screenshots where they fall back to it. Paths are only put together here; no
 * folder is created.
 */
#include "host/user_folders.h"

#include <cstdlib>

#include "files/host_files.h"

namespace mirl::host {

namespace {

#if defined(_WIN32)
// Windows: everything in %APPDATA%\mirlcd (the roaming profile's application data).
std::filesystem::path AppData() {
  const wchar_t* v = ::_wgetenv(L"APPDATA");
  std::filesystem::path p =
      v != nullptr && *v != 0 ? std::filesystem::path(v) : std::filesystem::path();
  // An unset or empty APPDATA gives an empty path, which is not absolute, so it ends in the
  // temporary folder too.
  return p.is_absolute() ? p : std::filesystem::temp_directory_path();
}

std::filesystem::path DataFolder() { return AppData() / "mirlcd"; }
#else

std::filesystem::path Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::filesystem::path(v) : std::filesystem::path();
}

// A variable that names a folder counts only when it is absolute (as the XDG base
// directory rules say); a relative one is ignored.
std::filesystem::path EnvFolder(const char* name) {
  auto p = Env(name);
  return p.is_absolute() ? p : std::filesystem::path();
}

std::filesystem::path Home() {
  auto home = Env("HOME");
  return home.empty() ? std::filesystem::temp_directory_path() : home;
}

// The per-user data folder, "mirlcd" in it.
std::filesystem::path DataFolder() {
  auto base = EnvFolder("XDG_DATA_HOME");
  if (base.empty()) base = Home() / ".local" / "share";
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / "mirlcd";
}
#endif

}  // namespace

std::filesystem::path ProgramFile(const char* argv0) {
  // argv0 counts only when the system gives no path; a relative one is then resolved against the
  // current folder.
  if (auto self = files::OwnProgramFile(); !self.empty()) return self;
  std::error_code ec;
  auto p = std::filesystem::absolute(argv0, ec);
  return ec ? std::filesystem::path(argv0) : std::filesystem::weakly_canonical(p, ec);
}

std::filesystem::path DefaultDriveC(const std::string& key) {
  // The key must be a relative name: an absolute right-hand side of / would replace the data
  // folder.
  return DataFolder() / "issues" / key / "C";
}

std::filesystem::path SharedDriveC() { return DataFolder() / "C"; }

#if defined(_WIN32)
std::filesystem::path SettingsFile() { return DataFolder() / "mirlcd.conf"; }

std::filesystem::path ScreenshotFolder() { return DataFolder() / "screenshots"; }
#else
std::filesystem::path SettingsFile() {
  auto base = EnvFolder("XDG_CONFIG_HOME");
  if (base.empty()) base = Home() / ".config";
  return base / "mirlcd" / "mirlcd.conf";
}

std::filesystem::path ScreenshotFolder() {
  const auto pictures = EnvFolder("XDG_PICTURES_DIR");
  // A relative value such as "Pictures" arrives here empty, so screenshots then go to the data
  // folder.
  if (!pictures.empty()) return pictures / "mirlcd";
  return DataFolder() / "screenshots";
}
#endif

}  // namespace mirl::host
