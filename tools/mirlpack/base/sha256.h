#pragma once
// SHA-256 of a byte string, as hexadecimal digits: the content digest `publish --web` writes
// beside the browser edition's files (site.sha256), which the page's service worker checks
// with the browser's own SHA-256.

#include <cstdint>
#include <span>
#include <string>

namespace mirl::pack {

std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace mirl::pack
