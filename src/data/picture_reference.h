#pragma once
// A picture named in article or table-of-contents text: kMarkPicture (FDh), the name, '.'
// and a three-character extension. The one reading of it: the reader draws by it
// (FindPicture), and the packer checks, lists and lays out pages by it, so that what the
// packer accepts is what the reader shows.
//
// The name is every byte up to the first '.' (or a 0 byte, or the text's end); of those
// the first kPictureNameChars are looked up, blank-padded and followed by ".CEL", in the
// picture directory. Then up to four bytes more, the '.' and the extension, are stepped
// over (stopping at a 0 byte or the text's end); the extension is not compared.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "data/issue_format.h"

namespace mirl::data {

struct PictureReference {
  size_t name = 0;        // offset of the name's first byte
  size_t name_bytes = 0;  // the name's bytes up to the '.'
  size_t end = 0;         // offset behind the '.' and the extension
  bool whole = false;     // the '.' and three extension bytes are there

  // How many of the name's bytes the directory lookup compares.
  constexpr size_t KeptBytes() const { return std::min(name_bytes, kPictureNameChars); }
  constexpr size_t Extension() const { return name + name_bytes + 1; }
};

// Reads the reference whose name starts at `pos` (the byte behind kMarkPicture); nothing at
// or past `size` is read.
constexpr PictureReference ReadPictureReference(const uint8_t* text, size_t size, size_t pos) {
  PictureReference ref;
  ref.name = pos;
  while (pos < size && text[pos] != '.' && text[pos] != 0) ++pos;
  ref.name_bytes = pos - ref.name;
  const bool dot = pos < size && text[pos] == '.';
  size_t stepped = 0;
  for (; stepped < 4 && pos < size && text[pos] != 0; ++stepped) ++pos;
  ref.end = pos;
  ref.whole = dot && stepped == 4;
  return ref;
}

// The 12 bytes of the directory entry the reference names, as the lookup compares them.
inline void PictureEntryKey(const uint8_t* text, const PictureReference& ref,
                            char (&key)[kPictureEntryNameBytes]) {
  std::fill(key, key + kPictureNameChars, ' ');
  std::copy(text + ref.name, text + ref.name + ref.KeptBytes(), key);
  std::copy(kPictureExtension, kPictureExtension + sizeof kPictureExtension,
            key + kPictureNameChars);
}

}  // namespace mirl::data
