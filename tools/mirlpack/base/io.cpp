#include "base/io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>

#include "base/error.h"
#include "files/host_files.h"
#include "files/shown_text.h"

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

std::string ErrorList::Text() const {
  if (messages_.size() == 1) return messages_.front();
  std::string text = std::to_string(messages_.size()) + " errors in the issue's sources" +
                     (messages_.size() >= kLimit ? " (the build stopped there)" : "") + ":";
  for (const std::string& message : messages_) text += "\n" + message;
  return text;
}

void ErrorList::Add(const std::string& message) {
  messages_.push_back(message);
  if (messages_.size() >= kLimit) throw TooManyErrors(Text());
}

void ErrorList::ThrowIfAny() const {
  if (!messages_.empty()) throw PackError(Text());
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

namespace {

// The `size` bytes of the open `file`, refused beyond `max_bytes`.
Bytes ReadOpened(const files::Descriptor& file, uint64_t size, const std::string& shown_name,
                 size_t max_bytes) {
  if (size > max_bytes) {
    Fail(shown_name, "is too large (" + std::to_string(size) + " bytes, at most " +
                         std::to_string(max_bytes) + ")");
  }
  Bytes data(static_cast<size_t>(size));
  if (const int read_error = size > 0 ? files::ReadFully(file.get(), data.data(), data.size()) : 0;
      read_error != 0) {
    Fail(shown_name, "cannot be read: " + files::ErrorText(read_error));
  }
  return data;
}

}  // namespace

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
  return ReadOpened(file, size, shown_name, max_bytes);
}

Bytes ReadSourceFile(const files::Folder& folder, const std::string& relative,
                     const std::string& shown_name, const std::string& named_at, size_t max_bytes) {
  std::string quoted = "'";
  quoted += files::ShownText(relative);
  quoted += '\'';
  if (relative.empty()) Fail(named_at, "a file name is missing");
  if (relative[0] == '/') {
    Fail(named_at, quoted + " is an absolute path: sources must lie in the issue folder");
  }
  // The names between the slashes: "." and empty ones are dropped, ".." refused.
  std::string below;
  for (size_t start = 0; start <= relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string name = relative.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      Fail(named_at, quoted + " goes up out of the issue folder ('..'): sources must lie in it");
    }
    if (name.size() > files::kLongestName) {
      Fail(named_at, std::string("'").append(files::ShownText(name.substr(0, 40))) +
                         "...' is too long a name (" + std::to_string(name.size()) +
                         " bytes, at most " + std::to_string(files::kLongestName) + ")");
    }
    below += (below.empty() ? "" : "/") + name;
  }
  // The host reaches no longer path in one go; said as it is, not as a link leading out.
  if (below.size() >= files::kLongestPath) {
    Fail(named_at, quoted.substr(0, 41) + "...' is too long a path (" +
                       std::to_string(below.size()) + " bytes, at most " +
                       std::to_string(files::kLongestPath - 1) + ")");
  }
  switch (folder.KindOf(below)) {
    case files::EntryKind::kFolder: Fail(shown_name, "is a folder, not a file");
    case files::EntryKind::kOther: Fail(shown_name, "is not a regular file");
    case files::EntryKind::kOutside:
      Fail(named_at,
           quoted + " is a link that leads out of the issue folder or nowhere" +
               (files::Folder::FollowsLinksInside() ? std::string()
                                                    : " (links are not followed on this system)"));
    case files::EntryKind::kMissing:
    case files::EntryKind::kFile: break;
  }
  files::Descriptor file;
  if (const int e = folder.OpenFile(below, files::Access::kRead, file); e != 0) {
    if (e == EXDEV || e == ELOOP) {
      Fail(named_at, quoted + " is a link that leads out of the issue folder");
    }
    Fail(shown_name, e == files::kNotRegular
                         ? "is not a regular file"
                         : "cannot be opened for reading: " + files::ErrorText(e));
  }
  uint64_t size = 0;
  if (const int e = files::SizeOf(file.get(), size); e != 0) {
    Fail(shown_name, "cannot be read: " + files::ErrorText(e));
  }
  return ReadOpened(file, size, shown_name, max_bytes);
}

namespace {

// Whether `path` is a regular file of its own (no link) holding exactly `data`; its
// descriptor is left in `out` then.
bool HoldsAlready(const std::filesystem::path& path, std::span<const uint8_t> data,
                  files::Descriptor& out) {
  files::Descriptor file;
  uint64_t size = 0;
  if (files::OpenPlainFile(path, file, size) != 0 || size != data.size()) return false;
  Bytes old(data.size());
  if (!data.empty() && files::ReadFully(file.get(), old.data(), old.size()) != 0) return false;
  if (!std::equal(old.begin(), old.end(), data.begin())) return false;
  out = std::move(file);
  return true;
}

}  // namespace

void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> data, int mode) {
  files::Descriptor same;
  if (HoldsAlready(path, data, same)) {
    // The permissions are set on the file itself, through its descriptor (never by a name,
    // which a link could lead elsewhere); a file of another owner, or one with other names
    // (hard links) whose mode would change with it, is replaced instead.
    if (mode < 0 || files::KeepsMode(same.get(), static_cast<unsigned>(mode))) return;
  }
  // A fresh temporary file of a unique name beside `path`, renamed over it when complete.
  files::ReplacingFile file;
  if (std::string e = file.Begin(path); !e.empty()) throw PackError(e);
  if (mode >= 0) file.SetMode(static_cast<unsigned>(mode));
  file.Write(data.data(), data.size());
  if (std::string e = file.Commit(); !e.empty()) throw PackError(e);
}

void CheckOutputName(const std::filesystem::path& path) {
  // A new name, a link that leads nowhere, a file or a folder (said when written) are fine.
  if (files::KindOfPath(path) != files::EntryKind::kOther) return;
  Fail(path.string(),
       "is not a regular file (a device, FIFO or socket, or a link to one); it is not replaced");
}

void OutputSet::Add(const std::filesystem::path& path, std::span<const uint8_t> data) {
  files::Descriptor same;
  if (HoldsAlready(path, data, same)) return;
  files::ReplacingFile file;
  if (std::string e = file.Begin(path); !e.empty()) throw PackError(e);
  file.Write(data.data(), data.size());
  files_.push_back(std::move(file));
}

void OutputSet::Commit() {
  std::vector<files::ReplacingFile*> all;
  for (auto& file : files_) all.push_back(&file);
  const std::string failed = files::ReplacingFile::CommitTogether(all);
  files_.clear();
  if (!failed.empty()) throw PackError(failed);
}

}  // namespace mirl::pack
