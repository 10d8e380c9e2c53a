#pragma once
// The terminal. The console text of the program (DOS console output, BIOS teletype and
// write string) as both hosts give it to the user: on standard output as it comes, so that
// a terminal user sees the first-run dialogue and the messages of an early end. The host's
// own messages go to standard error, each on a line of its own.

#include <string_view>

namespace mirl::host {

// Writes `utf8` (already converted from code page 852) to standard output and flushes it.
void WriteConsoleText(std::string_view utf8);

// A message of the host, "MIRL#CD.EXE: TEXT" and a line end, to standard error. When the
// program's text was left mid-line on the same terminal, that line is ended first.
void HostMessage(std::string_view text);

// At the end of the run: console text that the program left mid-line gets its line end.
void EndConsoleLine();

}  // namespace mirl::host
