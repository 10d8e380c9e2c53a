#pragma once
// `mirlpack build`: an issue folder to the archive and the reader's data tables.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "data/issue_tables.h"

namespace mirl::pack {

// One item of the archive as packed: its name in the program file, the source it came
// from, and its size before and after imploding.
struct PackedItem {
  std::string name;    // CIKK.027, MIRL0040.PCX, MENU.PCX, MIRL.CEL, TITLE.PCX, MIRL#CD.MOD
  std::string source;  // the file of the issue folder
  size_t unpacked = 0;
  size_t packed = 0;
};

struct BuiltIssue {
  Bytes archive;
  std::unique_ptr<data::IssueTables> tables;
  std::vector<std::string> warnings;  // "FILE:LINE: what", in source order
  // "FILE: note: what": what the editor may want to know, nothing wrong (an article whose
  // last page holds only its end)
  std::vector<std::string> notes;
  std::vector<PackedItem> items;  // archive order
  // The table of contents' file the build read, as messages name it ("issue/toc.txt").
  std::string toc_file;
};

// Told each stage of a build as it starts ("checking issue.txt", "packing CIKK.027 ...").
using BuildProgress = std::function<void(const std::string& stage)>;

// Reads and checks every source of the issue; throws PackError at the first problem.
BuiltIssue BuildIssue(const std::filesystem::path& issue_dir, const BuildProgress& progress = {});

// Writes OUT_DIR/archive.bin and OUT_DIR/issue_tables.cpp (the folder is made if needed).
void WriteBuiltIssue(const BuiltIssue& issue, const std::filesystem::path& out_dir);

// The C++ source that defines mirl::data::kIssueTables with these values.
std::string TablesSource(const data::IssueTables& tables);

// The record as the bytes a program file holds.
Bytes TablesBytes(const data::IssueTables& tables);

// The tables record followed by the archive: what a program file holds behind the reader.
Bytes RecordAndArchive(const BuiltIssue& issue);

}  // namespace mirl::pack
