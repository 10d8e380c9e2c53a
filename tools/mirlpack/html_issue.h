#pragma once
// Who an issue is, for the editions of a run: its name, number and date, and the key that
// names its folder in a site (and its drive C: in the browser edition). Taken from the
// issue's table of contents (its first line holding text is the name, the second the
// number and date, as "1995/3 - II. évfolyam 3. szám"); the one place that reads them.

#include <string>

#include "program_file.h"

namespace mirl::pack {

struct IssueIdentity {
  std::string name;        // "MIRL CD MAGAZINE"
  std::string line;        // the date line as the issue prints it
  std::string number;      // "3", or "" when the line names none
  std::string date;        // ISO 8601: "1995-03", or "" when the line names none
  std::string key;         // "mirl-cd-magazine-1995-3": a-z, 0-9 and '-' only
  std::string Shown() const;  // "MIRL CD MAGAZINE, 1995/3 - II. évfolyam 3. szám"
};

IssueIdentity IdentityOf(const ProgramFile& program);

// Newest first: by date, then by number; issues without a date after those with one.
bool IsNewer(const IssueIdentity& a, const IssueIdentity& b);

}  // namespace mirl::pack
