// MS-DOS, interrupt 21h (AH):
//   02h  character output              3Ch  create file
//   08h  character input, no echo       3Dh  open file (access 0, 1, 2)
//   09h  '$'-terminated string output   3Eh  close handle
//   0Ch  flush type-ahead (AL = 0)      3Fh  read      40h  write (0 bytes: truncate)
//   0Eh  select drive                   41h  delete    42h  seek (methods 0, 1, 2)
//   19h  current drive                  47h  current directory
//   2Ch  time of day                    4Ah  resize memory block
//   39h  make directory                 4Ch  exit
//   3Bh  change directory               56h  rename    62h  PSP segment
//                                       5Ah  create unique file
// Drives: C: (writable, a host folder) and D: (read-only, the program file alone, current
// at start); see dos_paths.h for how names reach them. No call blocks on a host entry that
// is not a regular file (a FIFO, a device): it is refused as a file that cannot be opened. Handles
// 0-4 are the standard devices; files get handles from 5 up, at most 20 handles in all.

#include "platform/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_paths.h"
#include "platform/pc.h"

namespace mirl::platform {

namespace {

constexpr uint32_t kHundredthsPerDay = 24u * 360000u;
constexpr size_t kMaxTail = 126;           // 7Fh bytes at 81h, the last one the 0Dh
constexpr size_t kMaxPrintString = 65536;  // a '$' string never runs past its segment

DosError ErrorOf(int host_errno) {
  switch (host_errno) {
    case files::kNotRegular: return DosError::kAccessDenied;
    case ENOENT: return DosError::kFileNotFound;
    case ENOTDIR: return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE: return DosError::kTooManyOpenFiles;
    default: return DosError::kAccessDenied;
  }
}

// The PSP: INT 20h at 00h, at 02h the segment past the memory the program may use (its
// block and the free memory above it), the command tail at 80h.
std::array<uint8_t, 256> BuildPsp(const PcConfig& config, uint32_t memory_paragraphs) {
  std::array<uint8_t, 256> psp{};
  psp[0x00] = 0xCD;
  psp[0x01] = 0x20;
  const uint32_t top = std::min<uint32_t>(Dos::kPspSegment + memory_paragraphs, 0xFFFF);
  psp[0x02] = static_cast<uint8_t>(top & 0xFF);
  psp[0x03] = static_cast<uint8_t>(top >> 8);
  const size_t tail = std::min(config.command_tail.size(), kMaxTail);
  psp[0x80] = static_cast<uint8_t>(tail);
  std::memcpy(&psp[0x81], config.command_tail.data(), tail);
  psp[0x81 + tail] = 0x0D;
  return psp;
}

}  // namespace

Dos::Dos(Pc& pc) : pc_(pc), psp_(BuildPsp(pc.config(), MemoryParagraphs())) {}

// The host's "ask again" start (PcConfig::fresh_file): the file opens as absent until the
// program has made it anew, so the old one is replaced only by a complete new one.
bool Dos::HiddenFreshFile(const DosPath& path) const {
  const std::string& fresh = pc_.config().fresh_file;
  if (fresh.empty() || fresh_file_written_) return false;
  // The names alone decide: `path` was located by the caller, so no host lookup is needed.
  DosPath fresh_path;
  if (DosPaths::Parse(*this, fresh.c_str(), fresh_path) != DosError::kNone) return false;
  return fresh_path.drive == path.drive && fresh_path.Text() == path.Text();
}

void Dos::NoteWritten(const DosPath& path) {
  if (HiddenFreshFile(path)) fresh_file_written_ = true;
}

uint32_t Dos::MemoryParagraphs() const {
  return uint32_t{kProgramParagraphs} + pc_.config().conventional_free_paragraphs;
}

Dos::~Dos() {
  for (OpenFile& f : files_) {
    files::Descriptor closing(f.fd);
  }
  CarryOutHeldDeletes();
}

bool Dos::DeleteHeld(const std::string& relative) const {
  return std::find(held_deletes_.begin(), held_deletes_.end(), relative) != held_deletes_.end();
}

void Dos::ForgetHeldDelete(const std::string& relative) { std::erase(held_deletes_, relative); }

void Dos::CarryOutHeldDeletes() {
  const files::Folder* folder = held_deletes_.empty() ? nullptr : DosPaths::DriveC(*this);
  if (folder != nullptr) {
    for (const std::string& relative : held_deletes_) folder->Remove(relative);
  }
  held_deletes_.clear();
}

void Dos::ReleaseUniqueFile(const std::string& relative) {
  std::erase_if(unique_files_, [&](const auto& entry) { return entry.first == relative; });
}

namespace {

// A name as 5Ah makes them: 8 hex digits (upper case) and ".$$$".
bool IsUniqueFileName(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, kUniqueFileSuffix) != 0) return false;
  return std::all_of(name.begin(), name.begin() + 8,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

void Dos::SweepStrayUniqueFiles(const files::Folder& drive, const std::string& folder) {
  std::vector<std::string> names;
  if (drive.KindOf(folder) != files::EntryKind::kFolder || drive.List(folder, names) != 0) return;
  for (const std::string& name : names) {
    if (!IsUniqueFileName(name)) continue;
    const std::string relative = folder.empty() ? name : folder + '/' + name;
    files::Descriptor file, again;
    if (!drive.IsPlainFile(relative) || drive.OpenFile(relative, files::Access::kRead, file) != 0) {
      continue;
    }
    // A reader that is writing it holds its lock; a file nobody holds was left behind.
    if (files::LockExclusive(file.get(), false) != 0) continue;
    if (drive.OpenFile(relative, files::Access::kRead, again) == 0 &&
        files::SameFile(file.get(), again.get())) {
      drive.Remove(relative);
    }
  }
}

// Console output goes to the screen through the BIOS teletype, which also mirrors it to the
// host console (as UTF-8), so it is mirrored once.
void Dos::Console(const uint8_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) pc_.video_bios.Teletype(text[i], 7);
}

// 02h: DL = character.
void Dos::PutChar(uint8_t character) { Console(&character, 1); }

// 09h: DS:DX = text ended by '$' (not printed).
void Dos::PrintString(const uint8_t* text) {
  const void* end = std::memchr(text, '$', kMaxPrintString);
  const size_t length = end == nullptr
                            ? kMaxPrintString
                            : static_cast<size_t>(static_cast<const uint8_t*>(end) - text);
  Console(text, length);
}

// 08h: AL = character; an extended key gives 0 and, at the next call, its scan code.
uint8_t Dos::ReadKeyNoEcho() {
  if (has_pending_scan_) {
    has_pending_scan_ = false;
    return pending_scan_;
  }
  const KeyStroke key = pc_.keyboard.Read();
  if (key.character == 0) {
    pending_scan_ = key.scan;
    has_pending_scan_ = true;
  }
  return key.character;
}

// 0Ch, AL = 0: the type-ahead is discarded, with the half-read extended key.
void Dos::FlushTypeAhead() {
  pc_.keyboard.Flush();
  has_pending_scan_ = false;
}

// 0Eh: DL = drive (0 = A:). AL = number of drive letters (at least 5, as DOS reports).
uint8_t Dos::SelectDrive(uint8_t drive) {
  if (DosPaths::DriveExists(*this, drive)) current_drive_ = drive;
  return 5;
}

// 47h: DL = drive (0 = default, 1 = A:), DS:SI = 64-byte buffer.
DosError Dos::GetCurrentDirectory(uint8_t drive, char out[64]) const {
  const uint8_t index = drive == 0 ? current_drive_ : static_cast<uint8_t>(drive - 1);
  if (!DosPaths::DriveExists(*this, index)) return DosError::kInvalidDrive;
  const std::string& dir = current_dir_[index];
  const size_t n = std::min(dir.size(), DosPaths::kMaxDirectoryChars);
  std::memcpy(out, dir.data(), n);
  out[n] = '\0';
  return DosError::kNone;
}

// 3Bh: changes the current directory of the drive the path names (or of the current
// drive); the current drive stays.
DosError Dos::ChangeDirectory(const char* path) {
  DosPath dos_path;
  HostEntry host;
  const DosError error = DosPaths::Resolve(*this, path, dos_path, host);
  if (error == DosError::kInvalidDrive) return error;
  if (error != DosError::kNone) return DosError::kPathNotFound;
  if (!host.exists || !host.is_directory) return DosError::kPathNotFound;
  const std::string text = dos_path.Text();
  if (text.size() > DosPaths::kMaxDirectoryChars) return DosError::kPathNotFound;
  current_dir_[dos_path.drive] = text;
  return DosError::kNone;
}

// 39h.
DosError Dos::MakeDirectory(const char* path) {
  DosPath dos_path;
  HostEntry host;
  const DosError error = DosPaths::Resolve(*this, path, dos_path, host);
  if (error != DosError::kNone) return error;
  if (!DosPaths::DriveWritable(dos_path.drive) || host.exists) return DosError::kAccessDenied;
  if (dos_path.Text().size() > DosPaths::kMaxDirectoryChars) return DosError::kPathNotFound;
  const files::Folder* folder = DosPaths::DriveC(*this);
  if (folder == nullptr) return DosError::kPathNotFound;
  if (const int e = folder->MakeFolder(host.relative); e != 0) return ErrorOf(e);
  return DosError::kNone;
}

DosResult Dos::TakeHandle(files::Descriptor fd, bool readable, bool writable) {
  uint16_t handle = kFirstFileHandle;
  while (handle < kMaxHandles && files_[handle].fd >= 0) ++handle;
  if (handle == kMaxHandles) return DosResult{DosError::kTooManyOpenFiles, 0};
  files_[handle] = OpenFile{fd.Release(), readable, writable};
  return DosResult{DosError::kNone, handle};
}

DosResult Dos::OpenHost(uint8_t drive, const std::string& relative, HostOpen how) {
  uint16_t handle = kFirstFileHandle;
  while (handle < kMaxHandles && files_[handle].fd >= 0) ++handle;
  if (handle == kMaxHandles) return DosResult{DosError::kTooManyOpenFiles, 0};
  files::Descriptor fd;
  int error = 0;
  if (drive == 3) {
    uint64_t size = 0;
    error = files::OpenForReading(pc_.config().program_file, fd, size);
  } else if (const files::Folder* folder = DosPaths::DriveC(*this); folder == nullptr) {
    return DosResult{DosError::kPathNotFound, 0};
  } else if (how == HostOpen::kCreate) {
    error = folder->CreateFile(relative, fd);
  } else {
    static constexpr files::Access kAccess[3] = {files::Access::kRead, files::Access::kWrite,
                                                 files::Access::kReadWrite};
    error = folder->OpenFile(relative, kAccess[static_cast<int>(how)], fd);
  }
  if (error != 0) return DosResult{ErrorOf(error), 0};
  return TakeHandle(std::move(fd), how != HostOpen::kWrite, how != HostOpen::kRead);
}

// 3Ch: CX = attributes (only the archive attribute is known here); truncates.
DosResult Dos::Create(const char* path, uint16_t /*attributes*/) {
  DosPath dos_path;
  HostEntry host;
  const DosError error = DosPaths::Resolve(*this, path, dos_path, host);
  if (error != DosError::kNone) return DosResult{error, 0};
  if (!DosPaths::DriveWritable(dos_path.drive) || host.is_directory) {
    return DosResult{DosError::kAccessDenied, 0};
  }
  ForgetHeldDelete(host.relative);  // the file is cut and written anew, as DOS does
  const DosResult created = OpenHost(dos_path.drive, host.relative, HostOpen::kCreate);
  if (created.ok()) NoteWritten(dos_path);
  Called("create");
  return created;
}

// 5Ah: DS:DX = the folder, ended by '\', with room for the name; CX = attributes.
DosResult Dos::CreateUniqueFile(char* path, size_t capacity, uint16_t /*attributes*/) {
  const size_t length = strnlen(path, capacity);
  if (length == 0 || length + 13 > capacity || path[length - 1] != '\\') {
    return DosResult{DosError::kPathNotFound, 0};
  }
  DosPath dos_path;
  HostEntry host;
  std::string folder_text(path, length);
  if (folder_text.size() > 1 && folder_text[folder_text.size() - 2] != ':') folder_text.pop_back();
  const DosError error = DosPaths::Resolve(*this, folder_text.c_str(), dos_path, host);
  if (error != DosError::kNone) return DosResult{error, 0};
  if (!host.exists || !host.is_directory) return DosResult{DosError::kPathNotFound, 0};
  if (!DosPaths::DriveWritable(dos_path.drive)) return DosResult{DosError::kAccessDenied, 0};
  const files::Folder* drive = DosPaths::DriveC(*this);
  if (drive == nullptr) return DosResult{DosError::kPathNotFound, 0};
  std::string name, relative;
  files::Descriptor fd, lock;
  for (int attempt = 0;; ++attempt) {
    if (const int e = drive->CreateUnique(host.relative, "", kUniqueFileSuffix, name, fd); e != 0) {
      return DosResult{ErrorOf(e), 0};
    }
    relative = host.relative.empty() ? name : host.relative + '/' + name;
    // Locked at once; a start-up sweep of another reader may have taken the fresh file for
    // a stray one in between, so it must still be there under its name.
    // Where the host has no such locks, the file is simply not held (and never swept).
    if (files::Duplicate(fd.get(), lock) != 0 || files::LockExclusive(lock.get(), true) != 0) break;
    files::Descriptor again;
    if (drive->OpenFile(relative, files::Access::kRead, again) == 0 &&
        files::SameFile(fd.get(), again.get())) {
      break;
    }
    if (attempt == 8) return DosResult{DosError::kAccessDenied, 0};
  }
  const DosResult result = TakeHandle(std::move(fd), true, true);
  if (!result.ok()) {
    drive->Remove(relative);
    return result;
  }
  unique_files_.emplace_back(relative, std::move(lock));
  std::memcpy(path + length, name.c_str(), name.size() + 1);
  Called("create unique");
  return result;
}

// 3Dh: AL = access (0 read, 1 write, 2 both; sharing bits above are not modelled).
DosResult Dos::Open(const char* path, uint8_t access) {
  const uint8_t mode = access & 0x07;
  if (mode > 2) return DosResult{DosError::kInvalidAccessCode, 0};
  DosPath dos_path;
  HostEntry host;
  const DosError error = DosPaths::Resolve(*this, path, dos_path, host);
  if (error != DosError::kNone) return DosResult{error, 0};
  if (!host.exists || HiddenFreshFile(dos_path) || DeleteHeld(host.relative)) {
    return DosResult{DosError::kFileNotFound, 0};
  }
  if (host.is_directory) return DosResult{DosError::kAccessDenied, 0};
  if (mode != 0 && !DosPaths::DriveWritable(dos_path.drive)) {
    return DosResult{DosError::kAccessDenied, 0};
  }
  static constexpr HostOpen kHow[3] = {HostOpen::kRead, HostOpen::kWrite, HostOpen::kReadWrite};
  const DosResult opened = OpenHost(dos_path.drive, host.relative, kHow[mode]);
  Called("open");
  return opened;
}

Dos::OpenFile* Dos::FileOf(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kMaxHandles || files_[handle].fd < 0) {
    return nullptr;
  }
  return &files_[handle];
}

// 3Eh: BX = handle. Closing a standard device is allowed and changes nothing here.
DosError Dos::Close(uint16_t handle) {
  if (handle < kFirstFileHandle) return DosError::kNone;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosError::kInvalidHandle;
  files::Descriptor closing(file->fd);
  *file = OpenFile{};
  Called("close");
  return DosError::kNone;
}

// 3Fh: BX = handle, CX = count. AX = bytes read, 0 at the end of the file. The console
// has no line input here: reading a standard device gives 0 bytes.
DosResult Dos::Read(uint16_t handle, void* buffer, uint16_t count) {
  if (handle < kFirstFileHandle) return DosResult{DosError::kNone, 0};
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosResult{DosError::kInvalidHandle, 0};
  if (!file->readable) return DosResult{DosError::kAccessDenied, 0};
  size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    int error = 0;
    const long long n = files::ReadSome(file->fd, bytes + done, count - done, error);
    if (n < 0)
      return done == 0 ? DosResult{DosError::kReadFault, 0}
                       : DosResult{DosError::kNone, static_cast<uint32_t>(done)};
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return DosResult{DosError::kNone, static_cast<uint32_t>(done)};
}

// 40h: BX = handle, CX = count. AX = bytes written; fewer than asked when the disk is
// full. Zero bytes set the file's length to the current position.
DosResult Dos::Write(uint16_t handle, const void* buffer, uint16_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (handle < kFirstFileHandle) {
    if (handle <= 2) Console(bytes, count);  // CON; AUX and PRN swallow what they get
    return DosResult{DosError::kNone, count};
  }
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosResult{DosError::kInvalidHandle, 0};
  if (!file->writable) return DosResult{DosError::kAccessDenied, 0};
  if (count == 0) {
    int error = 0;
    const long long position = files::SeekTo(file->fd, 0, SEEK_CUR, error);
    if (position < 0 || files::Truncate(file->fd, static_cast<uint64_t>(position)) != 0) {
      return DosResult{DosError::kAccessDenied, 0};
    }
    return DosResult{DosError::kNone, 0};
  }
  size_t allowed = count;
  if (write_budget_ >= 0) allowed = static_cast<size_t>(std::min<long long>(count, write_budget_));
  size_t done = 0;
  while (done < allowed) {
    int error = 0;
    const long long n = files::WriteSome(file->fd, bytes + done, allowed - done, error);
    // A full disk and a file-size limit (EFBIG, with SIGXFSZ ignored) give a short count.
    const bool full = n < 0 && files::IsDiskFull(error);
    if (n < 0 && !full && done == 0) return DosResult{DosError::kAccessDenied, 0};
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (write_budget_ >= 0) write_budget_ -= static_cast<long long>(done);
  Called("write");
  return DosResult{DosError::kNone, static_cast<uint32_t>(done)};
}

// 42h: AL = method (0 from the start, 1 from the position, 2 from the end), CX:DX =
// offset, signed for methods 1 and 2. DX:AX = the new position. A position before the
// start of the file is refused and the position stays.
DosResult Dos::Seek(uint16_t handle, uint8_t method, int32_t offset) {
  if (handle < kFirstFileHandle) return DosResult{DosError::kNone, 0};
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosResult{DosError::kInvalidHandle, 0};
  if (method > 2) return DosResult{DosError::kInvalidFunction, 0};
  long long base = 0;
  int error = 0;
  if (method == 1) base = files::SeekTo(file->fd, 0, SEEK_CUR, error);
  if (method == 2) {
    uint64_t size = 0;
    base = files::SizeOf(file->fd, size) == 0 ? static_cast<long long>(size) : -1;
  }
  if (base < 0) return DosResult{DosError::kInvalidHandle, 0};
  const long long target = static_cast<long long>(base) + offset;
  if (target < 0 || target > 0xFFFFFFFFll) {
    return DosResult{DosError::kInvalidFunction, 0};
  }
  if (files::SeekTo(file->fd, target, SEEK_SET, error) < 0) {
    return DosResult{DosError::kInvalidFunction, 0};
  }
  return DosResult{DosError::kNone, static_cast<uint32_t>(target)};
}

// 41h.
DosError Dos::Delete(const char* path) {
  DosPath dos_path;
  HostEntry host;
  const DosError error = DosPaths::Resolve(*this, path, dos_path, host);
  if (error != DosError::kNone) return error;
  if (!DosPaths::DriveWritable(dos_path.drive)) return DosError::kAccessDenied;
  if (!host.exists || DeleteHeld(host.relative)) return DosError::kFileNotFound;
  if (host.is_directory) return DosError::kAccessDenied;
  const files::Folder* folder = DosPaths::DriveC(*this);
  if (folder == nullptr) return DosError::kPathNotFound;
  ReleaseUniqueFile(host.relative);
  // DEVIATION: a regular file's delete is held back until a rename puts a new file in its
  // place or the program exits (see held_deletes_), so that the file the program replaces
  // by delete-then-rename is never missing on the host. Other entries go at once.
  if (folder->IsPlainFile(host.relative) &&
      !IsUniqueFileName(host.relative.substr(host.relative.rfind('/') + 1))) {
    held_deletes_.push_back(host.relative);
  } else if (const int e = folder->Remove(host.relative); e != 0) {
    return ErrorOf(e);
  }
  Called("delete");
  return DosError::kNone;
}

// 56h: DS:DX = old name, ES:DI = new name, on the same drive; the new name must be free.
DosError Dos::Rename(const char* from, const char* to) {
  DosPath from_path, to_path;
  HostEntry from_host, to_host;
  DosError error = DosPaths::Resolve(*this, from, from_path, from_host);
  if (error != DosError::kNone) return error;
  error = DosPaths::Resolve(*this, to, to_path, to_host);
  if (error != DosError::kNone) return error;
  if (from_path.drive != to_path.drive) return DosError::kNotSameDevice;
  if (!DosPaths::DriveWritable(from_path.drive)) return DosError::kAccessDenied;
  if (!from_host.exists || DeleteHeld(from_host.relative)) return DosError::kFileNotFound;
  const bool replacing = to_host.exists && DeleteHeld(to_host.relative);
  if ((to_host.exists && !replacing) || from_path.is_root()) return DosError::kAccessDenied;
  const files::Folder* folder = DosPaths::DriveC(*this);
  if (folder == nullptr) return DosError::kPathNotFound;
  // Onto a name whose delete is held back: the new file takes the old one's place in one
  // step.
  const int e = replacing ? folder->Replace(from_host.relative, to_host.relative)
                          : folder->Rename(from_host.relative, to_host.relative);
  if (e != 0) return ErrorOf(e);
  if (replacing) ForgetHeldDelete(to_host.relative);
  ReleaseUniqueFile(from_host.relative);
  NoteWritten(to_path);
  Called("rename");
  return DosError::kNone;
}

// 2Ch: CH = hour, CL = minute, DH = second, DL = hundredths. A poll.
DosTime Dos::GetTime() {
  const uint64_t hundredths =
      (pc_.config().clock_start_hundredths + pc_.NowUs() / 10000u) % kHundredthsPerDay;
  pc_.NotePoll(WaitReason::kTime);
  DosTime t;
  t.hour = static_cast<uint8_t>(hundredths / 360000u);
  t.minute = static_cast<uint8_t>(hundredths / 6000u % 60u);
  t.second = static_cast<uint8_t>(hundredths / 100u % 60u);
  t.hundredths = static_cast<uint8_t>(hundredths % 100u);
  return t;
}

// 4Ah: ES = segment, BX = paragraphs. On failure BX = the largest size possible.
DosError Dos::ResizeMemoryBlock(uint16_t segment, uint16_t paragraphs, uint16_t& max_available) {
  if (segment != kPspSegment) return DosError::kInvalidMemoryBlock;
  const uint32_t memory = MemoryParagraphs();
  if (paragraphs > memory) {
    max_available = static_cast<uint16_t>(std::min<uint32_t>(memory, 0xFFFF));
    return DosError::kInsufficientMemory;
  }
  block_paragraphs_ = paragraphs;
  return DosError::kNone;
}

// 4Ch: AL = exit code.
void Dos::Exit(uint8_t code) {
  CarryOutHeldDeletes();
  pc_.Exit(code);
}

std::filesystem::path Dos::ResolveForTest(const char* path) const {
  DosPath dos_path;
  HostEntry host;
  if (DosPaths::Resolve(*this, path, dos_path, host) != DosError::kNone) return {};
  if (dos_path.drive == 3) return host.exists ? pc_.config().program_file : std::filesystem::path();
  return host.relative.empty() ? pc_.config().drive_c : pc_.config().drive_c / host.relative;
}

}  // namespace mirl::platform
