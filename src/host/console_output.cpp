#include "host/console_output.h"

#include "files/host_files.h"
#include "files/shown_text.h"

#include <cstdio>
#include <string>

namespace mirl::host {

namespace {

// Whether the program's text last stopped in the middle of a line.
bool g_mid_line = false;

// Standard output and standard error show on the same terminal (the usual interactive
// case): a message there would otherwise land behind the program's unfinished line.
bool SameTerminal() { return files::IsTerminal(1) && files::IsTerminal(2); }

}  // namespace

void WriteConsoleText(std::string_view utf8) {
  if (utf8.empty()) return;
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
  for (const char c : utf8) {
    // The DOS texts end lines with CR LF and the adapter menu with LF CR: a carriage
    // return alone does not start a new line.
    if (c == '\n') g_mid_line = false;
    else if (c != '\r') g_mid_line = true;
  }
}

void HostMessage(std::string_view text) {
  if (g_mid_line && SameTerminal()) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    g_mid_line = false;
  }
  // A message may carry a name from the command line or a crafted file: no control byte of
  // it reaches the terminal (its own line ends stay), as mirlpack's output filter does.
  std::string line = "MIRL#CD.EXE: ";
  line += files::ShownLines(text);
  if (line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void EndConsoleLine() {
  if (!g_mid_line) return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
  g_mid_line = false;
}

}  // namespace mirl::host
