#pragma once
// The archive appended to the program file, and the one procedure by which every item is
// unpacked: open "MIRL#CD.EXE", seek from its end to the archive, forward to the item, run
// the explode routine with UnpackSource and a sink, close.

#include <cstddef>
#include <cstdint>

#include "dcl/explode.h"

namespace mirl {

struct Program;

// Unpacks the item at archive offset `offset` (and, for a picture, `picture_offset` more
// from there) through `sink`. Returns true when the stream decoded whole. A program file
// that cannot be opened or read, or a damaged stream, gives the item up quietly: the sink
// is not called after the damage.
bool UnpackItem(Program& p, uint32_t offset, uint32_t picture_offset, dcl::ExplodeSink sink);

// Source and sinks, with the Program as their context.
int UnpackSource(void* program, uint8_t* buffer, unsigned requested);
int ArticleSink(void* program, const uint8_t* chunk, unsigned length);
int FileSink(void* program, const uint8_t* chunk, unsigned length);
int ProgressFileSink(void* program, const uint8_t* chunk, unsigned length);

// Unpacks the article at archive offset `offset` into ArticleBuffer and builds its page
// index (ArticlePageStarts, ArticleLastPage).
void UnpackArticle(Program& p, uint32_t offset);
// The page index of the text now in ArticleBuffer.
void BuildArticlePageIndex(Program& p);

// Looks up the picture named at text[pos] (behind a MarkPicture byte) in PictureDirectory;
// moves pos past the name, the '.' and the three-character extension. Returns the entry's
// index, or -1 when no entry has that name. `size` bounds the text: nothing past it is read.
int FindPicture(Program& p, const uint8_t* text, size_t size, size_t& pos);

// Discards the keystrokes waiting in the keyboard buffer (DOS function 0Ch, AL = 0).
void FlushKeyboard(Program& p);

}  // namespace mirl
