#pragma once
// The table of contents: the block index over TocText and the drawing of one page of two
// 20-line columns.

namespace mirl {

struct Program;

// Fills TocBlockIndex and sets TocLastPage.
void BuildTocIndex(Program& p);
// The header line, then page TocPage's left and right column over what is on the screen.
void DrawTocPage(Program& p);

}  // namespace mirl
