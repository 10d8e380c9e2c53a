#pragma once
// Each issue on its own drive C: what the host does before the program starts, so that a
// reader plays its own issue's module and finds its own first-run answers.
//
// The program unpacks its module to C:\MIRL#CD\MIRL#CD.MOD only when no file of that name
// is there; a copy left by another issue, or by an earlier build of this one, would be
// played instead. The host removes such a copy first, and the program unpacks its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/issue_tables.h"

namespace mirl::host {

// The issue's module, unpacked from the archive at the end of the program file; false when
// the file cannot be read or the stream does not unpack (nothing is then checked against).
bool ReadIssueModule(const data::IssueTables& tables, const std::filesystem::path& program_file,
                     std::vector<uint8_t>& module);

// The issue's module, asked for only when a copy on the drive is to be compared with it;
// nullptr when it cannot be had.
using ModuleSource = std::function<const std::vector<uint8_t>*()>;

// Removes each "MIRL#CD.MOD" in the "MIRL#CD" folder of `drive_c` (names matched without
// regard to case, as DOS finds them) whose bytes are not the issue's module. Only regular
// files are removed, and never through a link. Returns how many were removed.
int RemoveStaleModule(const std::filesystem::path& drive_c, const ModuleSource& module);

// Makes the program's folder (C:\MIRL#CD) on `drive_c` when no folder of that name (in any
// case) is there, as a first start leaves the drive: the program's module-only run (the
// argument M) unpacks into that folder and, like the DOS program, never makes it. Never
// through a link; a name taken by something else is left alone. Returns what is wrong, or "".
std::string MakeProgramFolder(const std::filesystem::path& drive_c);

// Before an issue first runs on its own default drive C: `own` (a folder that does not
// exist yet), a drive C: of earlier versions, `shared`, is taken over when it exists: the
// one drive C: all issues shared once, or the issue's own folder under the key earlier
// versions gave it (data::EarlierIssueKey), which other issues of the same earlier key may
// have used too:
// - when its module is this issue's, or it holds no module (music never on), the folder
//   becomes `own` (renamed: the settings, the exports and the module go with it);
// - when it holds another issue's module, it stays for that issue, and only its first-run
//   answers (MIRL#CD.CFG) are copied to `own`.
// Returns what was done: nothing (no shared folder, or `own` exists already), or one of the
// two; a step that fails leaves both folders as they were, and nothing is done.
struct DriveAdoption {
  enum class Step : uint8_t { kNone, kMoved, kAnswersCopied };
  Step step = Step::kNone;
  std::filesystem::path answers;  // kAnswersCopied: the shared drive's settings file
};
DriveAdoption AdoptEarlierDriveC(const std::filesystem::path& shared,
                                 const std::filesystem::path& own, const ModuleSource& module);
// The line standard error gets for an adoption ("" for none).
std::string DescribeAdoption(const DriveAdoption& adoption, const std::filesystem::path& shared,
                             const std::filesystem::path& own);

}  // namespace mirl::host
