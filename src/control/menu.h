#pragma once
// The menu screen and its loop: the table of contents with the highlight bar, the pointer
// poll that moves it, the button bar, and the export mode.

#include <cstdint>

#include "data/issue_format.h"
#include "display/pointer.h"

namespace mirl {

struct Program;

using data::kNoEntry;
using data::kPictureEntry;

[[noreturn]] void MenuLoop(Program& p);
// Returns when the user leaves the export mode.
void ExportModeLoop(Program& p);
PointerReading PollPointer(Program& p, const PointerShape& shape);
void DrawHighlight(Program& p);
void EraseHighlight(Program& p);
void SelectFirstEntry(Program& p);
// Moves the highlight to `slot`: erase the pointer, EraseHighlight, CurrentSlot := slot,
// DrawHighlight (which turns the page when the slot lies on another), save the pointer
// background, erase the pointer. The hover, a click and the keys all select this way.
void SelectSlot(Program& p, uint16_t slot);
void DrawPageButtons(Program& p);
void DrawReaderPageButtons(Program& p);

// The slot's kind, 0 for a slot beyond the table.
uint8_t SlotKind(const Program& p, uint32_t slot);
// Opens the selected entry from the menu (a click or Enter) and rebuilds the menu after it.
void OpenEntry(Program& p, uint16_t slot);

}  // namespace mirl
