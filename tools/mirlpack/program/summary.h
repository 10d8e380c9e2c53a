#pragma once
// The summary `publish` prints when it has written a program file (and `publish --web` when
// it has written a site): the items, their sizes before and after packing, the warnings.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {

struct IssueSummary {
  size_t items = 0, articles = 0, pictures = 0;
  uint64_t unpacked = 0, packed = 0;  // the items' bytes; the archive's bytes
  size_t warnings = 0;
  std::vector<std::string> notes;  // the build's notes (BuiltIssue::notes)
};

IssueSummary SummaryOf(const BuiltIssue& issue);
// "1 picture", "2 pictures": a count with its noun.
std::string Counted(uint64_t count, const std::string& thing);

// Of an issue as a program file holds it (no warnings: nothing was checked).
IssueSummary SummaryOf(const ProgramFile& program);

// "OUT: 78 items (22 articles, 53 pictures)", the sizes, "program file N bytes (WHAT R,
// archive A)" with `rest_name` naming what the program file holds besides the archive
// ("reader", "tables record"), and the warnings.
void PrintSummary(std::ostream& out, const std::string& name, const IssueSummary& summary,
                  uint64_t program_bytes, const std::string& rest_name);

}  // namespace mirl::pack
