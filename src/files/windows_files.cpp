// The host file layer on Windows (see host_files.h). A Folder holds a directory handle and
// every name below it is opened relative to that handle (NtCreateFile's RootDirectory), one
// component at a time and never through a reparse point: a symbolic link, a junction or a
// mount point at any name is refused, so swapping a folder on the way for a junction cannot
// lead out of it. Descriptors are C runtime descriptors over the handles (binary mode), so
// the callers' read, write and seek calls are the same as on POSIX systems. Names are UTF-8
// here and wide characters towards the system; full paths take the "\\?\" form, so long
// paths work and a name such as NUL is never taken for a device. Names that Windows keeps
// for devices (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, with any extension), names
// ending in a dot or a space and names holding '\' or ':' (a stream of a file) are refused
// below a folder: Windows programs could not open such entries.

#include "files/files_common.h"
#include "files/host_files.h"
#include "files/shown_text.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <winternl.h>
#include <shellapi.h>
// clang-format on
// windows.h names CreateFile for CreateFileW; the layer's own CreateFile is meant here.
#undef CreateFile
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

// ntdll's attributes of a name, as GetFileAttributesW reads them (winternl.h has no
// declaration).
extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES attributes,
                                                PFILE_BASIC_INFORMATION information);

namespace mirl::files {

namespace fs = std::filesystem;

namespace {

// NTSTATUS values the layer tells apart (ntstatus.h would clash with winnt.h's).
constexpr NTSTATUS kObjectNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kObjectPathNotFound = static_cast<NTSTATUS>(0xC000003AL);
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103L);
constexpr NTSTATUS kNotSameDevice = static_cast<NTSTATUS>(0xC00000D4L);
constexpr NTSTATUS kDiskFull = static_cast<NTSTATUS>(0xC000007FL);
constexpr NTSTATUS kObjectNameInvalid = static_cast<NTSTATUS>(0xC0000033L);
constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056L);
constexpr ULONG kRenameInformation = 10;       // FileRenameInformation
constexpr ULONG kDispositionInformation = 13;  // FileDispositionInformation

// The lock of LockExclusive: one byte far past any file's end, so that Windows's locks
// (which would make reads and writes of the locked bytes fail) only ever meet each other.
constexpr DWORD kLockOffsetHigh = 0x40000000;

int ErrnoOfWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION: return EWOULDBLOCK;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE: return ELOOP;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_WRITE_PROTECT:
    case ERROR_ACCESS_DENIED:
    default: return EACCES;
  }
}

int ErrnoOfStatus(NTSTATUS status) {
  switch (status) {
    case kObjectNameCollision: return EEXIST;
    case kObjectNameNotFound:
    case kObjectPathNotFound:
    case kDeletePending: return ENOENT;
    case kFileIsADirectory: return EISDIR;
    case kNotADirectory: return ENOTDIR;
    case kNotSameDevice: return EXDEV;
    case kDiskFull: return ENOSPC;
    case kObjectNameInvalid: return EINVAL;
    default: return ErrnoOfWin32(RtlNtStatusToDosError(status));
  }
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A C runtime descriptor that owns `handle` (closed on failure).
int DescriptorOf(HANDLE handle, Descriptor& out, int flags = 0) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return EMFILE;
  }
  out = Descriptor(fd);
  return 0;
}

bool Wide(const std::string& text, std::wstring& out) {
  out.clear();
  if (text.empty()) return true;
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), n);
  return true;
}

std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                          nullptr);
  }
  return out;
}

// Whether Windows keeps `name` (one component) for a device: CON, PRN, AUX, NUL, COM0-9 and
// LPT0-9 (also with the superscript digits), whatever follows a dot.
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$") {
    return true;
  }
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const std::string digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// What a component below a folder may not be: an error, 0 when it is a plain name.
int NameError(const std::string& name) {
  if (name == "." || name == "..") return EXDEV;  // never made by callers; never followed
  if (name.find_first_of("\\:") != std::string::npos) return EINVAL;
  if (name.back() == '.' || name.back() == ' ') return EINVAL;
  if (IsDeviceName(name)) return kNotRegular;
  return 0;
}

// The "\\?\" form of a path: absolute, without "." and "..", with backslashes.
std::wstring LongForm(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  std::wstring text = full.lexically_normal().make_preferred().native();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

// Whether a path from outside names a device in any of its components.
bool NamesDevice(const fs::path& path) {
  for (const fs::path& part : path) {
    const std::string name = part.string();
    if (!name.empty() && IsDeviceName(name)) return true;
  }
  return false;
}

// Opens `name` (one component, or "" for `root` itself) relative to the directory `root`,
// never following a reparse point at it.
int OpenRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                 ULONG options, HANDLE& out) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtCreateFile(
      &out, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
      FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
      options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    out = nullptr;
    return ErrnoOfStatus(status);
  }
  return 0;
}

enum class Kind : uint8_t { kFile, kFolder, kLink, kOther };

// Whether the entry `name` in the folder `root` is a reparse point, asked by its name. The
// handle says so on Windows; Wine opens a link to a folder as the folder itself and tells it
// only for the name (as GetFileAttributesW does).
bool NamedLink(HANDLE root, const std::wstring& name) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  FILE_BASIC_INFORMATION info{};
  if (NtQueryAttributesFile(&attributes, &info) >= 0 &&
      (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return true;
  }
  // Wine tells it for a full path only: the folder's own path (from its handle) and the name.
  std::wstring path(32768, L'\0');
  const DWORD n = ::GetFinalPathNameByHandleW(root, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED);
  if (n == 0 || n >= path.size()) return false;
  path.resize(n);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  const DWORD found = ::GetFileAttributesW((path + name).c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Kind KindOfHandle(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return Kind::kOther;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return Kind::kOther;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::kLink;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::kFolder;
  return Kind::kFile;
}

// An owned handle for the walk below a folder.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  HANDLE get() const { return h_; }
  HANDLE* put() { return &h_; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  HANDLE h_ = nullptr;
};

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE;

// Opens `relative` below `root`: every folder on the way without following a reparse point
// (ELOOP at one), then the last name with `access`, `disposition` and `options`. A link at
// the last name is refused too (ELOOP) unless `link_itself`.
int OpenBelow(HANDLE root, const std::string& relative, ACCESS_MASK access, ULONG disposition,
              ULONG options, Handle& out, bool link_itself = false, Kind* found = nullptr) {
  const std::vector<std::string> names = Components(relative);
  for (const std::string& name : names) {
    if (const int e = NameError(name); e != 0) return e;
  }
  if (names.empty()) {
    return OpenRelative(root, L"", access, FILE_OPEN, options & FILE_DIRECTORY_FILE, *out.put());
  }
  Handle here;
  HANDLE at = root;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    std::wstring wide;
    if (!Wide(names[i], wide)) return EINVAL;
    Handle next;
    const int error =
        last ? OpenRelative(at, wide, access, disposition, options, *next.put())
             : OpenRelative(at, wide, kFolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE, *next.put());
    if (error != 0) return error;
    const Kind kind = NamedLink(at, wide) ? Kind::kLink : KindOfHandle(next.get());
    if (kind == Kind::kLink && !(last && link_itself)) return ELOOP;
    if (last) {
      if (found != nullptr) *found = kind;
      out = std::move(next);
      return 0;
    }
    here = std::move(next);
    at = here.get();
  }
  return 0;
}

int OpenParent(HANDLE root, const std::string& relative, Handle& parent, std::wstring& last) {
  const size_t slash = relative.rfind('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EINVAL;
  if (const int e = NameError(name); e != 0) return e;
  if (!Wide(name, last)) return EINVAL;
  return OpenBelow(root, slash == std::string::npos ? std::string() : relative.substr(0, slash),
                   kFolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE, parent);
}

// Renames the open entry `entry` to `name` in the folder `folder`.
int RenameHandle(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace) {
  std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(entry, &io, info, static_cast<ULONG>(buffer.size()),
                             static_cast<FILE_INFORMATION_CLASS>(kRenameInformation));
  return status < 0 ? ErrnoOfStatus(status) : 0;
}

int RenameIn(HANDLE from_folder, const std::wstring& from, HANDLE to_folder, const std::wstring& to,
             bool replace) {
  Handle entry;
  if (const int e = OpenRelative(from_folder, from, DELETE, FILE_OPEN, 0, *entry.put()); e != 0) {
    return e;
  }
  return RenameHandle(entry.get(), to_folder, to, replace);
}

int RemoveIn(HANDLE folder, const std::wstring& name) {
  Handle entry;
  // A link to a folder (a junction too) is removed as the link itself; a folder never.
  const ULONG options = NamedLink(folder, name) ? 0 : FILE_NON_DIRECTORY_FILE;
  if (const int e = OpenRelative(folder, name, DELETE, FILE_OPEN, options, *entry.put()); e != 0) {
    return e;
  }
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(entry.get(), &io, &info, sizeof info,
                             static_cast<FILE_INFORMATION_CLASS>(kDispositionInformation));
  return status < 0 ? ErrnoOfStatus(status) : 0;
}

// What stands at `name` in `folder`: whether a rename may take its place (missing, a
// regular file, or a link to a file, the link itself replaced).
enum class Standing : uint8_t { kFree, kReplaceable, kFolder, kOther };

Standing StandingOf(HANDLE folder, const std::string& name) {
  if (IsDeviceName(name)) return Standing::kOther;
  std::wstring wide;
  if (!Wide(name, wide)) return Standing::kOther;
  Handle entry;
  const int error = OpenRelative(folder, wide, 0, FILE_OPEN, 0, *entry.put());
  if (error == ENOENT) return Standing::kFree;
  if (error != 0) return Standing::kOther;
  if (::GetFileType(entry.get()) != FILE_TYPE_DISK) return Standing::kOther;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry.get(), &info)) return Standing::kOther;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Standing::kFolder;
  return Standing::kReplaceable;
}

bool SameObject(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// The standard streams in binary mode from the start, in every program: a line ends in "\n"
// as on Linux (the console shows it the same), and a file or PNG written to standard output
// keeps its bytes.
const bool g_binary_streams = [] {
  for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace

uint64_t ProcessNumber() { return static_cast<uint64_t>(::GetCurrentProcessId()); }

int Descriptor::Reset() {
  if (fd_ < 0) return 0;
  const int result = ::_close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

Folder Folder::Open(const fs::path& path, int& error) {
  Folder folder;
  folder.path_ = path;
  const HANDLE handle =
      ::CreateFileW(LongForm(path).c_str(), kFolderAccess | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ErrnoOfWin32(::GetLastError());
    return folder;
  }
  if (KindOfHandle(handle) != Kind::kFolder) {
    ::CloseHandle(handle);
    error = ENOTDIR;
    return folder;
  }
  error = DescriptorOf(handle, folder.fd_, _O_RDONLY);
  return folder;
}

bool Folder::FollowsLinksInside() { return false; }

int Folder::List(const std::string& relative, std::vector<std::string>& names) const {
  if (!fd_.valid()) return EBADF;
  Handle folder;
  if (const int e = files::OpenBelow(HandleOf(fd_.get()), relative, kFolderAccess, FILE_OPEN,
                                     FILE_DIRECTORY_FILE, folder);
      e != 0) {
    return e;
  }
  names.clear();
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    if (!::GetFileInformationByHandleEx(folder.get(), FileIdBothDirectoryInfo, buffer.data(),
                                        static_cast<DWORD>(buffer.size()))) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) break;
      return ErrnoOfWin32(error);
    }
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      std::string name = Narrow(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != "." && name != "..") names.push_back(std::move(name));
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  std::sort(names.begin(), names.end());
  return 0;
}

EntryKind Folder::KindOf(const std::string& relative) const {
  if (!fd_.valid()) return EntryKind::kMissing;
  Handle entry;
  Kind kind = Kind::kFolder;  // "": the folder itself
  const int error = files::OpenBelow(HandleOf(fd_.get()), relative, 0, FILE_OPEN, 0, entry,
                                     /*link_itself=*/true, &kind);
  if (error == 0) {
    switch (kind) {
      case Kind::kFile: return EntryKind::kFile;
      case Kind::kFolder: return EntryKind::kFolder;
      case Kind::kLink: return EntryKind::kOutside;  // no link is followed
      case Kind::kOther: return EntryKind::kOther;
    }
  }
  if (error == kNotRegular) return EntryKind::kOther;  // a device's name
  if (error == ENOENT || error == ENOTDIR) return EntryKind::kMissing;
  return EntryKind::kOutside;  // ELOOP: a link on the way
}

int Folder::OpenFile(const std::string& relative, Access access, Descriptor& out) const {
  if (!fd_.valid()) return EBADF;
  static constexpr ACCESS_MASK kAccess[3] = {GENERIC_READ, GENERIC_WRITE,
                                             GENERIC_READ | GENERIC_WRITE};
  static constexpr int kFlags[3] = {_O_RDONLY, _O_WRONLY, _O_RDWR};
  Handle file;
  const int error =
      files::OpenBelow(HandleOf(fd_.get()), relative, kAccess[static_cast<int>(access)], FILE_OPEN,
                       FILE_NON_DIRECTORY_FILE, file);
  if (error == EISDIR) return kNotRegular;
  if (error != 0) return error;
  if (KindOfHandle(file.get()) != Kind::kFile) return kNotRegular;
  return DescriptorOf(file.Release(), out, kFlags[static_cast<int>(access)]);
}

int Folder::CreateFile(const std::string& relative, Descriptor& out) const {
  if (!fd_.valid()) return EBADF;
  Handle file;
  const int error = files::OpenBelow(HandleOf(fd_.get()), relative, GENERIC_READ | GENERIC_WRITE,
                                     FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE, file);
  if (error == EISDIR) return kNotRegular;
  if (error != 0) return error;
  if (KindOfHandle(file.get()) != Kind::kFile) return kNotRegular;  // checked before the cut
  FILE_END_OF_FILE_INFO end{};
  if (!::SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end)) {
    return ErrnoOfWin32(::GetLastError());
  }
  return DescriptorOf(file.Release(), out, _O_RDWR);
}

int Folder::CreateUnique(const std::string& folder, const std::string& prefix,
                         const std::string& suffix, std::string& name, Descriptor& out) const {
  if (!fd_.valid()) return EBADF;
  for (int attempt = 0; attempt < 64; ++attempt) {
    name = prefix + UniqueDigits() + suffix;
    const std::string relative = folder.empty() ? name : folder + "/" + name;
    Handle file;
    const int error =
        files::OpenBelow(HandleOf(fd_.get()), relative, GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    if (error == 0) return DescriptorOf(file.Release(), out, _O_RDWR);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int Folder::MakeFolder(const std::string& relative) const {
  if (!fd_.valid()) return EBADF;
  Handle parent, made;
  std::wstring last;
  if (const int e = files::OpenParent(HandleOf(fd_.get()), relative, parent, last); e != 0)
    return e;
  return OpenRelative(parent.get(), last, kFolderAccess, FILE_CREATE, FILE_DIRECTORY_FILE,
                      *made.put());
}

Folder Folder::OpenFolder(const std::string& relative, int& error) const {
  Folder folder;
  folder.path_ = relative.empty() ? path_ : path_ / relative;
  if (!fd_.valid()) {
    error = EBADF;
    return folder;
  }
  Handle handle;
  error = files::OpenBelow(HandleOf(fd_.get()), relative, kFolderAccess, FILE_OPEN,
                           FILE_DIRECTORY_FILE, handle);
  if (error == kNotRegular) error = ENOTDIR;
  if (error == 0) error = DescriptorOf(handle.Release(), folder.fd_, _O_RDONLY);
  return folder;
}

int Folder::Remove(const std::string& relative) const {
  if (!fd_.valid()) return EBADF;
  Handle parent;
  std::wstring last;
  if (const int e = files::OpenParent(HandleOf(fd_.get()), relative, parent, last); e != 0)
    return e;
  return RemoveIn(parent.get(), last);
}

int Folder::Rename(const std::string& from, const std::string& to) const {
  if (!fd_.valid()) return EBADF;
  Handle from_parent, to_parent;
  std::wstring from_last, to_last;
  const HANDLE root = HandleOf(fd_.get());
  if (const int e = files::OpenParent(root, from, from_parent, from_last); e != 0) return e;
  if (const int e = files::OpenParent(root, to, to_parent, to_last); e != 0) return e;
  return RenameIn(from_parent.get(), from_last, to_parent.get(), to_last, false);
}

int Folder::Replace(const std::string& from, const std::string& to) const {
  if (!fd_.valid()) return EBADF;
  Handle from_parent, to_parent;
  std::wstring from_last, to_last;
  const HANDLE root = HandleOf(fd_.get());
  if (const int e = files::OpenParent(root, from, from_parent, from_last); e != 0) return e;
  if (const int e = files::OpenParent(root, to, to_parent, to_last); e != 0) return e;
  if (!SameObject(from_parent.get(), to_parent.get())) return EXDEV;  // one folder only
  const size_t slash = to.rfind('/');
  const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  const Standing old = StandingOf(to_parent.get(), name);
  if (old == Standing::kFolder || old == Standing::kOther) return EEXIST;
  return RenameIn(from_parent.get(), from_last, to_parent.get(), to_last, true);
}

bool Folder::IsPlainFile(const std::string& relative) const {
  if (!fd_.valid()) return false;
  Handle entry;
  Kind kind = Kind::kFolder;
  return files::OpenBelow(HandleOf(fd_.get()), relative, 0, FILE_OPEN, 0, entry, true, &kind) ==
             0 &&
         kind == Kind::kFile;
}

// Windows swaps no two names in one step: what is at `to` is checked, then replaced (never
// kept).
int Folder::PlaceKeeping(const std::string& from, const std::string& to, bool& kept) const {
  kept = false;
  if (!fd_.valid()) return EBADF;
  const HANDLE dir = HandleOf(fd_.get());
  switch (StandingOf(dir, to)) {
    case Standing::kFolder: return EISDIR;
    case Standing::kOther: return kNotRegular;
    default: break;
  }
  std::wstring wide_from, wide_to;
  if (!Wide(from, wide_from) || !Wide(to, wide_to) || NameError(from) != 0 || NameError(to) != 0) {
    return EINVAL;
  }
  return RenameIn(dir, wide_from, dir, wide_to, true);
}

void Folder::Unplace(const std::string& from, const std::string& to, bool) const {
  if (!fd_.valid()) return;
  const HANDLE dir = HandleOf(fd_.get());
  std::wstring wide_from, wide_to;
  if (Wide(from, wide_from) && Wide(to, wide_to)) RenameIn(dir, wide_to, dir, wide_from, false);
}

int Folder::StampOf(const std::string& relative, uint64_t& size, int64_t& changed_ns) const {
  if (!fd_.valid()) return EBADF;
  Handle entry;
  if (const int e = files::OpenBelow(HandleOf(fd_.get()), relative, 0, FILE_OPEN, 0, entry,
                                     /*link_itself=*/true);
      e != 0) {
    return e == kNotRegular ? ENOENT : e;
  }
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(entry.get(), FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(entry.get(), FileStandardInfo, &standard, sizeof standard)) {
    return ErrnoOfWin32(::GetLastError());
  }
  size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  changed_ns = basic.LastWriteTime.QuadPart * 100;  // 100 ns steps since 1601
  return 0;
}

int OpenForReading(const fs::path& path, Descriptor& out, uint64_t& size) {
  if (NamesDevice(path)) return kNotRegular;
  const HANDLE handle = ::CreateFileW(LongForm(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOfWin32(::GetLastError());
  const Kind kind = KindOfHandle(handle);
  LARGE_INTEGER length{};
  if (kind != Kind::kFile || !::GetFileSizeEx(handle, &length)) {
    ::CloseHandle(handle);
    return kNotRegular;
  }
  size = static_cast<uint64_t>(length.QuadPart);
  return DescriptorOf(handle, out, _O_RDONLY);
}

long long ReadSome(int fd, void* buffer, size_t size, int& error) {
  const int n = ::_read(fd, buffer, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
  if (n < 0) error = errno;
  return n;
}

long long WriteSome(int fd, const void* buffer, size_t size, int& error) {
  const int n = ::_write(fd, buffer, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
  if (n < 0) error = errno;
  return n;
}

long long SeekTo(int fd, long long offset, int whence, int& error) {
  const long long at = ::_lseeki64(fd, offset, whence);
  if (at < 0) error = errno;
  return at;
}

int Truncate(int fd, uint64_t size) { return ::_chsize_s(fd, static_cast<long long>(size)); }

int SizeOf(int fd, uint64_t& size) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(HandleOf(fd), &length)) return ErrnoOfWin32(::GetLastError());
  size = static_cast<uint64_t>(length.QuadPart);
  return 0;
}

bool SameFile(int a, int b) { return SameObject(HandleOf(a), HandleOf(b)); }

int Duplicate(int fd, Descriptor& out) {
  const int copy = ::_dup(fd);
  if (copy < 0) return errno;
  out = Descriptor(copy);
  return 0;
}

int LockExclusive(int fd, bool wait) {
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (::LockFileEx(HandleOf(fd), flags, 0, 1, 0, &where)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                    : ErrnoOfWin32(error);
}

int OpenPlainFile(const fs::path& path, Descriptor& out, uint64_t& size) {
  if (NamesDevice(path)) return kNotRegular;
  const HANDLE handle = ::CreateFileW(
      LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOfWin32(::GetLastError());
  const Kind kind = KindOfHandle(handle);
  LARGE_INTEGER length{};
  if (kind != Kind::kFile || !::GetFileSizeEx(handle, &length)) {
    ::CloseHandle(handle);
    return kind == Kind::kLink ? ELOOP : kNotRegular;
  }
  size = static_cast<uint64_t>(length.QuadPart);
  return DescriptorOf(handle, out, _O_RDONLY);
}

EntryKind KindOfPath(const fs::path& path) {
  if (NamesDevice(path)) return EntryKind::kOther;
  const HANDLE handle = ::CreateFileW(LongForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return EntryKind::kMissing;
  const Kind kind = KindOfHandle(handle);
  ::CloseHandle(handle);
  switch (kind) {
    case Kind::kFile: return EntryKind::kFile;
    case Kind::kFolder: return EntryKind::kFolder;
    default: return EntryKind::kOther;
  }
}

bool KeepsMode(int, unsigned) { return true; }

unsigned CreationMask() { return 0; }

bool IsDiskFull(int error) { return error == ENOSPC || error == EFBIG; }

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) strings_.push_back(Narrow(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
  } else {
    strings_.assign(argv, argv + argc);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

bool IsTerminal(int fd) { return ::_isatty(fd) != 0; }

fs::path OwnProgramFile() {
  std::wstring name(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  if (n == 0 || n >= name.size()) return {};
  name.resize(n);
  return fs::path(name);
}

std::string ErrorText(int error) {
  switch (error) {
    case 0: return "no error";
    case kNotRegular: return "not a regular file";
    case ENOSPC:
    case EFBIG: return "the disk is full";
    case ELOOP: return "is a link or junction, which is not followed";
    default: return std::strerror(error);
  }
}

int ReplacingFile::OpenStandardOutput() {
  const int fd = ::_dup(1);
  if (fd < 0) return errno;
  file_ = Descriptor(fd);
  return 0;
}

std::string ReplacingFile::LookAtName(const std::string& name, bool streams) {
  switch (StandingOf(HandleOf(folder_.fd_.get()), name)) {
    case Standing::kFree:
    case Standing::kReplaceable: break;
    case Standing::kFolder: return Refusal("is a folder, not a file");
    case Standing::kOther: {
      if (!streams) {
        return Refusal(
            "is not a regular file (a device, or a name Windows keeps for one); it is "
            "not replaced");
      }
      // A device the user named (NUL, CON) or a pipe is written as a stream.
      const HANDLE stream =
          ::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
      if (stream == INVALID_HANDLE_VALUE) {
        return Refusal("cannot be opened for writing: " +
                       ErrorText(ErrnoOfWin32(::GetLastError())));
      }
      const DWORD type = ::GetFileType(stream);
      if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
        ::CloseHandle(stream);
        return Refusal("is not a regular file, a pipe or a device; nothing is written");
      }
      if (const int e = DescriptorOf(stream, file_, _O_WRONLY); e != 0) {
        return Refusal(ErrorText(e));
      }
      streaming_ = true;
      return {};
    }
  }
  return {};
}

std::FILE* ReplacingFile::Stream() {
  if (stream_ != nullptr || !file_.valid()) return stream_;
  const int fd = ::_dup(file_.get());
  if (fd < 0) return nullptr;
  stream_ = ::_fdopen(fd, streaming_ ? "wb" : "w+b");
  if (stream_ == nullptr) ::_close(fd);
  return stream_;
}

// The permission bits of SetMode have no meaning on Windows's disks and are not set.
int ReplacingFile::ApplyMode() { return 0; }

// Without a swap of two names in one step: the name is checked, then the temporary file
// renamed over it.
int ReplacingFile::Place(bool& swapped) {
  swapped = false;
  if (streaming_) return 0;
  const HANDLE dir = HandleOf(folder_.fd_.get());
  const std::string name = target_.filename().string();
  switch (StandingOf(dir, name)) {
    case Standing::kFolder: return EISDIR;
    case Standing::kOther: return kNotRegular;
    default: break;
  }
  std::wstring from, to;
  if (!Wide(temp_name_, from) || !Wide(name, to)) return EINVAL;
  return RenameIn(dir, from, dir, to, true);
}

void ReplacingFile::Unplace(bool) {
  if (streaming_) return;
  const HANDLE dir = HandleOf(folder_.fd_.get());
  std::wstring from, to;
  if (Wide(target_.filename().string(), from) && Wide(temp_name_, to)) {
    RenameIn(dir, from, dir, to, false);
  }
}

std::string ReplacingFile::PlaceTogether(std::span<ReplacingFile* const> files) {
  auto abandon_all = [&] {
    for (ReplacingFile* file : files) file->Abandon();
  };
  // Each name is checked before the first rename, so that a refusal changes nothing.
  for (ReplacingFile* file : files) {
    if (file->streaming_) continue;
    const Standing old =
        StandingOf(HandleOf(file->folder_.fd_.get()), file->target_.filename().string());
    if (old == Standing::kFolder || old == Standing::kOther) {
      const std::string message =
          file->Refusal(old == Standing::kFolder ? "is a folder, not a file"
                                                 : "is not a regular file (a device, or a name "
                                                   "Windows keeps for one); it is not replaced");
      abandon_all();
      return message;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    bool old_kept = false;
    const int error = files[i]->Place(old_kept);
    if (error != 0) {
      const std::string message = files[i]->Refusal(
          error == kNotRegular ? "is not a regular file (a device, or a name Windows keeps for "
                                 "one); it is not replaced"
                               : "cannot be replaced: " + ErrorText(error));
      abandon_all();
      return message;
    }
  }
  for (ReplacingFile* file : files) {
    file->temp_name_.clear();
    file->Abandon();
    file->finished_ = false;
  }
  return {};
}

void ReplacingFile::RemoveTemporary() {
  std::wstring name;
  if (Wide(temp_name_, name)) RemoveIn(HandleOf(folder_.fd_.get()), name);
}

// Windows has no file-size signal: a limit reads as a full disk already.
void IgnoreFileSizeSignal() {}

}  // namespace mirl::files
