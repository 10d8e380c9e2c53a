#pragma once
// The packer's hearing of a module: what the reader's engines make of it. Both play a module
// with libopenmpt, the desktop's engine directly (module_engine_openmpt.cpp) and the
// browser's in its music worklet, after the one check of module_format.h. A module passes
// when that check takes it, libopenmpt takes it, and its song (played once through, at most
// ten minutes of it) makes a sound: so a module the packer takes is heard in every edition.

#include <cstddef>
#include <cstdint>

#include "platform/module_format.h"

namespace mirl::platform {

ModuleCheck AuditionModule(const uint8_t* data, size_t size);

}  // namespace mirl::platform
