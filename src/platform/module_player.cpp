// The module player's entry points. Playback lands with the music support; until then the
// player finds no card and plays nothing.

#include "platform/module_player.h"

#include <cstring>

#include "platform/pc.h"

namespace mirl::platform {

ModulePlayer::ModulePlayer(Pc& pc) : pc_(pc) {}
ModulePlayer::~ModulePlayer() = default;

bool ModulePlayer::Detect() { return pc_.gus.present(); }
bool ModulePlayer::Load(const char*) { return false; }
void ModulePlayer::Start() {}
void ModulePlayer::Stop() { playing_ = false; }

void ModulePlayer::RenderAudio(int16_t* interleaved, size_t frames, int) {
  std::memset(interleaved, 0, frames * 2 * sizeof(int16_t));
}

}  // namespace mirl::platform
