#pragma once
// The console text of the program (DOS console output, BIOS teletype and write string) as
// both hosts give it to the user: on standard output as it comes, so that a terminal user
// sees the first-run dialogue and the messages of an early end.

#include <string_view>

namespace mirl::host {

// Writes `utf8` (already converted from code page 852) to standard output and flushes it.
void WriteConsoleText(std::string_view utf8);

}  // namespace mirl::host
