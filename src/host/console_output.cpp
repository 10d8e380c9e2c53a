#include "host/console_output.h"

#include <cstdio>

namespace mirl::host {

void WriteConsoleText(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace mirl::host
