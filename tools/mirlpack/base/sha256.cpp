/*
 * Forwards to the digest function in `data`, giving it the packer's namespace.
 */
#include "base/sha256.h"

#include "data/sha256.h"

namespace mirl::pack {

std::string Sha256Hex(std::span<const uint8_t> bytes) { return data::Sha256Hex(bytes); }

}  // namespace mirl::pack
