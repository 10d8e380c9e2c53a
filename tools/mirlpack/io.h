#pragma once
// Whole-file reading and writing for the packer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::pack {

using Bytes = std::vector<uint8_t>;

// Reads a whole file; throws PackError naming `shown_name` when it cannot be read or is
// larger than `max_bytes`.
Bytes ReadFileBytes(const std::filesystem::path& path, const std::string& shown_name,
                    size_t max_bytes = size_t{256} << 20);

// The text without a UTF-8 byte-order mark at its start (editors may write one).
std::string_view WithoutByteOrderMark(std::string_view text);

// Writes `data` to `path` through a temporary file beside it and a rename, so that a
// reader never sees half a file. When the file already holds exactly these bytes it is
// left alone (its time stamp too, so that a build does not redo what depends on it).
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data);
inline void WriteFileAtomic(const std::filesystem::path& path, const std::string& text) {
  WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace mirl::pack
