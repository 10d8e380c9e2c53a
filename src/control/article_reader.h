#pragma once
// The article reader: an article unpacked into ArticleBuffer, read page by page with the
// keys and the button bar.

#include <cstdint>

namespace mirl {

struct Program;

// Runs the reader on `slot` (CurrentSlot is the same slot); returns when the user goes
// back to the menu. Does not return when the user quits.
void ReadArticle(Program& p, uint16_t slot);
// Title, page counter and text of page ArticlePage; then the type-ahead is dropped.
void DrawReaderPage(Program& p);

}  // namespace mirl
