#pragma once
// `mirlpack build`: an issue folder to the archive and the reader's data tables.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/issue_tables.h"
#include "io.h"

namespace mirl::pack {

struct BuiltIssue {
  Bytes archive;
  std::unique_ptr<data::IssueTables> tables;
  std::vector<std::string> warnings;   // "FILE:LINE: what", in source order
};

// Reads and checks every source of the issue; throws PackError at the first problem.
BuiltIssue BuildIssue(const std::filesystem::path& issue_dir);

// Writes OUT_DIR/archive.bin and OUT_DIR/issue_tables.cpp (the folder is made if needed).
void WriteBuiltIssue(const BuiltIssue& issue, const std::filesystem::path& out_dir);

// The C++ source that defines mirl::data::kIssueTables with these values.
std::string TablesSource(const data::IssueTables& tables);

// The record as the bytes a program file holds.
Bytes TablesBytes(const data::IssueTables& tables);

}  // namespace mirl::pack
