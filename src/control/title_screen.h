#pragma once
// The title screen at start-up and the full-screen picture viewer.

#include <cstdint>

namespace mirl {

struct Program;

void ShowTitleScreen(Program& p);
void ShowFullScreenPicture(Program& p, uint16_t slot);

}  // namespace mirl
