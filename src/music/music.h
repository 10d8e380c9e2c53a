#pragma once
// The music: finding the Gravis UltraSound, the first run's question, and the module
// player's start and stop.

#include <cstdint>

namespace mirl {

struct Program;

bool ProbeGus(Program& p, uint16_t base);
// The ASCII digit of the first base port 210h, 220h, ... at which a card answers.
uint8_t FindGusPort(Program& p);
void AskForMusic(Program& p);
void StartMusic(Program& p);
void ToggleMusic(Program& p);
void StopMusic(Program& p);

}  // namespace mirl
