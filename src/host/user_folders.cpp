#include "host/user_folders.h"

#include <cstdlib>

namespace mirl::host {

namespace {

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

}  // namespace

std::filesystem::path ProgramFile(const char* argv0) {
  std::error_code ec;
#if defined(__linux__)
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
#endif
  auto p = std::filesystem::absolute(argv0, ec);
  return ec ? std::filesystem::path(argv0) : std::filesystem::weakly_canonical(p, ec);
}

std::filesystem::path DefaultDriveC(const std::string& key) {
  return DataFolder() / "issues" / key / "C";
}

std::filesystem::path SharedDriveC() { return DataFolder() / "C"; }

std::filesystem::path SettingsFile() {
  auto base = EnvFolder("XDG_CONFIG_HOME");
  if (base.empty()) base = Home() / ".config";
  return base / "mirlcd" / "mirlcd.conf";
}

std::filesystem::path ScreenshotFolder() {
  const auto pictures = EnvFolder("XDG_PICTURES_DIR");
  if (!pictures.empty()) return pictures / "mirlcd";
  return DataFolder() / "screenshots";
}

}  // namespace mirl::host
