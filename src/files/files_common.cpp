// What the host file layer does the same way on every system (see host_files.h), written
// over the layer's own calls; posix_files.cpp and windows_files.cpp hold what differs.

#include "files/files_common.h"
#include "files/host_files.h"
#include "files/shown_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>

namespace mirl::files {

namespace fs = std::filesystem;

// Walks from separator to separator. The clamp with min turns "not found" into the end of the
// string, so the last name needs no extra case, and "a//b/" gives "a" and "b". "." and ".." come
// back as ordinary names, so a caller that must not leave its folder has to deal with them.
std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> out;
  for (size_t start = 0; start <= relative.size();) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    if (end > start) out.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Mixes a per-process seed with a call counter by the SplitMix64 steps. The atomic counter gives
// each concurrent call its own input.
std::string UniqueDigits() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t seed = [] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device() ^ ProcessNumber();
  }();
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(8, '0');
  // Takes the low 32 bits, lowest nibble first: low bits 1234ABCDh give "DCBA4321". The upper half
  // is dropped, so a name's uniqueness finally rests on CreateUnique's exclusive creation.
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = kHex[(z >> (4 * i)) & 0xF];
  return out;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the new one is taken over. Release empties the source,
    // so its destructor cannot close the same number a second time.
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

// Gives up ownership without closing: from here on the caller must close the number.
int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int Folder::ReadFile(const std::string& relative, size_t limit, std::vector<uint8_t>& bytes) const {
  bytes.clear();
  Descriptor file;
  if (const int error = OpenFile(relative, Access::kRead, file); error != 0) return error;
  uint8_t chunk[65536];
  // Checked between chunks, so the loop may overshoot before the trim below. With a limit of
  // 100,000, two full chunks give 131,072 bytes, cut to 100,001; a caller sees "too large" as a
  // size above the limit.
  while (bytes.size() <= limit) {
    int error = 0;
    const long long got = ReadSome(file.get(), chunk, sizeof chunk, error);
    if (got < 0) {
      bytes.clear();
      return error;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (bytes.size() > limit + 1) bytes.resize(limit + 1);
  return 0;
}

int ReadFully(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    int error = 0;
    const long long n = ReadSome(fd, bytes + done, size - done, error);
    // An end of file here means fewer bytes than the caller requires, so it is an error and not a
    // short success. The buffer may then be partly filled.
    if (n <= 0) return n == 0 ? EIO : error;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteFully(int fd, const void* buffer, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    int error = 0;
    const long long n = WriteSome(fd, bytes + done, size - done, error);
    // A write of zero bytes is reported as a full disk; without that case the loop would never
    // advance or end.
    if (n <= 0) return n == 0 ? ENOSPC : error;
    done += static_cast<size_t>(n);
  }
  return 0;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      stream_(other.stream_),
      temp_name_(std::move(other.temp_name_)),
      target_(std::move(other.target_)),
      error_(other.error_),
      mode_(other.mode_),
      streaming_(other.streaming_),
      finished_(other.finished_) {
  // A moved-from string need not be empty. Cleared, it keeps the source's destructor from removing
  // the temporary file that now belongs to this object.
  other.temp_name_.clear();
  other.stream_ = nullptr;
}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    // Must come before the members are replaced: the old temporary file can only be removed
    // through the old folder_.
    Abandon();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    stream_ = other.stream_;
    temp_name_ = std::move(other.temp_name_);
    target_ = std::move(other.target_);
    error_ = other.error_;
    mode_ = other.mode_;
    streaming_ = other.streaming_;
    finished_ = other.finished_;
    other.temp_name_.clear();
    other.stream_ = nullptr;
  }
  return *this;
}

// The output's name in a message, its control bytes escaped (a crafted script or program
// file may name an output with terminal escapes).
std::string ReplacingFile::Shown() const {
  return target_ == "-" ? std::string("standard output") : ShownText(target_.string());
}

std::string ReplacingFile::Refusal(const std::string& why) const { return Shown() + ": " + why; }

std::string ReplacingFile::Begin(const fs::path& target, Destination where) {
  Abandon();
  target_ = target;
  error_ = 0;
  streaming_ = false;
  finished_ = false;
  const bool streams = where == Destination::kFileOrStream;
  if (streams && target == "-") {
    if (const int e = OpenStandardOutput(); e != 0) return Refusal(ErrorText(e));
    streaming_ = true;
    return {};
  }
  // A bare name such as "out.png" has no parent path, so the current folder is opened for it.
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return Shown() + ": not a file name";
  int error = 0;
  folder_ = Folder::Open(parent, error);
  if (error != 0) return ShownText(parent.string()) + ": " + ErrorText(error);
  if (std::string refused = LookAtName(name, streams); !refused.empty()) return refused;
  // LookAtName may have opened a device or FIFO as a stream; there is then nothing to rename and
  // no temporary file is made.
  if (streaming_) return {};
  error = folder_.CreateUnique("", name + ".", ".part", temp_name_, file_);
  if (error != 0) {
    // With no name kept, a later Abandon does not try to remove a file that was not created.
    temp_name_.clear();
    return ShownText((parent / (name + ".*.part")).string()) +
           ": cannot be created: " + ErrorText(error);
  }
  return {};
}

std::string ReplacingFile::Begin(const Folder& folder, const std::string& name) {
  Abandon();
  target_ = folder.path() / name;
  error_ = 0;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return Shown() + ": not a file name";
  }
  folder_ = Folder();
  // The object holds its own descriptor of the folder, so the caller's Folder may close before
  // Commit or Abandon needs it.
  if (const int e = Duplicate(folder.fd_.get(), folder_.fd_); e != 0) {
    return ShownText(folder.path().string()) + ": " + ErrorText(e);
  }
  folder_.path_ = folder.path();
  const int error = folder_.CreateUnique("", name + ".", ".part", temp_name_, file_);
  if (error != 0) {
    temp_name_.clear();
    return ShownText((folder.path() / (name + ".*.part")).string()) +
           ": cannot be created: " + ErrorText(error);
  }
  return {};
}

bool ReplacingFile::Write(const void* data, size_t size) {
  // Once an error is noted nothing more is written, so later calls cannot hide a gap in the data.
  if (error_ != 0 || !file_.valid()) return false;
  if (const int error = WriteFully(file_.get(), data, size); error != 0) {
    Fail(error);
    return false;
  }
  return true;
}

// Flushes and closes: the file is complete (or the stream written), not yet renamed.
std::string ReplacingFile::Finish() {
  if (finished_) return {};
  // Reached when Begin failed or was not called, or after Abandon or Complete.
  if (temp_name_.empty() && !streaming_) return Shown() + ": nothing was written";
  if (stream_ != nullptr) {
    errno = 0;
    // Buffered data can fail as late as this flush. ferror also catches an earlier failed write
    // that left no errno, which is then reported as EIO.
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) Fail(errno != 0 ? errno : EIO);
    if (std::fclose(stream_) != 0) Fail(errno != 0 ? errno : EIO);
    stream_ = nullptr;
  }
  if (error_ == 0 && mode_ >= 0 && !streaming_) {
    if (const int e = ApplyMode(); e != 0) Fail(e);
  }
  // Closed even after an error. For a regular file a failing close counts as a failed write, since
  // some file systems report lost data only then.
  const int closed = file_.Reset();
  if (error_ == 0 && !streaming_) error_ = closed;
  if (error_ != 0) {
    const std::string message = Shown() + ": cannot be written: " + ErrorText(error_);
    Abandon();
    return message;
  }
  finished_ = true;
  return {};
}

std::string ReplacingFile::CommitTogether(std::span<ReplacingFile* const> files) {
  // Every file is completed before the first one takes its name, so a full disk at the second
  // leaves the first one's target untouched. On failure all are abandoned, the finished ones
  // included.
  for (ReplacingFile* file : files) {
    if (std::string e = file->Finish(); !e.empty()) {
      for (ReplacingFile* each : files) each->Abandon();
      return e;
    }
  }
  return PlaceTogether(files);
}

std::string ReplacingFile::Commit() {
  ReplacingFile* self = this;
  return CommitTogether(std::span<ReplacingFile* const>(&self, 1));
}

// Can be repeated, and leaves the object ready for another Begin. Both handles are closed before
// the removal, because Windows may refuse to delete an open file.
void ReplacingFile::Abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  file_.Reset();
  if (!temp_name_.empty() && folder_.valid()) RemoveTemporary();
  temp_name_.clear();
  streaming_ = false;
  finished_ = false;
}

std::string ReplacingFile::Complete(std::string& temp_name) {
  if (streaming_) return Shown() + ": is a stream, not a file of a folder";
  if (std::string e = Finish(); !e.empty()) return e;
  temp_name = temp_name_;
  temp_name_.clear();  // the file stays: Abandon closes what is left and removes nothing
  Abandon();
  return {};
}

std::string WriteFileReplacing(const fs::path& target, const void* data, size_t size) {
  ReplacingFile file;
  if (std::string e = file.Begin(target); !e.empty()) return e;
  // The result can be ignored: a failed write stays in error_, and Commit then returns its message
  // and removes the temporary file.
  file.Write(data, size);
  return file.Commit();
}

}  // namespace mirl::files
