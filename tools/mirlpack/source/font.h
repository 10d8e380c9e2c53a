#pragma once
// The 8x16 font: a raw 4096-byte file (256 glyphs of 16 rows, bit 7 leftmost) or a
// PSF1/PSF2 console font of 8x16 glyphs, either one optionally gzip-compressed. Of a PSF
// font the first 256 glyphs are taken, in glyph order.

#include <array>
#include <cstdint>
#include <string>

#include "base/io.h"

namespace mirl::pack {

using Font8x16 = std::array<uint8_t, 4096>;

Font8x16 ParseFont(const Bytes& file, const std::string& shown_name);

}  // namespace mirl::pack
