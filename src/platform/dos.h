#pragma once
// MS-DOS, interrupt 21h, as far as the reader calls it. Drive C: is a host folder, drive D:
// a read-only drive holding the program file alone as MIRL#CD.EXE (whatever the host file
// is called and wherever it lies), and the current drive at start. Names are
// DOS 8.3 names matched without regard to case; no name can reach outside its drive's
// folder (such an open or create fails as DOS fails a path that does not exist).

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/host_files.h"

namespace mirl::platform {

class Pc;
struct DosPath;

// DOS error codes (AX with carry set).
enum class DosError : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kMemoryBlocksDestroyed = 7,
  kInsufficientMemory = 8,
  kInvalidMemoryBlock = 9,
  kInvalidAccessCode = 12,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kWriteFault = 29,
  kReadFault = 30,
};

// The extension of the names function 5Ah makes (8 hex digits, then this).
inline constexpr char kUniqueFileSuffix[] = ".$$$";

struct DosResult {
  DosError error = DosError::kNone;
  uint32_t value = 0;  // handle, byte count or file position
  bool ok() const { return error == DosError::kNone; }
};

struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Dos {
 public:
  static constexpr int kMaxHandles = 20;
  static constexpr uint16_t kPspSegment = 0x0800;

  explicit Dos(Pc& pc);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // 02h: one character to the console.
  void PutChar(uint8_t character);
  // 08h: one key from the keyboard, no echo; waits. An extended key gives 0 and its scan
  // code at the next call.
  uint8_t ReadKeyNoEcho();
  // 09h: '$'-terminated text to the console.
  void PrintString(const uint8_t* text);
  // 0Ch with AL = 0: discard the type-ahead.
  void FlushTypeAhead();

  // 19h: current drive, 0 = A:.
  uint8_t CurrentDrive() const { return current_drive_; }
  // 0Eh: select drive. Returns the number of drives.
  uint8_t SelectDrive(uint8_t drive);
  // 47h: current directory of `drive` (0 default, 1 = A:) without drive and leading '\',
  // zero-terminated, at most 64 bytes.
  DosError GetCurrentDirectory(uint8_t drive, char out[64]) const;
  // 3Bh / 39h.
  DosError ChangeDirectory(const char* path);
  DosError MakeDirectory(const char* path);

  // 3Ch: create or truncate (attribute 20h: archive). Value = handle.
  DosResult Create(const char* path, uint16_t attributes);
  // 5Ah: creates a new file of a unique name in the folder `path` names, which ends in '\'
  // and has room for 13 more bytes (`capacity` in all); the name made (8 hex digits and
  // ".$$$") is appended to it. Value = handle.
  DosResult CreateUniqueFile(char* path, size_t capacity, uint16_t attributes);
  // 3Dh: open; access 0 read, 1 write, 2 read/write. Value = handle.
  DosResult Open(const char* path, uint8_t access);
  // 3Eh.
  DosError Close(uint16_t handle);
  // 3Fh / 40h: value = bytes read / written. A write of 0 bytes truncates at the position.
  DosResult Read(uint16_t handle, void* buffer, uint16_t count);
  DosResult Write(uint16_t handle, const void* buffer, uint16_t count);
  // 42h: method 0 from start, 1 from current, 2 from end. Value = new position.
  DosResult Seek(uint16_t handle, uint8_t method, int32_t offset);
  // 41h / 56h.
  DosError Delete(const char* path);
  DosError Rename(const char* from, const char* to);

  // 2Ch: time of day from the machine clock. A poll: lets time move on.
  DosTime GetTime();

  // 4Ah: resize the memory block at `segment` to `paragraphs`. Only the program's own
  // block (the PSP segment) exists; growing past the free memory fails with 08h.
  DosError ResizeMemoryBlock(uint16_t segment, uint16_t paragraphs, uint16_t& max_available);

  // 62h: the PSP segment; the PSP itself (256 bytes: the memory-size word at 02h, the
  // command tail length at 80h and its bytes from 81h, ended by 0Dh).
  uint16_t GetPspSegment() const { return kPspSegment; }
  const std::array<uint8_t, 256>& psp() const { return psp_; }

  // 4Ch.
  [[noreturn]] void Exit(uint8_t code);

  // Host side: the host path a DOS path resolves to, or empty when it cannot (tests).
  std::filesystem::path ResolveForTest(const char* path) const;

  // A fault switch for tests: after `bytes` more bytes written, writes fail as on a full
  // disk (short count). Negative: no limit.
  void SetWriteBudgetForTest(long long bytes) { write_budget_ = bytes; }
  // Called after every file call (create, open, close, write, delete, rename), with its
  // name: tests use it to stop the process between two calls.
  void SetFileCallHookForTest(std::function<void(const char*)> hook) {
    file_call_hook_ = std::move(hook);
  }

 private:
  struct OpenFile {
    int fd = -1;  // host file descriptor; -1: the handle is free
    bool readable = false;
    bool writable = false;
  };
  static constexpr uint16_t kFirstFileHandle = 5;  // 0-4: CON, CON, CON, AUX, PRN
  void Console(const uint8_t* text, size_t length);
  OpenFile* FileOf(uint16_t handle);
  enum class HostOpen : uint8_t { kRead, kWrite, kReadWrite, kCreate };
  DosResult OpenHost(uint8_t drive, const std::string& relative, HostOpen how);
  DosResult TakeHandle(files::Descriptor fd, bool readable, bool writable);
  Pc& pc_;
  const std::array<uint8_t, 256> psp_;  // built from the Pc's configuration
  std::array<OpenFile, kMaxHandles> files_{};
  uint8_t current_drive_ = 3;                  // D:
  std::array<std::string, 26> current_dir_{};  // per drive, without leading '\', upper case
  uint8_t pending_scan_ = 0;                   // second byte of an extended key for 08h
  bool has_pending_scan_ = false;
  static constexpr uint16_t kProgramParagraphs = 0x1000;  // the program's own block
  uint16_t block_paragraphs_ = kProgramParagraphs;
  uint32_t MemoryParagraphs() const;  // the block and the free memory above it
  long long write_budget_ = -1;
  mutable files::Folder drive_c_;  // drive C:'s folder, held from the first use
  // PcConfig::fresh_file: hidden from opens until it is written anew.
  bool HiddenFreshFile(const DosPath& path) const;
  void NoteWritten(const DosPath& path);
  bool fresh_file_written_ = false;
  // Deletes of regular files on drive C: (host names below the drive's folder) are held
  // back: the name reads as free, and the file goes only when a rename puts a new file in
  // its place (in one step), or at the exit. So a program's delete-then-rename never leaves
  // the name empty on the host, whenever the process is stopped.
  std::vector<std::string> held_deletes_;
  bool DeleteHeld(const std::string& relative) const;
  void ForgetHeldDelete(const std::string& relative);
  void CarryOutHeldDeletes();
  // Files made by 5Ah, each locked (flock) through a descriptor kept until the file is
  // renamed or deleted, so that another reader's start-up sweep leaves them alone.
  std::vector<std::pair<std::string, files::Descriptor>> unique_files_;
  void ReleaseUniqueFile(const std::string& relative);
  // Removes the files of 5Ah's naming that no running reader holds (left by a process
  // that was stopped) from `folder` (relative to the drive's folder) alone: other folders of
  // the drive may be another program's.
  static void SweepStrayUniqueFiles(const files::Folder& drive, const std::string& folder);
  void Called(const char* call) {
    if (file_call_hook_) file_call_hook_(call);
  }
  std::function<void(const char*)> file_call_hook_;
  friend class DosPaths;
};

}  // namespace mirl::platform
