/*
 * Sends each standard stream that leads nowhere to the parent's console or, without one, to the
 * log.
 */
#include "host/windows_messages.h"

#include <windows.h>

#include <cstdio>
#include <system_error>

namespace mirl::host {

namespace {

bool Redirected(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void RouteWindowsMessages(const std::filesystem::path& log) {
  // Both are tested before AttachConsole, which can itself change the standard handles.
  const bool out = Redirected(STD_OUTPUT_HANDLE), err = Redirected(STD_ERROR_HANDLE);
  if (out && err) return;
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) std::freopen("CONOUT$", "wb", stdout);
    if (!err) std::freopen("CONOUT$", "wb", stderr);
    return;
  }
  // Errors are dropped here; an existing folder is not one.
  std::error_code ec;
  std::filesystem::create_directories(log.parent_path(), ec);
  if (!err) ::_wfreopen(log.c_str(), L"ab", stderr);
  if (!out) ::_wfreopen(log.c_str(), L"ab", stdout);
}

}  // namespace mirl::host
