#pragma once
// The terminal: the program's own console text on standard output, the host's messages on
// standard error, each message on a line of its own.

#include <string_view>

namespace mirl::host {

// The program's text (DOS console output, BIOS teletype), UTF-8, to standard output.
void WriteConsole(std::string_view utf8);

// A message of the host, "MIRL#CD.EXE: TEXT" and a line end, to standard error. When the
// program's text was left mid-line on the same terminal, that line is ended first.
void HostMessage(std::string_view text);

// At the end of the run: console text that the program left mid-line gets its line end.
void EndConsoleLine();

// Whether the program's text last stopped in the middle of a line.
bool ConsoleMidLine();

}  // namespace mirl::host
