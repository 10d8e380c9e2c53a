#pragma once
// Where the reader's messages go on Windows, where it is a window program with no console
// window of its own: started from a console, to that console; started otherwise (from
// Explorer), appended to `log` (mirlcd.log beside the settings file). A standard stream that
// was redirected to a file or a pipe stays as it is.

#include <filesystem>

namespace mirl::host {

void RouteWindowsMessages(const std::filesystem::path& log);

}  // namespace mirl::host
