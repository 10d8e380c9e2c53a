#pragma once
// The window's icon: the program's 64x64 icon (install/icons/mirlcd-64.png), compiled in.

struct SDL_Window;

namespace mirl::host {

void SetWindowIcon(SDL_Window* window);

}  // namespace mirl::host
