#pragma once
// Host file access for everything the project writes or reads on the host's disk: the DOS
// service's drives, the hosts' screenshots and sound capture, the packer and the dcl tool.
// One small interface; posix_files.cpp implements it for Linux and other POSIX systems,
// windows_files.cpp for Windows (CMakeLists.txt chooses), and files_common.cpp holds what
// both do the same way, over the calls declared here. Nothing outside this folder calls
// the host system's file calls directly.
//
// Two guarantees every caller relies on:
// - Nothing blocks on a host entry that is not a regular file (a FIFO, a device): such an
//   entry is refused as a file that cannot be opened.
// - A file written with ReplacingFile goes to a fresh temporary file of a unique name in
//   the target's folder, created exclusively and never through a link, and takes the final
//   name only when it is complete. It only ever takes the place of a regular file (or of a
//   link to one, the link itself replaced): a device, FIFO, socket or folder at the name,
//   or a link to one, is written as a stream where the caller allows it, else refused.
//
// Errors are errno values (0: no error). Names are UTF-8 (on Windows they become wide
// characters only here).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mirl::files {

// An owned host descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  // Closes the descriptor; the error of close(), 0 when there was none.
  int Reset();

 private:
  int fd_ = -1;
};

// The error for an entry that exists but is not a regular file (a folder, a FIFO, a
// device, a socket).
inline constexpr int kNotRegular = -1;

// The longest name of one entry and the longest path below a folder, in bytes, that every
// host reaches in one go: Linux's NAME_MAX and PATH_MAX (Windows takes 255 characters a
// name and, in the long form the layer uses, 32767 a path).
inline constexpr size_t kLongestName = 255;
inline constexpr size_t kLongestPath = 4096;

// How an entry below a Folder may be opened.
enum class Access : uint8_t { kRead, kWrite, kReadWrite };

enum class EntryKind : uint8_t {
  kMissing,  // no such entry
  kFile,     // a regular file (also through links that stay below the folder)
  kFolder,
  kOther,    // a FIFO, a device, a socket
  kOutside,  // a link that leads out of the folder or nowhere (dangling)
};

// A host folder held open: every name below it is reached through its descriptor, one
// component at a time, so that swapping a folder on the way for a link cannot lead out of
// it. Where the kernel can resolve links safely below a descriptor (Linux's openat2 with
// RESOLVE_BENEATH), a relative link that stays inside is followed; elsewhere every link is
// refused. Relative paths use '/' and name host entries exactly; "" is the folder itself.
class Folder {
 public:
  Folder() = default;
  // Opens `path` (links on the way to it are followed: the caller chose it).
  static Folder Open(const std::filesystem::path& path, int& error);
  bool valid() const { return fd_.valid(); }
  const std::filesystem::path& path() const { return path_; }

  // The names in the folder `relative` (without "." and ".."), sorted.
  int List(const std::string& relative, std::vector<std::string>& names) const;
  EntryKind KindOf(const std::string& relative) const;

  // Opens a regular file, never blocking (O_NONBLOCK while opening) and never following a
  // link at the last name; kNotRegular when the entry is no regular file.
  int OpenFile(const std::string& relative, Access access, Descriptor& out) const;
  // The bytes of the regular file `relative`, opened as OpenFile does and read to its end,
  // but at most `limit` + 1 of them (one more than `limit` tells a larger file).
  int ReadFile(const std::string& relative, size_t limit, std::vector<uint8_t>& bytes) const;
  // Creates or truncates a regular file (mode 0644 less the umask).
  int CreateFile(const std::string& relative, Descriptor& out) const;
  // Creates a new file of a unique name "<prefix><8 hex digits><suffix>" in the folder
  // `folder` (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644 less the umask). `name` is the name
  // made, without the folder.
  int CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix,
                   std::string& name, Descriptor& out) const;
  int MakeFolder(const std::string& relative) const;
  // Opens the folder `relative` below this one as a Folder of its own, never following a
  // link at its last name (ELOOP) and refusing an entry that is not a folder (ENOTDIR).
  Folder OpenFolder(const std::string& relative, int& error) const;
  // Removes the entry itself (a link, not where it leads); never a folder.
  int Remove(const std::string& relative) const;
  // Renames the entry itself; EEXIST when `to` exists (never replaced).
  int Rename(const std::string& from, const std::string& to) const;
  // Renames `from` over `to` in one step; `to` may be missing or a regular file (not a link,
  // a folder, a device): anything else stays and the answer is EEXIST.
  int Replace(const std::string& from, const std::string& to) const;
  // Whether the entry itself (not where a link leads) is a regular file.
  bool IsPlainFile(const std::string& relative) const;
  // Puts the entry `from` at `to` (two names directly in this folder) in one step, where
  // `to` is missing, a regular file or a link; what was at `to` is kept under `from`
  // (`kept`), where the kernel can swap two names (Linux's renameat2; elsewhere it is
  // replaced). kNotRegular or EISDIR, and nothing changed, when `to` holds anything else.
  int PlaceKeeping(const std::string& from, const std::string& to, bool& kept) const;
  // Undoes PlaceKeeping: the entry at `to` goes back to `from`, and what was kept to `to`.
  void Unplace(const std::string& from, const std::string& to, bool kept) const;
  // The size and the time of the last change of the entry itself (not where a link
  // leads), from its metadata alone; 0, or the error (ENOENT: there is none).
  int StampOf(const std::string& relative, uint64_t& size, int64_t& changed_ns) const;

  // Whether links below folders are followed on this system (see above).
  static bool FollowsLinksInside();

 private:
#if !defined(_WIN32)
  int OpenBelow(const std::string& relative, int flags, int mode, Descriptor& out) const;
  int OpenParent(const std::string& relative, Descriptor& parent, std::string& last) const;
#endif
  Descriptor fd_;
  std::filesystem::path path_;
  friend class ReplacingFile;
};

// Opens a host file named by the user or the program for reading: a path given on a
// command line, the program file. Refuses (kNotRegular) what is not a regular file,
// without blocking on it. `size` gets its size.
int OpenForReading(const std::filesystem::path& path, Descriptor& out, uint64_t& size);
// Opens a named file for reading only when it is a regular file of its own: no link at its
// last name (ELOOP) and no device (kNotRegular). `size` gets its size.
int OpenPlainFile(const std::filesystem::path& path, Descriptor& out, uint64_t& size);
// What a named host entry is, links followed (the user named it); a link that leads
// nowhere is kMissing.
EntryKind KindOfPath(const std::filesystem::path& path);
// Whether the open file's permission bits are `mode` now: they are, or they were set through
// the descriptor because the file is the user's own and has no other names. Where files
// have no such bits (Windows), always true.
bool KeepsMode(int fd, unsigned mode);
// The bits a new file's permissions lose (the umask); 0 where files have none.
unsigned CreationMask();
// Reads `size` bytes at the current position; an errno value on an error (EIO for a file
// that ends before them).
int ReadFully(int fd, void* buffer, size_t size);
// Writes all of `size` bytes, retrying short writes and interruptions; an errno value.
int WriteFully(int fd, const void* buffer, size_t size);

// Plain calls on an open descriptor, the same on every host system; interruptions are
// retried. Bytes read (0 at the end of the file) or written, or -1 with `error` set.
long long ReadSome(int fd, void* buffer, size_t size, int& error);
long long WriteSome(int fd, const void* buffer, size_t size, int& error);
// Moves the position (SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1 with `error`.
long long SeekTo(int fd, long long offset, int whence, int& error);
// Sets the file's length.
int Truncate(int fd, uint64_t size);
int SizeOf(int fd, uint64_t& size);
// Whether two descriptors are the same file.
bool SameFile(int a, int b);
// A second descriptor for the same open file (its own close, the same position).
int Duplicate(int fd, Descriptor& out);
// An advisory lock of the whole file, held until the descriptor closes: exclusive, waited
// for or not (EWOULDBLOCK when another holds it).
int LockExclusive(int fd, bool wait);
// Whether an error means that the disk is full (or a file-size limit was met).
bool IsDiskFull(int error);
// Whether the standard stream `fd` (0, 1, 2) is a terminal or console window.
bool IsTerminal(int fd);
// The running program's own file, empty when the system does not say.
std::filesystem::path OwnProgramFile();

// The program's arguments in UTF-8: on POSIX systems argv as it is, on Windows the wide
// command line (argv there is in the ANSI code page, which cannot hold every name).
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// A host error in words ("No space left on device", "not a regular file").
std::string ErrorText(int error);

// Where a ReplacingFile may write besides a regular file.
enum class Destination : uint8_t {
  // A regular file only: a device, FIFO, socket or folder at the name, or a link to one,
  // is refused with a message, before anything is written.
  kFile,
  // Also "-" (standard output), a character device or a FIFO with a reader (or a link to
  // one), written to as a stream; a FIFO without a reader is refused, never waited on.
  kFileOrStream,
};

// A file written under a unique temporary name in the folder of its final name and renamed
// over that name only when complete. Without Commit (an error, an exception, an early
// return) the temporary file is removed and the final name keeps what it had. The rename
// takes the place of a regular file only: where the kernel can swap two names in one step
// (Linux's renameat2), the entry found at the name is swapped out, checked, and either
// removed or swapped back, so a device or FIFO planted at the last moment stays as it is.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file for `target` (or opens the stream, see Destination). "" on
  // success, else what went wrong, naming the file.
  std::string Begin(const std::filesystem::path& target, Destination where = Destination::kFile);
  // A temporary file for the file `name` directly in `folder`, which is held open already:
  // nothing on the way to it is looked up again by its path (a folder swapped for a link
  // meanwhile changes nothing).
  std::string Begin(const Folder& folder, const std::string& name);
  int fd() const { return file_.get(); }
  const std::filesystem::path& target() const { return target_; }
  // Whether the output is a stream (standard output, a device, a FIFO), not a file.
  bool streaming() const { return streaming_; }
  // The permission bits the file gets when it is complete (before it takes its name; the
  // caller takes the umask into account). Without it: 0644 less the umask.
  void SetMode(unsigned mode) { mode_ = static_cast<int>(mode); }
  // Appends bytes; false after any error (the first error is kept for Commit's message).
  bool Write(const void* data, size_t size);
  // A stdio stream on the temporary file, for writers that need one (libpng); owned here,
  // flushed and closed by Commit. nullptr when it cannot be made.
  std::FILE* Stream();
  // Notes an error found by the caller (a writer that wrote through fd()).
  void Fail(int error) {
    if (error_ == 0) error_ = error;
  }
  // Closes and renames; "" on success, else the message (naming the file). A disk that is
  // full or a file-size limit both read as "the disk is full".
  std::string Commit();
  // Gives up: the temporary file goes.
  void Abandon();
  // Completes the file under its temporary name without renaming it, and hands that name
  // over (for a file begun in a held Folder): the file stays there, complete, for the
  // caller to put in place (Folder::PlaceKeeping) or remove. "" or the message.
  std::string Complete(std::string& temp_name);

  // Commits several files as one: each is completed, then each takes its name with the
  // entries they replace kept aside; if one cannot, those already in place are put back,
  // so the names hold either all the new files or all the old ones. (Without renameat2,
  // each name is checked before the first rename.) "" or the first message.
  static std::string CommitTogether(std::span<ReplacingFile* const> files);

 private:
  std::string Finish();
  std::string Refusal(const std::string& why) const;
  int Place(bool& swapped);
  void Unplace(bool swapped);
  std::string Shown() const;
  // What each system does its own way (the rest is files_common.cpp): a second descriptor
  // for standard output; the look at what stands at `name` in folder_ before the temporary
  // file is made ("" to make it, or a stream opened there, or the refusal); the permission
  // bits of SetMode on the complete file (an errno value); the removal of the temporary file.
  // Puts every completed file of CommitTogether in its place, or none of them.
  static std::string PlaceTogether(std::span<ReplacingFile* const> files);
  int OpenStandardOutput();
  std::string LookAtName(const std::string& name, bool streams);
  int ApplyMode();
  void RemoveTemporary();

  Folder folder_;
  Descriptor file_;
  std::FILE* stream_ = nullptr;
  std::string temp_name_;
  std::filesystem::path target_;
  int error_ = 0;
  int mode_ = -1;
  bool streaming_ = false;
  bool finished_ = false;
};

// Writes `data` to `target` through a ReplacingFile. "" on success, else the message.
std::string WriteFileReplacing(const std::filesystem::path& target, const void* data, size_t size);

// Ignores SIGXFSZ, so that a file-size limit makes writes fail with EFBIG (handled as a full
// disk) instead of killing the program with a temporary file left behind. Every program of
// the project calls it first thing.
void IgnoreFileSizeSignal();

}  // namespace mirl::files
