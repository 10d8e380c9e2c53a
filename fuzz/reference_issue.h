#pragma once
// A small valid issue built once per process with the tests' IssueBuilder: its tables are
// those of the program file targets, its archive their seed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/issue_tables.h"

namespace mirl::fuzz {

struct ReferenceIssue {
  static constexpr size_t kImageBytes = 1000;  // IssueBuilder's stand-in executable image
  std::unique_ptr<data::IssueTables> tables;
  std::vector<uint8_t> archive;
};

const ReferenceIssue& TheReferenceIssue();

}  // namespace mirl::fuzz
