#pragma once
// The one check of a module file, made wherever a module is taken: by both module engines
// (the desktop's libopenmpt and the browser's page) before they play it, and by the packer
// before it packs one, so that an issue plays its music in every edition or is refused
// when it is built.
//
// The reader plays the module format its program was made for: a ProTracker-style MOD of 31
// samples, its signature at offset 1080 naming 4, 6 or 8 channels ("M.K.", "M!K!", "FLT4",
// "4CHN", "6CHN", "8CHN", "FLT8", "CD81", "OKTA"), with its patterns and its samples'
// data all in the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mirl::platform {

struct ModuleCheck {
  int channels = 0;     // 4, 6 or 8; 0 when the file is not a module the reader plays
  std::string problem;  // what is wrong, when channels is 0
};
ModuleCheck CheckModule(const uint8_t* data, size_t size);

}  // namespace mirl::platform
