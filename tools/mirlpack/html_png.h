#pragma once
// PNG pictures of the archival edition: 8-bit indexed, with palette entry 0 transparent
// for the pictures the reader draws with colour 0 left out.

#include <cstdint>
#include <vector>

#include "io.h"
#include "png_io.h"

namespace mirl::pack {

Bytes EncodeEditionPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                       const Palette8& palette, bool zero_transparent);

}  // namespace mirl::pack
