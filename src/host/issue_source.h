#pragma once
// Where the reader's issue comes from when it is not the running program file's own:
// `--issue FILE` on the desktop, the file the page was given in the browser. FILE is a
// program file of ours or the DOS program as it came on the disc; both are read the one
// way (data/issue_file.h), the disc file's backdrop unpacked with the reader's decoder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/issue_tables.h"

namespace mirl::host {

struct IssueSource {
  std::unique_ptr<data::IssueTables> tables;  // null when the file holds no issue
  bool disc = false;                          // the DOS program file of the disc
  std::string error;                          // what is wrong, without the file's name
  std::vector<std::string> notes;             // shown, but no reason to stop
};

// The issue in `file`'s bytes.
IssueSource IssueFromBytes(const std::vector<uint8_t>& file);

// The issue in the file at `path`; `error` names the file.
IssueSource IssueFromFile(const std::filesystem::path& path);

// The issue's own name and number, given by the user for a file that has none (a disc
// file): they make its key, and so its own drive C:. Returns what is wrong, "" when taken.
std::string NameIssue(data::IssueTables& tables, const std::string& name,
                      const std::string& number);

}  // namespace mirl::host
