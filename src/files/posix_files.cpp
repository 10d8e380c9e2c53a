// The host file layer on POSIX systems (see host_files.h). On Linux, names below a held
// folder are resolved by openat2 with RESOLVE_BENEATH; where that call is missing or
// refused, component by component with openat and O_NOFOLLOW.

#include "files/files_common.h"
#include "files/host_files.h"
#include "files/shown_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace mirl::files {

namespace fs = std::filesystem;

namespace {

// Permissions asked for when CreateFile and CreateUnique make a file; the process umask still
// takes bits away, so 0644 under a umask of 077 becomes 0600.
constexpr int kFileMode = 0644;

#if defined(__linux__) && defined(SYS_openat2)
// 1: openat2 works; 0: not yet tried; -1: missing or refused (old kernel, seccomp).
std::atomic<int> g_openat2{0};

// Same shape as openat, so a failure comes back as -1 with the reason in errno. A lookup that
// would leave `dir`, by "..", an absolute link or a link leading out, fails with EXDEV.
int OpenAt2(int dir, const char* path, int flags, int mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  // The kernel answers EINVAL when a mode is given without O_CREAT, so callers may pass any mode
  // and it is dropped here.
  how.mode = (flags & O_CREAT) != 0 ? static_cast<uint64_t>(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dir, path, &how, sizeof how));
}

// Tries the call once on the current folder and keeps the answer for the whole process. Threads
// that arrive together may each probe; that costs an extra open and no more.
bool HaveOpenAt2() {
  int state = g_openat2.load();
  if (state == 0) {
    const int fd = OpenAt2(AT_FDCWD, ".", O_PATH | O_CLOEXEC, 0);
    // Only ENOSYS and EPERM count as absence. Another error, such as EMFILE when descriptors run
    // out, still shows that the call exists, so it must not switch the process to the slower walk
    // for good.
    state = fd >= 0 || (errno != ENOSYS && errno != EPERM) ? 1 : -1;
    if (fd >= 0) ::close(fd);
    g_openat2.store(state);
  }
  return state > 0;
}
#else
bool HaveOpenAt2() { return false; }
int OpenAt2(int, const char*, int, int) {
  errno = ENOSYS;
  return -1;
}
#endif

// What stands at `name` in the folder `dir`: whether a rename may take its place (missing,
// a regular file, or a link that leads to one or nowhere, the link itself replaced).
enum class Standing : uint8_t { kFree, kReplaceable, kFolder, kOther };

// With `links` false, a link is kOther wherever it leads; with `links` true, it is judged by what
// it leads to. So a link to a folder gives kFolder in one case and kOther in the other.
Standing StandingOf(int dir, const char* name, bool links) {
  struct stat info {};
  if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return Standing::kFree;
  if (S_ISREG(info.st_mode)) return Standing::kReplaceable;
  if (S_ISDIR(info.st_mode)) return Standing::kFolder;
  if (!S_ISLNK(info.st_mode) || !links) return Standing::kOther;
  if (::fstatat(dir, name, &info, 0) != 0) return Standing::kReplaceable;  // leads nowhere
  if (S_ISREG(info.st_mode)) return Standing::kReplaceable;
  return S_ISDIR(info.st_mode) ? Standing::kFolder : Standing::kOther;
}

// Puts the entry `from` at `to` (both in `dir`) when what is at `to` may be replaced. Where
// the kernel swaps two names in one step, the old entry is swapped out to `from`
// (`swapped`), checked there, and swapped back when it may not be replaced: a device or
// FIFO put at `to` at the last moment is never lost. kNotRegular (or EISDIR) when `to`
// holds something else.
int PlaceEntry(int dir, const char* from, const char* to, bool links, bool& swapped) {
  swapped = false;
#if defined(__linux__)
  // Another round is needed only when `to` vanishes between the two renames. The bound keeps a
  // name that comes and goes from holding the loop for ever; after 16 rounds the plain check and
  // rename below decides.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A free name is taken here without a swap, so `swapped` stays false and nothing is left under
    // `from`.
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means that the file system or kernel does not know the flag, not that the
    // names are bad, so the portable path below takes over.
    if (errno == EINVAL || errno == ENOSYS) break;
    if (errno != EEXIST) return errno;
    if (::renameat2(dir, from, dir, to, RENAME_EXCHANGE) != 0) {
      if (errno == ENOENT) continue;  // gone in between: try again
      if (errno == EINVAL || errno == ENOSYS) break;
      return errno;
    }
    // After the exchange the old entry bears the name `from`, so that is the name to look at. From
    // here `to` already holds the new file.
    const Standing old = StandingOf(dir, from, links);
    if (old == Standing::kReplaceable || old == Standing::kFree) {
      swapped = true;
      return 0;
    }
    ::renameat2(dir, from, dir, to, RENAME_EXCHANGE);  // put it back as it was
    return old == Standing::kFolder ? EISDIR : kNotRegular;
  }
#endif
  // Without a swap in one step: check, then rename.
  const Standing old = StandingOf(dir, to, links);
  if (old == Standing::kFolder) return EISDIR;
  if (old == Standing::kOther) return kNotRegular;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

// Clears this one flag and keeps the others, such as O_APPEND. The flag was wanted just for the
// open, so that a FIFO could not make it wait; later reads and writes should block as usual.
int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
  return 0;
}

}  // namespace

uint64_t ProcessNumber() { return static_cast<uint64_t>(::getpid()); }

int Descriptor::Reset() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Forgotten even when close reports an error: on Linux the number is already free by then, and a
  // second close could hit a descriptor that another thread has just been given.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

// Links in `path` are followed here, since the caller names the folder itself; the limits apply to
// names below it. On failure the Folder holds no valid descriptor, and OpenBelow then answers
// EBADF.
Folder Folder::Open(const fs::path& path, int& error) {
  Folder folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  error = fd < 0 ? errno : 0;
  folder.fd_ = Descriptor(fd);
  folder.path_ = path;
  return folder;
}

// With openat2, a link that stays below the folder is followed; the walk by single names refuses
// links, so the same tree can give different answers on different kernels.
bool Folder::FollowsLinksInside() { return HaveOpenAt2(); }

// The one way by which the methods below reach a name under the held folder. An empty `relative`
// means the folder itself. `out` is set only on success.
int Folder::OpenBelow(const std::string& relative, int flags, int mode, Descriptor& out) const {
  flags |= O_CLOEXEC;
  if (!fd_.valid()) return EBADF;
  const std::vector<std::string> names = Components(relative);
  for (const std::string& name : names) {
    if (name == "." || name == "..") return EXDEV;  // never made by callers; never followed
  }
  if (HaveOpenAt2()) {
    int fd;
    // EAGAIN means that a rename or mount elsewhere kept the kernel from proving that the lookup
    // stayed below the folder; asking again is the documented answer.
    do {
      fd = OpenAt2(fd_.get(), relative.empty() ? "." : relative.c_str(), flags, mode);
    } while (fd < 0 && (errno == EAGAIN || errno == EINTR));
    if (fd < 0) return errno;
    out = Descriptor(fd);
    return 0;
  }
  // One name at a time, each opened below the one before without following a link.
  Descriptor here;
  int at = fd_.get();
  // For "a/b/c", "a" and "b" are opened as O_PATH folders and "c" with the caller's flags. An
  // empty list skips the loop and opens "." after it.
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    // O_PATH needs no read permission on the folders in between. With O_NOFOLLOW, a link in the
    // last place fails, unless the caller asked for O_PATH: then the link itself is opened, which
    // KindOf counts on.
    const int step_flags =
        last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd;
    do {
      fd = ::openat(at, names[i].c_str(), step_flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    if (last) {
      out = Descriptor(fd);
      return 0;
    }
    // `here` keeps the folder of this step open while `at` borrows its number for the next openat;
    // the held folder's own descriptor is never put in `here`.
    here = Descriptor(fd);
    at = here.get();
  }
  const int fd = ::openat(fd_.get(), ".", flags, mode);  // the folder itself
  if (fd < 0) return errno;
  out = Descriptor(fd);
  return 0;
}

// Splits "a/b/c" into the opened folder "a/b" and the name "c"; a bare "c" gives the held folder.
// Callers then use the *at calls on that last name, which lets them act on a link itself instead
// of its target. "a/" has an empty last name and gives EINVAL, as does an empty path.
int Folder::OpenParent(const std::string& relative, Descriptor& parent, std::string& last) const {
  const size_t slash = relative.rfind('/');
  last = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return EINVAL;
  return OpenBelow(slash == std::string::npos ? std::string() : relative.substr(0, slash),
                   O_PATH | O_DIRECTORY, 0, parent);
}

int Folder::List(const std::string& relative, std::vector<std::string>& names) const {
  Descriptor folder;
  if (const int e = OpenBelow(relative, O_RDONLY | O_DIRECTORY, 0, folder); e != 0) return e;
  DIR* dir = ::fdopendir(folder.get());
  if (dir == nullptr) return errno;
  // On failure above, `folder` still owns the descriptor and closes it; after success closedir
  // does, so keeping it here would close it twice.
  folder.Release();  // the DIR owns it now
  names.clear();
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // be zero beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
  }
  // Saved before closedir and sort can change errno. On an error the names read so far stay in
  // `names`.
  const int error = errno;
  ::closedir(dir);
  // The file system gives entries in no fixed order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return error;
}

EntryKind Folder::KindOf(const std::string& relative) const {
  Descriptor entry;
  // O_PATH looks at the entry without opening its contents, so a FIFO does not block, a device is
  // not touched and an unreadable file still has a kind.
  const int error = OpenBelow(relative, O_PATH, 0, entry);
  if (error == 0) {
    struct stat info {};
    if (::fstat(entry.get(), &info) != 0) return EntryKind::kMissing;
    if (S_ISREG(info.st_mode)) return EntryKind::kFile;
    if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
    if (S_ISLNK(info.st_mode)) return EntryKind::kOutside;  // a link, where none is followed
    return EntryKind::kOther;
  }
  if (error == ENOENT) {
    // The name may be there as a link that leads nowhere.
    Descriptor parent;
    std::string last;
    struct stat info {};
    if (OpenParent(relative, parent, last) == 0 &&
        ::fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return EntryKind::kOutside;
    }
    return EntryKind::kMissing;
  }
  // A name in the middle is not a folder, as in "a/b" where "a" is a file, so nothing can stand
  // below it.
  if (error == ENOTDIR) return EntryKind::kMissing;
  // Other errors, such as EACCES on a folder in between, also end here, so a name that could not
  // be looked at is not reported as missing.
  return EntryKind::kOutside;  // EXDEV, ELOOP: a link out of the folder
}

int Folder::OpenFile(const std::string& relative, Access access, Descriptor& out) const {
  // Indexed by the value of `access`, so the order must match the enum: read, write, both.
  static constexpr int kFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  Descriptor file;
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type is checked on the opened descriptor, so a
  // change of the name in between cannot matter.
  const int error =
      OpenBelow(relative, kFlags[static_cast<int>(access)] | O_NONBLOCK | O_NOCTTY, 0, file);
  if (error == ENXIO) return kNotRegular;  // a FIFO without a reader
  if (error != 0) return error;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return kNotRegular;
  if (const int e = ClearNonBlocking(file.get()); e != 0) return e;
  out = std::move(file);
  return 0;
}

// Opens an existing file or makes a new one. O_TRUNC is left out on purpose of order: the type is
// checked first, and ftruncate empties the file as the last step that can fail.
int Folder::CreateFile(const std::string& relative, Descriptor& out) const {
  Descriptor file;
  const int error = OpenBelow(relative, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, kFileMode, file);
  if (error == ENXIO) return kNotRegular;
  if (error != 0) return error;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return kNotRegular;  // checked before anything is cut
  if (const int e = ClearNonBlocking(file.get()); e != 0) return e;
  if (::ftruncate(file.get(), 0) != 0) return errno;
  out = std::move(file);
  return 0;
}

// O_EXCL makes the kernel refuse a name that exists, so the file is new. With folder "out", prefix
// "a", digits "17" and suffix ".tmp", `name` is "a17.tmp" without the folder, and "out/a17.tmp" is
// opened. Only a taken name is tried again, up to 64 times.
int Folder::CreateUnique(const std::string& folder, const std::string& prefix,
                         const std::string& suffix, std::string& name, Descriptor& out) const {
  for (int attempt = 0; attempt < 64; ++attempt) {
    name = prefix + UniqueDigits() + suffix;
    const std::string relative = folder.empty() ? name : folder + "/" + name;
    const int error =
        OpenBelow(relative, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, kFileMode, out);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Makes one level only; the parent must exist, and an existing entry of that name gives EEXIST.
// The umask lowers 0777.
int Folder::MakeFolder(const std::string& relative) const {
  Descriptor parent;
  std::string last;
  if (const int e = OpenParent(relative, parent, last); e != 0) return e;
  return ::mkdirat(parent.get(), last.c_str(), 0777) == 0 ? 0 : errno;
}

// The result carries a path even on failure, so `error` is what tells whether it can be used.
Folder Folder::OpenFolder(const std::string& relative, int& error) const {
  Folder folder;
  error = OpenBelow(relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, folder.fd_);
  if (error == ENOTDIR) {
    // O_DIRECTORY answers a link with ENOTDIR: say that it is a link.
    Descriptor parent;
    std::string last;
    struct stat info {};
    if (OpenParent(relative, parent, last) == 0 &&
        ::fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      error = ELOOP;
    }
  }
  folder.path_ = relative.empty() ? path_ : path_ / relative;
  return folder;
}

// Without AT_REMOVEDIR a folder is refused, and a link is removed itself, not its target.
int Folder::Remove(const std::string& relative) const {
  Descriptor parent;
  std::string last;
  if (const int e = OpenParent(relative, parent, last); e != 0) return e;
  return ::unlinkat(parent.get(), last.c_str(), 0) == 0 ? 0 : errno;
}

int Folder::Rename(const std::string& from, const std::string& to) const {
  Descriptor from_parent, to_parent;
  std::string from_last, to_last;
  if (const int e = OpenParent(from, from_parent, from_last); e != 0) return e;
  if (const int e = OpenParent(to, to_parent, to_last); e != 0) return e;
#if defined(__linux__)
  if (::renameat2(from_parent.get(), from_last.c_str(), to_parent.get(), to_last.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // Real failures, EEXIST among them, end here; only a missing flag leads on to the two-step way.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // Without an atomic "no replace": check, then rename.
  struct stat info {};
  if (::fstatat(to_parent.get(), to_last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_parent.get(), from_last.c_str(), to_parent.get(), to_last.c_str()) == 0
             ? 0
             : errno;
}

// Puts `from` in the place of a regular file or a free name. Links are not accepted at `to`: a
// link, device or folder there gives EEXIST and stays.
int Folder::Replace(const std::string& from, const std::string& to) const {
  Descriptor from_parent, to_parent;
  std::string from_last, to_last;
  if (const int e = OpenParent(from, from_parent, from_last); e != 0) return e;
  if (const int e = OpenParent(to, to_parent, to_last); e != 0) return e;
  struct stat a {
  }, b{};
  if (::fstat(from_parent.get(), &a) != 0 || ::fstat(to_parent.get(), &b) != 0) return errno;
  // Device and inode together identify a folder, so "a/x" and "a/y" pass even though the parent
  // was opened twice. PlaceEntry takes a single folder for both names, which this check makes
  // true.
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return EXDEV;  // one folder only
  bool swapped = false;
  const int error = PlaceEntry(to_parent.get(), from_last.c_str(), to_last.c_str(), false, swapped);
  if (error == kNotRegular || error == EISDIR) return EEXIST;
  // After a swap the old file stands under the name `from`; removing it completes the replacement.
  // A failure to remove is not reported, since `to` already holds the new file.
  if (error == 0 && swapped) ::unlinkat(to_parent.get(), from_last.c_str(), 0);  // the old file
  return error;
}

// Judges the entry itself: a link to a regular file is false, and so is a failed lookup.
bool Folder::IsPlainFile(const std::string& relative) const {
  Descriptor parent;
  std::string last;
  struct stat info {};
  return OpenParent(relative, parent, last) == 0 &&
         ::fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode);
}

// Both names go straight to the rename below the held folder, without OpenParent, so they must be
// plain entry names. When `kept` comes back true, the old entry waits under `from`; the caller
// must hand that value to Unplace to undo the step.
int Folder::PlaceKeeping(const std::string& from, const std::string& to, bool& kept) const {
  return PlaceEntry(fd_.get(), from.c_str(), to.c_str(), true, kept);
}

// Reverses PlaceKeeping: a kept entry is swapped back, otherwise the new file returns to `from`,
// and on Linux not over something that has since appeared there. No result is given.
void Folder::Unplace(const std::string& from, const std::string& to, bool kept) const {
#if defined(__linux__)
  if (kept) {
    ::renameat2(fd_.get(), from.c_str(), fd_.get(), to.c_str(), RENAME_EXCHANGE);
    return;
  }
  ::renameat2(fd_.get(), to.c_str(), fd_.get(), from.c_str(), RENAME_NOREPLACE);
#else
  (void)kept;
  ::renameat(fd_.get(), to.c_str(), fd_.get(), from.c_str());
#endif
}

// Takes the size and the time of the last content change from the entry itself, not from a link's
// target.
int Folder::StampOf(const std::string& relative, uint64_t& size, int64_t& changed_ns) const {
  Descriptor parent;
  std::string last;
  struct stat info {};
  if (const int e = OpenParent(relative, parent, last); e != 0) return e;
  if (::fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  size = static_cast<uint64_t>(info.st_size);
  // Seconds are widened to 64 bits before the product: 2 s and 5 ns give 2000000005.
  changed_ns = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return 0;
}

// Follows links in `path`, unlike OpenPlainFile. `size` is the size at the time of opening and may
// be out of date later.
int OpenForReading(const fs::path& path, Descriptor& out, uint64_t& size) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return errno == ENXIO ? kNotRegular : errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return kNotRegular;
  if (const int e = ClearNonBlocking(file.get()); e != 0) return e;
  size = static_cast<uint64_t>(info.st_size);
  out = std::move(file);
  return 0;
}

// Starts again when a signal interrupts it. May return fewer bytes than asked for, and 0 at the
// end of the file; `error` is set only with -1.
long long ReadSome(int fd, void* buffer, size_t size, int& error) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

// May write less than `size`, so a caller with more to write must go on from the returned count.
long long WriteSome(int fd, const void* buffer, size_t size, int& error) {
  for (;;) {
    const ssize_t n = ::write(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

long long SeekTo(int fd, long long offset, int whence, int& error) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) error = errno;
  return at;
}

// Also lengthens a file; the added part reads as zeros.
int Truncate(int fd, uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SizeOf(int fd, uint64_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  size = static_cast<uint64_t>(info.st_size);
  return 0;
}

// True for separate opens and for two hard links of one file, since device and inode are compared.
// A failed fstat counts as different.
bool SameFile(int a, int b) {
  struct stat x {
  }, y{};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The copy shares the file position and any flock lock with `fd`, and is closed on exec from the
// start.
int Duplicate(int fd, Descriptor& out) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  out = Descriptor(copy);
  return 0;
}

// Without `wait`, a lock held elsewhere gives EWOULDBLOCK. The lock belongs to the open file, not
// the number, so it lasts until it is released or the last duplicate is closed.
int LockExclusive(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int OpenPlainFile(const fs::path& path, Descriptor& out, uint64_t& size) {
  // O_NOFOLLOW concerns the last name only: a link there fails with ELOOP, while links in the
  // folders before it are followed.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return errno == ENXIO ? kNotRegular : errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return kNotRegular;
  if (const int e = ClearNonBlocking(file.get()); e != 0) return e;
  size = static_cast<uint64_t>(info.st_size);
  out = std::move(file);
  return 0;
}

// Follows links, so one that leads nowhere is kMissing here, where Folder::KindOf would say
// kOutside.
EntryKind KindOfPath(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return EntryKind::kMissing;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

bool KeepsMode(int fd, unsigned mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  // The mask drops the file type: 0100644 becomes 0644 and can be compared with `mode`.
  if ((info.st_mode & 07777) == static_cast<mode_t>(mode)) return true;
  // The mode is changed only on a file owned by this user with a single name; with a second hard
  // link, the change would show under that other name too.
  return info.st_uid == ::geteuid() && info.st_nlink == 1 &&
         ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
}

unsigned CreationMask() {
  // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process: files made by another thread in between would miss it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<unsigned>(mask);
}

// A file size limit (EFBIG) and a used-up quota (EDQUOT) count as a full disk, and ErrorText words
// them alike.
bool IsDiskFull(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// The strings are all in place before pointers are taken, because a growing vector would move
// them. The closing null matches the form of argv.
Utf8Arguments::Utf8Arguments(int argc, char** argv) : strings_(argv, argv + argc) {
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

bool IsTerminal(int fd) { return ::isatty(fd) != 0; }

// Gives an empty path where /proc is not mounted.
fs::path OwnProgramFile() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

std::string ErrorText(int error) {
  switch (error) {
    case 0: return "no error";
    case kNotRegular: return "not a regular file";
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return "the disk is full";
    default: return std::strerror(error);
  }
}

int ReplacingFile::OpenStandardOutput() {
  // Asks for a number of 3 or more, so the copy cannot land on a standard stream that happens to
  // be closed. Closing `file_` later leaves standard output open.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return errno;
  file_ = Descriptor(fd);
  return 0;
}

// An empty result means that the name may be used, otherwise it is the refusal to show. With
// `streams`, a FIFO or character device is opened at once and becomes `file_`, and `streaming_`
// tells Place and Unplace that there is nothing to rename.
std::string ReplacingFile::LookAtName(const std::string& name, bool streams) {
  switch (StandingOf(folder_.fd_.get(), name.c_str(), true)) {
    case Standing::kFree:
    case Standing::kReplaceable: break;
    case Standing::kFolder: return Refusal("is a folder, not a file");
    case Standing::kOther: {
      if (!streams) {
        return Refusal(
            "is not a regular file (a device, FIFO or socket, or a link to one); it is not "
            "replaced");
      }
      // Opened by the name the user gave (a link they planted is theirs to follow), never
      // waiting for a FIFO's reader, and only a FIFO or a character device is written.
      Descriptor stream(
          ::openat(folder_.fd_.get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      if (!stream.valid()) {
        return Refusal(errno == ENXIO ? "is a FIFO without a reader, or a socket; nothing is "
                                        "written to it"
                                      : "cannot be opened for writing: " + ErrorText(errno));
      }
      struct stat info {};
      if (::fstat(stream.get(), &info) != 0) return Refusal(ErrorText(errno));
      // Checked on what was really opened, since the name may have changed after StandingOf; a
      // block device or a regular file is turned away here.
      if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
        return Refusal("is not a regular file, a FIFO or a character device; nothing is written");
      }
      // From here a write to a full FIFO waits for the reader instead of failing with EAGAIN.
      if (const int e = ClearNonBlocking(stream.get()); e != 0) return Refusal(ErrorText(e));
      file_ = std::move(stream);
      streaming_ = true;
      return {};
    }
  }
  return {};
}

std::FILE* ReplacingFile::Stream() {
  if (stream_ != nullptr || !file_.valid()) return stream_;
  // The FILE gets its own descriptor, so fclose on it leaves `file_` open. Both share one
  // position, so buffered data must be flushed before `file_` is used directly.
  const int fd = ::dup(file_.get());
  if (fd < 0) return nullptr;
  // A FIFO or device was opened for writing only, so its mode must not ask for reading. fdopen
  // does not cut the file, even with "w".
  stream_ = ::fdopen(fd, streaming_ ? "wb" : "w+b");
  if (stream_ == nullptr) ::close(fd);
  return stream_;
}

// fchmod is not subject to the umask, so the file gets exactly `mode_`.
int ReplacingFile::ApplyMode() {
  return ::fchmod(file_.get(), static_cast<mode_t>(mode_)) == 0 ? 0 : errno;
}

// When `swapped` comes back true, the old entry stands under `temp_name_` until Unplace brings it
// back or it is removed.
int ReplacingFile::Place(bool& swapped) {
  swapped = false;
  if (streaming_) return 0;
  const std::string name = target_.filename().string();
  return PlaceEntry(folder_.fd_.get(), temp_name_.c_str(), name.c_str(), true, swapped);
}

void ReplacingFile::Unplace(bool swapped) {
  if (streaming_) return;
  const std::string name = target_.filename().string();
  const int dir = folder_.fd_.get();
#if defined(__linux__)
  if (swapped) {
    ::renameat2(dir, temp_name_.c_str(), dir, name.c_str(), RENAME_EXCHANGE);
    return;
  }
  ::renameat2(dir, name.c_str(), dir, temp_name_.c_str(), RENAME_NOREPLACE);
#else
  (void)swapped;
  ::renameat(dir, name.c_str(), dir, temp_name_.c_str());
#endif
}

// Places all files or none, as far as the undo succeeds; the result is empty or the refusal for
// the first file that failed.
std::string ReplacingFile::PlaceTogether(std::span<ReplacingFile* const> files) {
  auto abandon_all = [&] {
    for (ReplacingFile* file : files) file->Abandon();
  };
  std::vector<bool> swapped(files.size(), false);
  for (size_t i = 0; i < files.size(); ++i) {
    bool old_kept = false;
    const int error = files[i]->Place(old_kept);
    if (error != 0) {
      const std::string message = files[i]->Refusal(
          error == kNotRegular ? "is not a regular file (a device, FIFO or socket, or a link "
                                 "to one); it is not replaced"
                               : "cannot be replaced: " + ErrorText(error));
      // Counts down from the file before the failed one: with i = 2 it undoes 1, then 0, and with
      // i = 0 nothing. The failed one has no placement to undo. The reverse order matters if two
      // files share a target, since each undo must find the state its own step left.
      for (size_t j = i; j-- > 0;) files[j]->Unplace(swapped[j]);
      abandon_all();
      return message;
    }
    swapped[i] = old_kept;
  }
  // Reached only when every file is in place. Old entries are given up here and not earlier,
  // because until then Unplace may need them.
  for (size_t i = 0; i < files.size(); ++i) {
    ReplacingFile& file = *files[i];
    // What the new file replaced now has the temporary name: it goes.
    if (!swapped[i]) file.temp_name_.clear();
    file.Abandon();
    file.finished_ = false;
  }
  return {};
}

void ReplacingFile::RemoveTemporary() { ::unlinkat(folder_.fd_.get(), temp_name_.c_str(), 0); }

// Without this, a write past the file size limit would end the process by SIGXFSZ; ignored, it
// fails with EFBIG, which WriteSome returns and IsDiskFull recognises.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace mirl::files
