#include "editions/html_issue.h"

#include "editions/html_layout.h"
#include "editions/html_text.h"

namespace mirl::pack {

std::string IssueIdentity::Shown() const {
  std::string text = name;
  if (!number.empty()) text += (text.empty() ? "" : " ") + number;
  if (text.empty()) text = line;
  return text;
}

bool IsNewer(const IssueIdentity& a, const IssueIdentity& b) {
  if (a.date != b.date) return a.date > b.date;
  if (a.number.size() != b.number.size()) return a.number.size() > b.number.size();
  return a.number > b.number;
}

IssueIdentity IdentityOf(const ProgramFile& program) {
  const data::IssueTables& t = *program.tables;
  IssueIdentity id;
  id.name = data::IssueName(t.identity);
  id.number = data::IssueNumber(t.identity);
  id.date = data::IssueDate(t.identity);
  id.key = data::IssueKey(t);
  // The table of contents' first two lines that hold text: the heading the menu shows (the
  // name, for an issue that was given none).
  std::vector<std::string> heading;
  for (const auto& page : LayOutToc(t.toc_text, t.toc_text_bytes)) {
    for (const auto& line : page.lines) {
      const std::string text = Trim(LineText(line.line));
      if (!text.empty() && heading.size() < 2) heading.push_back(text);
    }
  }
  heading.resize(2);
  id.heading = heading[0];
  id.line = heading[1];
  if (id.name.empty()) id.name = id.heading;
  return id;
}

}  // namespace mirl::pack
