#pragma once
// Full-screen PCX pictures, decoded straight into video memory chunk by chunk.

#include <cstdint>

namespace mirl {

struct Program;

// Blacks the palette, clears the screen, decodes the PCX item at archive offset `offset`
// onto the screen and loads its palette.
void ShowPcxItem(Program& p, uint32_t offset);
int PcxScreenSink(void* program, const uint8_t* chunk, unsigned length);

}  // namespace mirl
