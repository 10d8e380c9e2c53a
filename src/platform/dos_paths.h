#pragma once
// DOS path names and the host folders of the drives. A DOS path (drive letter optional,
// '\' or '/' between names, relative to the drive's current directory) is checked name by
// name as DOS 8.3 names and mapped to the host entry whose name matches without regard to
// case. Nothing it names can lie outside its drive's folder: ".." stops at the drive's
// root, device names and wildcards are refused, and every host entry is reached through
// the descriptor held for the drive's folder (files/host_files.h), so that a link, or a
// folder swapped for a link while the program runs, never leads out of it.
// Drive D: holds the program file alone, as "MIRL#CD.EXE", whatever its host name is.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/host_files.h"
#include "platform/dos.h"

namespace mirl::platform {

// A parsed DOS path: the drive (0 = A:) and its names from the root, upper case.
struct DosPath {
  uint8_t drive = 0;
  std::vector<std::string> names;

  // The names joined with '\', without the leading '\' (as DOS function 47h reports it).
  std::string Text() const;
  bool is_root() const { return names.empty(); }
};

// Where a DOS path lies on the host: below drive C:'s folder, or drive D:'s one file.
struct HostEntry {
  std::string relative;  // host names from the drive's folder, '/' between; "" the root
  bool exists = false;
  bool is_directory = false;
};

class DosPaths {
 public:
  // The longest directory DOS keeps: 63 characters plus the terminating zero of 47h.
  static constexpr size_t kMaxDirectoryChars = 63;

  // Whether `drive` (0 = A:) is one of the machine's drives.
  static bool DriveExists(const Dos& dos, uint8_t drive);
  static bool DriveWritable(uint8_t drive) { return drive == 2; }  // C:; D: is read-only

  // Syntax: drive, names, "." and "..". Errors: 0Fh invalid drive, 03h path not found
  // (bad names, ".." above the root, a directory part longer than DOS allows), 05h a
  // device name.
  static DosError Parse(const Dos& dos, const char* text, DosPath& out);

  // Finds the host entry of `path`. Every directory on the way must exist (03h); the last
  // name need not. 05h when the entry is a link that leads outside the drive or nowhere
  // (or, where the host follows no links below a folder, any link).
  static DosError Locate(const Dos& dos, const DosPath& path, HostEntry& out);

  // Parse and Locate in one.
  static DosError Resolve(const Dos& dos, const char* text, DosPath& path, HostEntry& out);

  // Whether `name` is a valid 8.3 DOS name (checked as typed, either case).
  static bool IsValidName(const std::string& name);
  static bool IsDeviceName(const std::string& name);

  // The name drive D:'s one file has.
  static constexpr char kProgramName[] = "MIRL#CD.EXE";
  // Drive C:'s folder, opened at the first use and held; nullptr when it cannot be opened.
  static const files::Folder* DriveC(const Dos& dos);
};

}  // namespace mirl::platform
