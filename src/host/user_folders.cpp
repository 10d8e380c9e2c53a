#include "host/user_folders.h"

#include <cstdlib>

namespace mirl::host {

std::filesystem::path ProgramFile(const char* argv0) {
  std::error_code ec;
#if defined(__linux__)
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
#endif
  auto p = std::filesystem::absolute(argv0, ec);
  return ec ? std::filesystem::path(argv0) : std::filesystem::weakly_canonical(p, ec);
}

std::filesystem::path DefaultDriveC() {
  auto env = [](const char* name) -> std::filesystem::path {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::filesystem::path(v) : std::filesystem::path();
  };
#if defined(_WIN32)
  auto base = env("APPDATA");
#elif defined(__APPLE__)
  auto base = env("HOME") / "Library" / "Application Support";
#else
  auto base = env("XDG_DATA_HOME");
  if (base.empty()) base = env("HOME") / ".local" / "share";
#endif
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / "mirlcd" / "C";
}

}  // namespace mirl::host
