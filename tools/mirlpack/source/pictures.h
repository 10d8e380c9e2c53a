#pragma once
// The issue's picture formats: the JASC palette, the mapping of PNG pictures to the issue
// palette, and the PCX and CEL files the reader draws.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io.h"
#include "data/issue_format.h"
#include "source/png_io.h"

namespace mirl::pack {

// 256 entries of red, green, blue, 6 bits each, as the VGA's colour registers take them.
using Palette6 = std::array<uint8_t, 768>;

// "JASC-PAL", "0100", the entry count (1 to 256) and one "R G B" line per entry (0 to
// 255). Entries the file does not give are black.
Palette8 ParseJascPalette(const std::string& text, const std::string& shown_name);

Palette6 ToSixBit(const Palette8& palette);      // each component / 4
Palette8 ExpandSixBit(const Palette6& palette);  // v -> (v << 2) | (v >> 4)

// How a PNG picture becomes palette indices.
enum class IndexRule {
  kAll,              // full-screen pictures and icons: any of the 256 entries
  kTransparentZero,  // CEL pictures: alpha 0 gives 0, opaque pixels only 1 to 255
};

struct PaletteMatch {
  const Palette8* issue = nullptr;  // the issue palette
  const Palette6* menu = nullptr;   // the menu palette (may differ in overridden entries)
};

// An indexed PNG keeps its indices when every entry of its palette equals the issue
// palette's entry of that index, either as given or as the reader shows it (6-bit,
// expanded back to 8 bits; that is how `extract --png` writes CEL pictures and icons).
// Any other picture takes the nearest colour (squared distance in RGB, the lowest index
// on a tie), with Floyd-Steinberg error diffusion when `dither` is set.
std::vector<uint8_t> MapToPalette(const PngPicture& picture, const PaletteMatch& palettes,
                                  IndexRule rule, bool dither);

// PCX: manufacturer 0Ah, version 5, run-length encoding, 8 bits per pixel, one plane,
// lines of `width` bytes, then the runs (each line encoded on its own, runs of up to 63,
// a single byte of C0h or more written as C1h and the byte), then 0Ch and the 8-bit
// palette. `width` x `height` is 640x480 or 320x200.
Bytes EncodePcx(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                const Palette8& palette);

struct DecodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
  Palette8 palette{};
};

// The largest PCX picture decoded (its lines of pixels): 16 times the reader's video
// memory, far beyond any screen.
inline constexpr size_t kMaxPcxBytes = size_t{16} << 20;
// Decodes a PCX file as EncodePcx writes it (any window size up to kMaxPcxBytes, one 8-bit
// plane). Returns false, with `problem` set, when the file is not such a picture.
bool DecodePcx(const Bytes& file, DecodedPicture& picture, std::string& problem);

// CEL: the 800-byte header (signature 9119h, width, height, x 0, y 0, 8 bits per pixel,
// no compression, the pixel count, 16 reserved bytes, the 6-bit palette) and the pixels.
inline constexpr size_t kCelHeaderBytes = data::kCelHeaderBytes;
Bytes EncodeCel(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                const Palette6& palette);

// Checks a CEL file's header against its length; fills width, height and pixels (the
// palette is left zero: the reader draws with the menu palette).
bool DecodeCel(const uint8_t* file, size_t length, DecodedPicture& picture, std::string& problem);

}  // namespace mirl::pack
