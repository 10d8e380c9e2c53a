#pragma once
// Keyboard selection in the table of contents: at most one key per pass of the menu loop.

namespace mirl {

struct Program;

void HandleMenuKey(Program& p);

}  // namespace mirl
