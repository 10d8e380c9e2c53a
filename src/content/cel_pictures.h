#pragma once
// CEL pictures: archive pictures drawn chunk by chunk with colour 0 transparent, and the
// fourteen button icons drawn opaque from IconSet.

#include <cstdint>

namespace mirl {

struct Program;

// Unpacks PictureDirectory entry `entry` onto the screen with its top-left corner at
// (x, y); keeps every value of the caller.
void DrawArchivePicture(Program& p, uint16_t x, uint16_t y, uint32_t entry);
int CelScreenSink(void* program, const uint8_t* chunk, unsigned length);

// Draws the icon that starts at `icon_offset` in IconSet, every pixel opaque.
void DrawIcon(Program& p, uint16_t x, uint16_t y, uint32_t icon_offset);

// The fourteen button looks. Each hides the pointer, draws its icon at y = 427, waits for
// the mouse buttons' release when a mouse is present and captures the pointer background.
void ShowPrevPageNormal(Program& p);
void ShowPrevPagePressed(Program& p);
void ShowNextPageNormal(Program& p);
void ShowNextPagePressed(Program& p);
void ShowBackNormal(Program& p);
void ShowBackPressed(Program& p);
void ShowMusicNormal(Program& p);
void ShowMusicPressed(Program& p);
void ShowExportNormal(Program& p);
void ShowExportPressed(Program& p);
void ShowQuitNormal(Program& p);
void ShowQuitPressed(Program& p);
void ShowColourNormal(Program& p);
void ShowColourPressed(Program& p);

}  // namespace mirl
