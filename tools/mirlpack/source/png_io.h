#pragma once
// PNG pictures as the packer reads and writes them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io.h"

namespace mirl::pack {

// 256 entries of red, green, blue, 8 bits each.
using Palette8 = std::array<uint8_t, 768>;

struct PngPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;     // width * height * 4, rows from the top
  bool indexed = false;          // colour type 3: `indices` and `palette` hold the file's
  std::vector<uint8_t> indices;  // width * height, when indexed
  std::vector<uint8_t> palette;  // 3 bytes per PLTE entry, when indexed
};

// Decodes a PNG of any colour type and bit depth (16-bit samples are scaled to 8 bits).
// Throws PackError naming `shown_name` for a file that is not a valid PNG, or whose header
// gives a picture larger than `max_width` x `max_height` (checked before decoding: every
// picture of an issue fits the 640x480 screen).
PngPicture DecodePng(const Bytes& file, const std::string& shown_name, uint32_t max_width = 640,
                     uint32_t max_height = 480);

// An 8-bit indexed PNG of `pixels` (width * height palette indices) with a 256-entry
// palette; with `zero_transparent`, palette entry 0 is transparent (the archival edition's
// pictures that the reader draws with colour 0 left out). Throws PackError when the
// picture cannot be encoded.
Bytes EncodeIndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                       const Palette8& palette, bool zero_transparent = false);

}  // namespace mirl::pack
