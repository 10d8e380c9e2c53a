/*
 * Reads and writes the packer's files whole and builds the place prefix of its error messages.
 * ReadFileBytes settles the kind and size of its input before it allocates, and reports trouble
 * through Fail. WriteFileAtomic compares with what is on disk first and leaves the actual
 * replacing to the files helper.
 */
#include "io.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "error.h"
#include "files/host_files.h"

namespace mirl::pack {

std::string Where(const std::string& file, size_t line, size_t column) {
  std::string out = file;
  if (line != 0) {
    out += ':' + std::to_string(line);
    if (column != 0) out += ':' + std::to_string(column);
  }
  return out;
}

void Fail(const std::string& file, size_t line, size_t column, const std::string& what) {
  throw PackError(Where(file, line, column) + ": " + what);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  // substr clamps, so text shorter than three bytes needs no test of its own.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

Bytes ReadFileBytes(const std::filesystem::path& path, const std::string& shown_name,
                    size_t max_bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) Fail(shown_name, "is a folder, not a file");
  // Never waits on a FIFO or a device given by mistake: such an entry is refused at once.
  files::Descriptor file;
  uint64_t size = 0;
  if (const int e = files::OpenForReading(path, file, size); e != 0) {
    Fail(shown_name, e == files::kNotRegular
                         ? "is not a regular file"
                         : "cannot be opened for reading: " + files::ErrorText(e));
  }
  // Tested before the buffer is made, so max_bytes also bounds the memory taken.
  if (size > max_bytes) {
    Fail(shown_name, "is too large (" + std::to_string(size) + " bytes, at most " +
                         std::to_string(max_bytes) + ")");
  }
  Bytes data(static_cast<size_t>(size));
  int read_error = 0;
  if (size > 0 && !files::ReadFully(file.get(), data.data(), data.size(), read_error)) {
    Fail(shown_name, "cannot be read: " + files::ErrorText(read_error));
  }
  return data;
}

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data) {
  std::error_code error;
  // Equal sizes are required before the old content is read; an error here or a failed read leads
  // on to the write.
  if (std::filesystem::is_regular_file(path, error) &&
      std::filesystem::file_size(path, error) == data.size() && !error) {
    std::ifstream in(path, std::ios::binary);
    Bytes old(data.size());
    if (in && (data.empty() || in.read(reinterpret_cast<char*>(old.data()),
                                       static_cast<std::streamsize>(old.size())))) {
      if (std::equal(old.begin(), old.end(), data.begin())) return;
    }
  }
  // A fresh temporary file of a unique name beside `path`, renamed over it when complete.
  const std::string failed = files::WriteFileReplacing(path, data.data(), data.size());
  if (!failed.empty()) throw PackError(failed);
}

}  // namespace mirl::pack
