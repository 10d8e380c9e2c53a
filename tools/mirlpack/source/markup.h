#pragma once
// Texts: UTF-8 sources with the brace notation for markup bytes, and the code page 852
// bytes the reader draws.
//
//   {hl} ABh   {n} ACh   {em} ADh   (articles; in the table of contents only {hl})
//   {pic NAME}  FDh "NAME.CEL"      {pic NAME.EXT}  FDh "NAME.EXT"
//   {eof} 1Ah (articles, last thing in the file)   {xHH} any byte   {{ }} braces
//   {entry article FILE}  {entry picture FILE [dither]}   (table of contents, ends a
//                         line: the line's slot opens that file; no bytes)
//
// Every line end of the source becomes CR LF. A UTF-8 byte-order mark at the start is
// skipped; a line end after {eof} (the one editors add) is dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/io.h"

namespace mirl::pack {

enum class TextKind { kArticle, kTableOfContents };

struct PictureMention {
  std::string name;        // the base name, as the directory holds it without padding
  size_t source_line = 0;  // 1-based, in the source file
  size_t source_column = 0;
  size_t text_line = 0;     // 0-based line of the converted text (count of CRs before it)
  size_t glyph_column = 0;  // glyphs drawn on that line before the picture
};

// An entry attached to a table-of-contents line: {entry article FILE} or
// {entry picture FILE [dither]}.
struct EntryMention {
  bool picture = false;  // kind 2 (a full-screen picture) rather than 1 (an article)
  std::string path;      // relative to the issue folder
  bool dither = false;
  size_t source_line = 0;  // 1-based, in the source file
  size_t source_column = 0;
  size_t text_line = 0;  // 0-based line of the converted text: the slot
};

struct LongLine {
  size_t source_line = 0;
  size_t glyphs = 0;
};

struct ConvertedText {
  Bytes bytes;
  std::vector<PictureMention> pictures;
  std::vector<EntryMention> entries;  // table of contents only
  std::vector<size_t> line_bytes;     // bytes of each converted line, CR LF not counted
  std::vector<size_t> line_glyphs;    // glyphs of each converted line
  std::vector<size_t> source_lines;   // 1-based source line of each converted line
  bool ends_with_eof = false;
};

// Converts a UTF-8 source; throws PackError naming `shown_name`, the line and the column
// of the first problem.
// With `errors`, each character that cannot be written is kept there and the text read on
// past it (the other mistakes still throw at once); without, the first throws.
ConvertedText ConvertText(std::string_view source, TextKind kind, const std::string& shown_name,
                          ErrorList* errors = nullptr);

// The way back: code page 852 bytes to the source notation, so that ConvertText gives the
// same bytes again. For the table of contents pass one line without its CR LF.
std::string TextToSource(const uint8_t* text, size_t length, TextKind kind);

// True for 1 to 8 characters of A-Z and 0-9, the names of the picture directory.
bool IsPictureName(std::string_view name);

}  // namespace mirl::pack
