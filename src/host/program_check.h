#pragma once
// What the host checks of the program it runs, before the reader starts: that the issue
// tables compiled into it (or written into it by `mirlpack publish`) stay inside their own
// layout and describe an archive that fits the program file, and which items of that
// archive cannot be unpacked. The reader trusts its tables and reports nothing about its
// items, as the DOS program did; these checks are the host's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/issue_tables.h"

namespace mirl::host {

// "" when the tables are sound, else what is wrong, naming the program file. A program
// file that cannot be opened is not checked against (the reader then finds every item
// missing, as DOS would).
std::string CheckIssueTables(const data::IssueTables& tables,
                             const std::filesystem::path& program_file);

// The archive at the end of the program file from `offset` into it to its end, as the
// tables describe it (the archive's last byte is the file's). False, with `bytes` empty,
// when the file cannot be read or is shorter than the archive, or `offset` lies past it.
bool ReadArchive(const data::IssueTables& tables, const std::filesystem::path& program_file,
                 uint64_t offset, std::vector<uint8_t>& bytes);

// One line on standard error per item of the archive that cannot be unpacked: its name,
// its archive offset and why ("MIRL#CD.EXE: CIKK.030 at archive offset 4790: cannot be
// unpacked: damaged data"). The tables must have passed CheckIssueTables. Returns the
// number of such items.
int ReportDamagedItems(const data::IssueTables& tables, const std::filesystem::path& program_file);

}  // namespace mirl::host
