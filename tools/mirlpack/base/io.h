#pragma once
// Whole-file reading and writing for the packer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/host_files.h"

namespace mirl::pack {

using Bytes = std::vector<uint8_t>;

// Reads a whole file; throws PackError naming `shown_name` when it cannot be read or is
// larger than `max_bytes`.
Bytes ReadFileBytes(const std::filesystem::path& path, const std::string& shown_name,
                    size_t max_bytes = size_t{256} << 20);

// Reads the file `relative` (a path as a source names it, '/' between names) below the
// issue folder held in `folder`, never leaving it: an absolute path, a ".." or a link that
// leads out of the folder is refused with `named_at` (file:line:column of the naming);
// other faults name `shown_name`.
Bytes ReadSourceFile(const files::Folder& folder, const std::string& relative,
                     const std::string& shown_name, const std::string& named_at, size_t max_bytes);

// The text without a UTF-8 byte-order mark at its start (editors may write one).
std::string_view WithoutByteOrderMark(std::string_view text);

// Writes `data` to `path` through a temporary file beside it and a rename, so that a
// reader never sees half a file; a device, FIFO, socket or folder at `path` (or a link to
// one) is refused, never replaced. When `path` is a regular file of its own (not a link)
// that already holds exactly these bytes it is left alone (its time stamp too, so that a
// build does not redo what depends on it). With `mode` >= 0 the file gets these
// permission bits (the unchanged file too, through its own descriptor).
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data,
                     int mode = -1);

// Refuses at once, before any work, an output name where a device, FIFO or socket stands
// (or a link to one): no writer of the packer replaces such an entry (WriteFileAtomic and
// OutputSet refuse it again when they write).
void CheckOutputName(const std::filesystem::path& path);

// The output files of one command, written each to its temporary file and put in place
// together (files::ReplacingFile::CommitTogether): all of them, or on an error none. A file
// that already holds its bytes is left alone, as by WriteFileAtomic.
class OutputSet {
 public:
  void Add(const std::filesystem::path& path, std::span<const uint8_t> data);
  void Add(const std::filesystem::path& path, const std::string& text) {
    Add(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Throws PackError with the first problem; nothing is replaced then.
  void Commit();

 private:
  std::vector<files::ReplacingFile> files_;
};
inline void WriteFileAtomic(const std::filesystem::path& path, const std::string& text) {
  WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace mirl::pack
