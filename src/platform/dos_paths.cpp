// DOS path names on drive C:'s host folder and on drive D:, the program file.

#include "platform/dos_paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/pc.h"

namespace mirl::platform {

namespace fs = std::filesystem;

namespace {

// Longest path text DOS takes in a call (the 128-byte buffers of its path functions).
constexpr size_t kMaxPathText = 127;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// Characters DOS allows in a file name besides letters and digits.
bool IsNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

std::string DosPath::Text() const {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += '\\';
    out += name;
  }
  return out;
}

bool DosPaths::IsValidName(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const std::string_view ext =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  return std::all_of(base.begin(), base.end(), IsNameCharacter) &&
         std::all_of(ext.begin(), ext.end(), IsNameCharacter);
}

bool DosPaths::IsDeviceName(const std::string& name) {
  static constexpr std::array<std::string_view, 13> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1",   "COM2",   "COM3",
      "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", "CONFIG$"};
  // DOS finds its devices under any extension and in any directory: "CON.TXT" is CON.
  const std::string base = UpperAscii(std::string_view(name).substr(0, name.find('.')));
  return std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end();
}

bool DosPaths::DriveExists(const Dos& dos, uint8_t drive) {
  const PcConfig& config = dos.pc_.config();
  return (drive == 2 && !config.drive_c.empty()) || (drive == 3 && !config.program_file.empty());
}

DosError DosPaths::Parse(const Dos& dos, const char* text, DosPath& out) {
  const size_t length = text == nullptr ? kMaxPathText + 1 : strnlen(text, kMaxPathText + 1);
  if (length == 0 || length > kMaxPathText) return DosError::kPathNotFound;
  std::string_view rest(text, length);

  out.drive = dos.current_drive_;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = Upper(rest[0]);
    if (letter < 'A' || letter > 'Z') return DosError::kInvalidDrive;
    out.drive = static_cast<uint8_t>(letter - 'A');
    rest.remove_prefix(2);
  }
  if (!DriveExists(dos, out.drive)) return DosError::kInvalidDrive;
  if (rest.empty()) return DosError::kPathNotFound;

  out.names.clear();
  const bool absolute = rest.front() == '\\' || rest.front() == '/';
  if (absolute) {
    rest.remove_prefix(1);
  } else {
    const std::string& current = dos.current_dir_[out.drive];
    for (size_t start = 0; start < current.size();) {
      const size_t end = std::min(current.find('\\', start), current.size());
      out.names.emplace_back(current.substr(start, end - start));
      start = end + 1;
    }
  }
  if (rest.empty()) return absolute ? DosError::kNone : DosError::kPathNotFound;

  while (true) {
    const size_t end = std::min(rest.find_first_of("\\/"), rest.size());
    const std::string name(rest.substr(0, end));
    if (name == ".") {
      // stays where it is
    } else if (name == "..") {
      if (out.names.empty()) return DosError::kPathNotFound;  // above the root
      out.names.pop_back();
    } else if (IsDeviceName(name)) {
      return DosError::kAccessDenied;
    } else if (!IsValidName(name)) {
      return DosError::kPathNotFound;  // empty, too long, wildcards, ':', controls, blanks
    } else {
      std::string dos_name = UpperAscii(name);
      if (dos_name.back() == '.') dos_name.pop_back();  // "NAME." is "NAME"
      out.names.push_back(std::move(dos_name));
    }
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
    if (rest.empty()) return DosError::kPathNotFound;  // a trailing separator
  }

  // The directory part must fit DOS's 64-byte current-directory field.
  DosPath directory{out.drive, out.names};
  if (!directory.names.empty()) directory.names.pop_back();
  if (directory.Text().size() > kMaxDirectoryChars) return DosError::kPathNotFound;
  return DosError::kNone;
}

DosError DosPaths::Locate(const Dos& dos, const DosPath& path, HostEntry& out) {
  if (path.drive == 3) {
    // Drive D: the program file alone, in its root.
    if (path.names.empty()) {
      out = HostEntry{"", true, true};
    } else if (path.names.size() == 1) {
      const bool program = path.names[0] == kProgramName;
      out = HostEntry{path.names[0], program, false};
    } else {
      return DosError::kPathNotFound;
    }
    return DosError::kNone;
  }
  const files::Folder* folder = DriveC(dos);
  if (folder == nullptr) return DosError::kPathNotFound;

  std::string here;  // the folder reached so far, relative to the drive's folder
  std::vector<std::string> listing;
  for (size_t i = 0; i < path.names.size(); ++i) {
    const bool last = i + 1 == path.names.size();
    const std::string& wanted = path.names[i];

    // The host entry whose name is the DOS name in any case; with several (a case-
    // sensitive host may hold "A.TXT" and "a.txt") the exact upper-case one, else the
    // first in name order, so that the choice does not depend on the listing order.
    if (folder->List(here, listing) != 0) return DosError::kPathNotFound;
    std::string found;
    for (const std::string& name : listing) {
      if (UpperAscii(name) != wanted) continue;
      if (found.empty() || name == wanted || (found != wanted && name < found)) found = name;
    }
    const std::string entry = here.empty() ? (found.empty() ? wanted : found)
                                           : here + '/' + (found.empty() ? wanted : found);
    const files::EntryKind kind =
        found.empty() ? files::EntryKind::kMissing : folder->KindOf(entry);
    switch (kind) {
      case files::EntryKind::kMissing:
        if (!last) return DosError::kPathNotFound;
        out = HostEntry{entry, false, false};  // a new name is made in upper case
        return DosError::kNone;
      case files::EntryKind::kOutside:
        // A link that leads nowhere or out of the drive: as if it could not be reached.
        return last ? DosError::kAccessDenied : DosError::kPathNotFound;
      case files::EntryKind::kFolder:
        if (last) {
          out = HostEntry{entry, true, true};
          return DosError::kNone;
        }
        here = entry;
        break;
      case files::EntryKind::kFile:
      case files::EntryKind::kOther:
        if (!last) return DosError::kPathNotFound;
        out = HostEntry{entry, true, false};
        return DosError::kNone;
    }
  }
  out = HostEntry{"", true, true};  // the root itself
  return DosError::kNone;
}

DosError DosPaths::Resolve(const Dos& dos, const char* text, DosPath& path, HostEntry& out) {
  const DosError parsed = Parse(dos, text, path);
  if (parsed != DosError::kNone) return parsed;
  return Locate(dos, path, out);
}

const files::Folder* DosPaths::DriveC(const Dos& dos) {
  if (!dos.drive_c_.valid()) {
    const fs::path& folder = dos.pc_.config().drive_c;
    if (folder.empty()) return nullptr;
    int error = 0;
    dos.drive_c_ = files::Folder::Open(folder, error);
    if (error != 0) return nullptr;
    // The program's temporary folder, found as DOS finds it (any case, no link out).
    DosPath temporary;
    HostEntry entry;
    const std::string& swept = dos.pc_.config().temporary_folder;
    if (!swept.empty() && Resolve(dos, swept.c_str(), temporary, entry) == DosError::kNone &&
        temporary.drive == 2 && !temporary.is_root() && entry.exists && entry.is_directory) {
      Dos::SweepStrayUniqueFiles(dos.drive_c_, entry.relative);
    }
  }
  return &dos.drive_c_;
}

}  // namespace mirl::platform
