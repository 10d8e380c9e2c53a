#pragma once
// CEL pictures: archive pictures drawn chunk by chunk with colour 0 transparent, and the
// button icons drawn opaque from IconSet (the ButtonBar's looks, control/button_bar.h).

#include <cstdint>

namespace mirl {

struct Program;

// Unpacks PictureDirectory entry `entry` onto the screen with its top-left corner at
// (x, y); keeps every value of the caller.
void DrawArchivePicture(Program& p, uint16_t x, uint16_t y, uint32_t entry);
int CelScreenSink(void* program, const uint8_t* chunk, unsigned length);

// Draws the icon that starts at `icon_offset` in IconSet, every pixel opaque.
void DrawIcon(Program& p, uint16_t x, uint16_t y, uint32_t icon_offset);

}  // namespace mirl
