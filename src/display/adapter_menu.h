#pragma once
// The first run's adapter menu: what was detected, the 23 families with a key each.

namespace mirl {

struct Program;

// Returns with AdapterId and ModeWord set; Esc ends the program with exit code 0.
void ChooseAdapter(Program& p);
// Probes a few chips and the VESA BIOS and prints what it found.
void DetectAdapter(Program& p);

}  // namespace mirl
