#pragma once
// The 8x16 font as a TrueType web font for the archival edition: every set pixel
// run of a glyph row is one square-cornered contour, on a grid of 64 font units per pixel
// at 1024 units per em, so that at 16 px (and 32 px, at 2x zoom) every edge falls on a
// device pixel boundary and the browser paints the glyph exactly as the reader does.

#include <array>
#include <cstdint>
#include <string>

#include "base/io.h"

namespace mirl::pack {

inline constexpr int kFontUnitsPerEm = 1024;
inline constexpr int kFontUnitsPerPixel = kFontUnitsPerEm / 16;
// The cell's rows 0 to 11 stand above the baseline, rows 12 to 15 below it.
inline constexpr int kFontBaselineRow = 12;

// `glyphs`: 256 glyphs of 16 rows, bit 7 leftmost. `code_points[b]`: the character that
// shows glyph b (distinct values; 0 leaves the glyph without a character).
Bytes WriteTrueTypeFont(const uint8_t* glyphs, const std::array<char32_t, 256>& code_points,
                        const std::string& family);

}  // namespace mirl::pack
