#pragma once
// How the plain look of the archival edition reflows an article: the reader's lines keep
// their hard line breaks of 1995, so the plain look joins the lines of a paragraph into one
// flowing paragraph and keeps as they are the lines whose blanks carry meaning. A line is
// - blank: only blanks (a paragraph's end);
// - fixed: indented (a leading blank), with a run of two or more blanks inside its text, or
//   with a box-drawing or block character: a line of a table, of code or of a drawing,
//   kept preformatted with the fixed lines next to it;
// - an item: a line that starts with a list mark ("- ", "* ", "• ", the font's
//   bullet glyph 07h and a blank, "1. ", "1) "), which
//   starts a paragraph of its own;
// - prose: the rest, which goes on the paragraph before it.
// The blanks next to a picture only make room for it and count for nothing here.

#include <cstdint>
#include <vector>

#include "editions/html_layout.h"

namespace mirl::pack {

enum class LineFlow : uint8_t { kBlank, kProse, kItem, kFixed };

LineFlow FlowOf(const PageLine& line);

}  // namespace mirl::pack
