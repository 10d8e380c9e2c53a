/*
 * Gathers item counts and byte totals for an issue and prints them as a few lines of text. One
 * SummaryOf overload adds up sizes already held in a built issue, while the other unpacks a loaded
 * program file's streams through ListProgram to count them. PrintSummary takes either result.
 */
#include "program/summary.h"

#include <cstdio>

namespace mirl::pack {

namespace {

std::string Percent(uint64_t part, uint64_t whole) {
  // Guards the division when the items hold no bytes; otherwise 1 of 3 gives "33.3 %".
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test comes first because the unsigned subtraction would wrap for a shorter text.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string Counted(uint64_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

IssueSummary SummaryOf(const BuiltIssue& issue) {
  IssueSummary summary;
  summary.items = issue.items.size();
  for (const auto& item : issue.items) {
    summary.unpacked += item.unpacked;
    // rfind limited to position 0 matches only a prefix.
    if (item.name.rfind("CIKK.", 0) == 0) ++summary.articles;
    if (EndsWith(item.name, ".CEL")) ++summary.pictures;
  }
  summary.packed = issue.archive.size();
  summary.warnings = issue.warnings.size();
  summary.notes = issue.notes;
  return summary;
}

IssueSummary SummaryOf(const ProgramFile& program) {
  IssueSummary summary;
  for (const auto& listed : ListProgram(program)) {
    ++summary.items;
    // Items sharing a stream each add its full size; one that fails to unpack still counts, with
    // the bytes produced before the failure.
    summary.unpacked += listed.unpacked;
    if (listed.item->kind == ItemKind::kArticle) ++summary.articles;
    if (EndsWith(listed.item->name, ".CEL")) ++summary.pictures;
  }
  summary.packed = program.ArchiveSize();
  return summary;
}

// program_bytes must include the archive, since summary.packed is subtracted from it unsigned: 500
// and 300 print 200 for rest_name.
void PrintSummary(std::ostream& out, const std::string& name, const IssueSummary& summary,
                  uint64_t program_bytes, const std::string& rest_name) {
  out << name << ": " << Counted(summary.items, "item") << " ("
      << Counted(summary.articles, "article") << ", " << Counted(summary.pictures, "picture")
      << ")\n"
      << "  items " << summary.unpacked << " bytes, packed " << summary.packed << " bytes ("
      << Percent(summary.packed, summary.unpacked) << " of unpacked)\n"
      << "  program file " << program_bytes << " bytes (" << rest_name << " "
      << program_bytes - summary.packed << ", archive " << summary.packed << ")\n"
      << "  " << summary.warnings << " warning(s)\n";
  if (!summary.notes.empty()) out << "  " << Counted(summary.notes.size(), "note") << ":\n";
  for (const std::string& note : summary.notes) out << "    " << note << '\n';
}

}  // namespace mirl::pack
