#pragma once
// The one reading of a file that holds an issue, whichever kind it is: a program file of
// ours (the reader with its signed tables record and the archive appended), or the DOS
// program as it came on the disc (its tables found by structure, data/disc_program.h).
// The hosts (--issue), the browser edition and mirlpack all read an issue this way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/disc_program.h"
#include "data/issue_tables.h"
#include "data/tables_check.h"

namespace mirl::data {

enum class IssueFileKind : uint8_t { kOurs, kDisc };

struct IssueFile {
  bool ok = false;
  IssueFileKind kind = IssueFileKind::kOurs;
  std::string error;               // what is wrong, without the file's name
  std::vector<std::string> notes;  // what the reading had to make do with
  uint64_t archive_offset = 0;     // file offset of the archive's first byte
  uint64_t archive_bytes = 0;
  size_t record_offset = 0;  // our own files: where the tables record stands
  DiscProgram disc;          // disc files: what was found where
};

// Whether the file is the disc's DOS program rather than a program file of ours: a DOS
// program without the signature of our tables record (a program file of ours may itself be
// a DOS or Windows program, but it always carries its record).
inline bool IsDiscProgram(const uint8_t* file, size_t size) {
  if (!IsDosProgram(file, size)) return false;
  const auto* signature = reinterpret_cast<const uint8_t*>(kIssueTablesSignature);
  return std::search(file, file + size, signature, signature + sizeof kIssueTablesSignature) ==
         file + size;
}

// Reads the issue in `file` into `t`. `unpack` lends the decoder a disc file's menu
// palette is found with (see RecogniseDiscProgram); our own files do not need it.
inline IssueFile ReadIssueFile(const uint8_t* file, size_t size, const StreamUnpacker& unpack,
                               IssueTables& t) {
  IssueFile r;
  if (IsDiscProgram(file, size)) {
    r.kind = IssueFileKind::kDisc;
    r.disc = RecogniseDiscProgram(file, size, unpack, t);
    r.ok = r.disc.ok;
    r.error = r.disc.error;
    r.notes = r.disc.notes;
    r.archive_offset = r.disc.archive_offset;
    r.archive_bytes = r.disc.archive_bytes;
    return r;
  }
  const FoundRecord found = FindTablesRecord(file, size, RecordIn::kProgramFile, t);
  if (!found.found) {
    r.error = found.problem.empty()
                  ? "the file holds no issue tables (no program file of an issue) and is no DOS "
                    "program (no MZ header)"
                  : "the issue tables are damaged: " + found.problem;
    return r;
  }
  r.ok = true;
  r.record_offset = found.offset;
  r.archive_bytes = static_cast<uint64_t>(ArchiveBytes(t));
  r.archive_offset = size - r.archive_bytes;
  return r;
}

}  // namespace mirl::data
