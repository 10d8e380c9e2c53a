#pragma once
// A line inserted into or removed from toc.txt moves every entry below it, across columns
// and pages. Against an earlier build of the issue (the preview's last good build, or the
// program file `publish --compare` names) the packer says so once, with the first entry
// that moved and where it is now.

#include <filesystem>
#include <optional>
#include <string>

#include "data/issue_tables.h"

namespace mirl::pack {

// The warning, or nothing when no entry has moved. An entry has moved when its title
// (its line of the table of contents) no longer stands at its slot but at another slot that
// opens an entry; `earlier` names the build compared with ("the last good build",
// "OLD.EXE"), `toc_name` the table of contents' file.
std::optional<std::string> TocShiftWarning(const data::IssueTables& before,
                                           const data::IssueTables& now, const std::string& earlier,
                                           const std::string& toc_name);

}  // namespace mirl::pack
