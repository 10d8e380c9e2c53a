#pragma once
// Indexed PNG files of what the screen shows: pixel values are the palette indices in
// video memory, the PNG palette the DAC converted to 8 bits.

#include <filesystem>
#include <string>

#include "platform/vga.h"

namespace mirl::host {

// Writes `frame` as an 8-bit indexed PNG. A blank frame is written black. Writes to a
// fresh temporary file of a unique name beside `path` and renames it (files::ReplacingFile),
// so a failed write leaves no partial file and nothing is written through a link.
// Returns an empty string on success, otherwise what went wrong.
std::string WriteIndexedPng(const platform::Frame& frame, const std::filesystem::path& path);

}  // namespace mirl::host
