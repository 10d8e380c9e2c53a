// The reader's entry with the issue it was built with. A file of its own, so that tests
// that link the reader with issues of their own do not need the built-in tables.

#include <memory>

#include "control/startup.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

void RunProgram(platform::Pc& pc) {
  // The program's state is large (the 64 KB article buffer): it lives on the heap, once.
  auto program = std::make_unique<Program>(pc, data::kIssueTables);
  RunProgram(*program);
}

}  // namespace mirl
