#pragma once
// Who an issue is, for the editions of a run: its name, number and date as issue.txt gives
// them (the identity in the tables record, data/issue_identity.h), the key that names its
// folder in a site and its drive C: in the browser edition, and the heading its table of
// contents shows.

#include <string>

#include "program/program_file.h"

namespace mirl::pack {

struct IssueIdentity {
  std::string name;           // "Mirl CD Magazin"; for an issue without one, its heading
  std::string number;         // "1995/3", or ""
  std::string date;           // "1995-05-15" (ISO 8601), or ""
  std::string key;            // "mirl-cd-magazin-1995-3": a-z, 0-9 and '-' only
  std::string heading;        // the table of contents' first line of text: "MIRL CD MAGAZINE"
  std::string line;           // its second: "1995/3 - II. évfolyam 3. szám"
  std::string Shown() const;  // "Mirl CD Magazin 1995/3"
};

IssueIdentity IdentityOf(const ProgramFile& program);

// Newest first: by date, then by number; issues without a date after those with one.
bool IsNewer(const IssueIdentity& a, const IssueIdentity& b);

}  // namespace mirl::pack
