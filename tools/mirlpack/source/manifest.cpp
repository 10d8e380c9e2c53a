#include "source/manifest.h"

#include <charconv>
#include <map>
#include <sstream>

#include "base/error.h"
#include "data/issue_tables.h"
#include "source/markup.h"

namespace mirl::pack {

namespace {

// Fields separated by blanks; a field that starts with '#' starts a comment.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) {
    if (field[0] == '#') break;
    fields.push_back(field);
  }
  return fields;
}

// The text of an identity directive: the line after its keyword, from its first non-blank
// character to the comment (a field that starts with '#') or the end, blanks at its end
// dropped. Blanks inside are kept as they stand.
std::string RestOfLine(const std::string& line, const std::string& keyword) {
  size_t at = line.find_first_not_of(" \t");
  at = line.find_first_not_of(" \t", at + keyword.size());
  if (at == std::string::npos) return {};
  size_t end = line.size();
  for (size_t i = at; i < line.size(); ++i) {
    if (line[i] == '#' && (i == at || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      end = i;
      break;
    }
  }
  while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(at, end - at);
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "YYYY-MM-DD", a day of the calendar.
bool IsCalendarDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const unsigned year = std::stoul(text.substr(0, 4));
  const unsigned month = std::stoul(text.substr(5, 2));
  const unsigned day = std::stoul(text.substr(8, 2));
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year == 0 || month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// What is wrong with a name or number as text, "" when nothing is: it must be valid UTF-8
// without control characters, and fit its field with the closing 0.
std::string IdentityTextProblem(const std::string& text, size_t field_bytes) {
  if (text.size() >= field_bytes) {
    return "is " + std::to_string(text.size()) + " bytes long, at most " +
           std::to_string(field_bytes - 1) + " are allowed";
  }
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x20 || lead == 0x7F) return "holds a control character (a tab, say)";
    const size_t extra = lead < 0x80    ? 0
                         : lead >= 0xF5 ? 9
                         : lead >= 0xF0 ? 3
                         : lead >= 0xE0 ? 2
                         : lead >= 0xC2 ? 1
                                        : 9;
    if (extra == 9 || text.size() - at - 1 < extra) return "is not valid UTF-8";
    for (size_t i = 1; i <= extra; ++i) {
      if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) return "is not valid UTF-8";
    }
    if (extra == 1 && lead == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) {
      return "holds a control character (a tab, say)";
    }
    at += extra + 1;
  }
  return {};
}

std::optional<unsigned> Number(const std::string& text, unsigned max) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> IdentityProblems(const data::IssueIdentity& identity) {
  std::vector<std::string> problems;
  const std::pair<const char*, std::string_view> texts[] = {
      {"name", data::IssueName(identity)}, {"number", data::IssueNumber(identity)}};
  for (const auto& [what, text] : texts) {
    const std::string value(text);
    if (const std::string problem = IdentityTextProblem(
            value, what == std::string("name") ? data::kIssueNameBytes : data::kIssueNumberBytes);
        !problem.empty()) {
      problems.push_back(std::string("the issue's ") + what + " " + problem);
    } else if (value != RestOfLine(std::string(what) + " " + value, what)) {
      problems.push_back(std::string("the issue's ") + what + " '" + value +
                         "' cannot be written in issue.txt (blanks at an end, or a '#' "
                         "starting a word)");
    }
  }
  const std::string date(data::IssueDate(identity));
  if (!date.empty() && !IsCalendarDate(date)) {
    problems.push_back("the issue's date '" + date + "' is not a day written YYYY-MM-DD");
  }
  return problems;
}

Manifest ParseManifest(const std::string& text, const std::string& shown_name) {
  Manifest manifest;
  std::istringstream in{std::string(WithoutByteOrderMark(text))};
  std::string line;
  size_t line_number = 0;
  std::map<unsigned, size_t> entry_lines;
  std::map<std::string, size_t> picture_lines;
  auto fail = [&](const std::string& what) { Fail(shown_name, line_number, 0, what); };
  // A file directive's fields after the keyword(s): PATH [dither].
  auto file_fields = [&](const std::vector<std::string>& fields, size_t first, bool picture,
                         SourceFile& file, const std::string& what) {
    if (file.given) {
      fail("second " + what + " (the first is on line " + std::to_string(file.line) + ")");
    }
    if (fields.size() <= first) fail(what + ": a file name is missing");
    const size_t extra = fields.size() - first - 1;
    if (extra > 1 || (extra == 1 && (!picture || fields[first + 1] != "dither"))) {
      fail(what + ": unexpected '" + fields[first + 1] + "'" +
           (picture ? " (only 'dither' may follow the file)" : ""));
    }
    file.path = fields[first];
    file.line = line_number;
    // The path's column: its first place after the field before it.
    const size_t before = line.find(fields[first - 1]) + fields[first - 1].size();
    file.column = line.find(fields[first], before) + 1;
    file.dither = extra == 1;
    file.given = true;
  };
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = Fields(line);
    if (fields.empty()) continue;
    const std::string& key = fields[0];
    if (key == "name" || key == "number" || key == "date") {
      IdentityField& field = key == "name"     ? manifest.name
                             : key == "number" ? manifest.number
                                               : manifest.date;
      if (field.line != 0) {
        fail("second '" + key + "' (the first is on line " + std::to_string(field.line) + ")");
      }
      field.text = RestOfLine(line, key);
      field.line = line_number;
      if (field.text.empty()) fail(key + ": the issue's " + key + " is missing");
      if (key == "date") {
        if (!IsCalendarDate(field.text)) {
          fail("date '" + field.text + "' must be a day written YYYY-MM-DD (1995-03-15)");
        }
      } else {
        const size_t bytes = key == "name" ? data::kIssueNameBytes : data::kIssueNumberBytes;
        if (const std::string problem = IdentityTextProblem(field.text, bytes); !problem.empty()) {
          fail("the issue's " + key + " " + problem);
        }
      }
    } else if (key == "palette") {
      file_fields(fields, 1, false, manifest.palette, "palette");
    } else if (key == "font") {
      file_fields(fields, 1, false, manifest.font, "font");
    } else if (key == "backdrop") {
      file_fields(fields, 1, true, manifest.backdrop, "backdrop");
    } else if (key == "title") {
      file_fields(fields, 1, true, manifest.title, "title");
    } else if (key == "module") {
      file_fields(fields, 1, false, manifest.module, "module");
    } else if (key == "toc") {
      file_fields(fields, 1, false, manifest.toc, "toc");
    } else if (key == "menu-palette-override") {
      if (fields.size() != 5) fail("menu-palette-override needs an entry and three values");
      const auto index = Number(fields[1], 255);
      const auto red = Number(fields[2], 63);
      const auto green = Number(fields[3], 63);
      const auto blue = Number(fields[4], 63);
      if (!index) fail("menu-palette-override: entry must be 0 to 255");
      if (!red || !green || !blue) fail("menu-palette-override: values must be 0 to 63 (6-bit)");
      for (const auto& other : manifest.overrides) {
        if (other.index == *index) {
          fail("menu-palette-override: entry " + fields[1] + " already set on line " +
               std::to_string(other.line));
        }
      }
      manifest.overrides.push_back({*index, static_cast<uint8_t>(*red),
                                    static_cast<uint8_t>(*green), static_cast<uint8_t>(*blue),
                                    line_number});
    } else if (key == "icon") {
      if (fields.size() < 2) fail("icon needs a number 0 to 13 and a file");
      const auto index = Number(fields[1], kIconCount - 1);
      if (!index) fail("icon number '" + fields[1] + "' must be 0 to 13");
      file_fields(fields, 2, true, manifest.icons[*index], "icon " + fields[1]);
    } else if (key == "picture") {
      if (fields.size() < 2) fail("picture needs a name and a file");
      if (!IsPictureName(fields[1])) {
        fail("picture name '" + fields[1] + "' must be 1 to 8 of A-Z and 0-9");
      }
      if (auto found = picture_lines.find(fields[1]); found != picture_lines.end()) {
        fail("picture " + fields[1] + " is already named on line " + std::to_string(found->second));
      }
      if (manifest.pictures.size() == data::kMaxPictures) {
        fail("more than " + std::to_string(data::kMaxPictures) + " pictures");
      }
      picture_lines[fields[1]] = line_number;
      PictureSource picture;
      picture.name = fields[1];
      file_fields(fields, 2, true, picture.file, "picture " + fields[1]);
      manifest.pictures.push_back(picture);
    } else if (key == "entry") {
      if (fields.size() < 3) fail("entry needs a slot, 'article' or 'picture', and a file");
      const auto slot = Number(fields[1], data::kMaxTocLines - 1);
      if (!slot) {
        fail("entry slot '" + fields[1] + "' must be a number from 0 to " +
             std::to_string(data::kMaxTocLines - 1));
      }
      if (auto found = entry_lines.find(*slot); found != entry_lines.end()) {
        fail("slot " + fields[1] + " already has an entry on line " +
             std::to_string(found->second));
      }
      EntrySource entry;
      entry.slot = *slot;
      if (fields[2] == "article") {
        entry.kind = EntryKind::kArticle;
      } else if (fields[2] == "picture") {
        entry.kind = EntryKind::kPicture;
      } else {
        fail("entry kind '" + fields[2] + "' must be 'article' or 'picture'");
      }
      file_fields(fields, 3, entry.kind == EntryKind::kPicture, entry.file, "entry " + fields[1]);
      entry_lines[*slot] = line_number;
      manifest.entries.push_back(entry);
    } else {
      fail("unknown directive '" + key + "'");
    }
  }
  const std::pair<const SourceFile*, const char*> required[] = {
      {&manifest.palette, "palette"},   {&manifest.font, "font"},
      {&manifest.backdrop, "backdrop"}, {&manifest.title, "title"},
      {&manifest.module, "module"},     {&manifest.toc, "toc"}};
  for (const auto& [file, name] : required) {
    if (!file->given) Fail(shown_name, std::string("no '") + name + "' directive");
  }
  for (size_t i = 0; i < kIconCount; ++i) {
    if (!manifest.icons[i].given) {
      Fail(shown_name, "no 'icon " + std::to_string(i) + "' directive (icons 0 to 13 are needed)");
    }
  }
  return manifest;
}

}  // namespace mirl::pack
