#pragma once
// The precompressed copies `publish --web` writes beside the browser edition's files, for
// servers that send a file's NAME.gz or NAME.br to a browser that takes that encoding
// (nginx's gzip_static and brotli_static, Apache's MultiViews, most static hosts): gzip at
// zlib's best level and brotli, both reproducible (no time or name in the gzip header).

#include <cstdint>
#include <span>
#include <vector>

namespace mirl::pack {

enum class Effort {
  kBest,   // the smallest: for the asset set, made once per run
  kQuick,  // nearly as small, many times faster: for each issue's own files
};

std::vector<uint8_t> GzipCopy(std::span<const uint8_t> bytes);
// Whether `copy` (a NAME.gz or NAME.br found in a site) holds exactly `bytes`.
bool GzipHolds(std::span<const uint8_t> copy, std::span<const uint8_t> bytes);
bool BrotliHolds(std::span<const uint8_t> copy, std::span<const uint8_t> bytes);
std::vector<uint8_t> BrotliCopy(std::span<const uint8_t> bytes, Effort effort);

}  // namespace mirl::pack
