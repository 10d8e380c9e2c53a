/*
 * Reads issue.txt into a Manifest, one directive a line. ParseManifest splits each line into
 * fields, looks the first one up in kDirectives and lets a method of ManifestReader check the rest
 * and store it. A refused line throws through Fail, and the ErrorList keeps the message so that
 * the following lines are still read; what is required but was not given is added after the last
 * line. The reader carries the state that spans lines, such as the slots and names already used.
 * IdentityProblems holds an identity from elsewhere to the same text and date rules.
 */
#include "source/manifest.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <sstream>

#include "base/error.h"
#include "data/issue_tables.h"
#include "source/markup.h"
#include "unicode/utf8.h"

namespace mirl::pack {

namespace {

// Fields separated by blanks; a field that starts with '#' starts a comment.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) {
    // A successful >> never gives an empty field, so field[0] exists. A '#' inside a word, as in
    // a#b, does not end the line.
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
  // Counts on the keyword being the first thing on the line, and steps over it by its length
  // alone.
  at = line.find_first_not_of(" \t", at + keyword.size());
  if (at == std::string::npos) return {};
  size_t end = line.size();
  for (size_t i = at; i < line.size(); ++i) {
    // Only a '#' at the start of a word ends the text: "C# 5 # draft" gives "C# 5". Text that
    // begins with '#' comes back empty, which Identity reports as missing.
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
  // With digits alone in these places, std::stoul below cannot throw.
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const unsigned year = std::stoul(text.substr(0, 4));
  const unsigned month = std::stoul(text.substr(5, 2));
  const unsigned day = std::stoul(text.substr(8, 2));
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked before it indexes kDays.
  if (year == 0 || month < 1 || month > 12 || day < 1) return false;
  // The table is for a common year; 1996-02-29 passes as 28 + 1, while 1900-02-29 fails because
  // 1900 is no leap year.
  return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// What is wrong with a name or number as text, "" when nothing is: it must be valid UTF-8
// without control characters, and fit its field with the closing 0.
std::string IdentityTextProblem(const std::string& text, size_t field_bytes) {
  // >= because the closing 0 takes one byte: a field of 32 bytes holds 31 of text.
  if (text.size() >= field_bytes) {
    return "is " + std::to_string(text.size()) + " bytes long, at most " +
           std::to_string(field_bytes - 1) + " are allowed";
  }
  for (size_t at = 0; at < text.size();) {
    // The loop has no step of its own: DecodeUtf8 moves `at` past the character it read.
    const auto code = unicode::DecodeUtf8(text, at);
    if (!code) return "is not valid UTF-8";
    // Code points are compared, not bytes: U+00C4 is stored as C3 84 and passes, although 0x84
    // alone lies in the refused range.
    if (*code < 0x20 || (*code >= 0x7F && *code < 0xA0)) {
      return "holds a control character (a tab, say)";
    }
  }
  return {};
}

std::optional<unsigned> Number(const std::string& text, unsigned max) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number: "12x", "-1", an empty field and a value too big for
  // unsigned are all refused. Leading zeros are accepted, so "07" is 7.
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
      // The value was put behind its keyword and read back as the parser would; "No #3" comes back
      // as "No", so it could not survive being written. An empty value comes back empty and
      // passes.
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

namespace {

// One line of issue.txt being read: its text, number and fields, and what the lines before
// it gave (for the checks that a slot, a picture name or a directive comes once).
struct ManifestReader {
  // A reference to the caller's Manifest, which is why even the const methods below can fill it.
  Manifest& manifest;
  const std::string& shown_name;
  std::string line;
  size_t line_number = 0;
  std::vector<std::string> fields;
  // Slot or picture name to the line that used it, so that a clash can point at the first use.
  std::map<unsigned, size_t> entry_lines;
  std::map<std::string, size_t> picture_lines;

  [[noreturn]] void Fail(const std::string& what) const {
    pack::Fail(shown_name, line_number, 0, what);
  }

  // A file directive's fields after the keyword(s): PATH [dither].
  void File(size_t first, bool picture, SourceFile& file, const std::string& what) const {
    // Bites for directives with one fixed place, the icons among them; Picture and Entry pass a
    // fresh SourceFile and check for repeats themselves.
    if (file.given) {
      Fail("second " + what + " (the first is on line " + std::to_string(file.line) + ")");
    }
    if (fields.size() <= first) Fail(what + ": a file name is missing");
    // `first` is the index of the path: "icon 3 a.png dither" has first 2 and 4 fields, so 1
    // extra, allowed only where `picture` is true.
    const size_t extra = fields.size() - first - 1;
    if (extra > 1 || (extra == 1 && (!picture || fields[first + 1] != "dither"))) {
      Fail(what + ": unexpected '" + fields[first + 1] + "'" +
           (picture ? " (only 'dither' may follow the file)" : ""));
    }
    // Stored only once the checks have passed, so a refused line leaves the place free for a later
    // one.
    file.path = fields[first];
    file.line = line_number;
    // The path's column: its first place after the field before it.
    const size_t before = line.find(fields[first - 1]) + fields[first - 1].size();
    // Columns count from 1. Searching behind the field before keeps "toc toc" from matching the
    // keyword: the search starts at 3, finds 4 and gives column 5.
    file.column = line.find(fields[first], before) + 1;
    file.dither = extra == 1;
    file.given = true;
  }

  // name, number, date: the rest of the line.
  void Identity(IdentityField& field) const {
    const std::string& key = fields[0];
    // Lines count from 1, so 0 means the field has not been given yet.
    if (field.line != 0) {
      Fail("second '" + key + "' (the first is on line " + std::to_string(field.line) + ")");
    }
    const std::string text = RestOfLine(line, key);
    if (text.empty()) Fail(key + ": the issue's " + key + " is missing");
    if (key == "date") {
      if (!IsCalendarDate(text)) {
        Fail("date '" + text + "' must be a day written YYYY-MM-DD (1995-03-15)");
      }
    } else {
      const size_t bytes = key == "name" ? data::kIssueNameBytes : data::kIssueNumberBytes;
      if (const std::string problem = IdentityTextProblem(text, bytes); !problem.empty()) {
        Fail("the issue's " + key + " " + problem);
      }
    }
    field.text = text;
    field.line = line_number;
  }

  void PaletteOverride() const {
    if (fields.size() != 5) Fail("menu-palette-override needs an entry and three values");
    const auto index = Number(fields[1], 255);
    const auto red = Number(fields[2], 63);
    const auto green = Number(fields[3], 63);
    const auto blue = Number(fields[4], 63);
    if (!index) Fail("menu-palette-override: entry must be 0 to 255");
    if (!red || !green || !blue) Fail("menu-palette-override: values must be 0 to 63 (6-bit)");
    for (const auto& other : manifest.overrides) {
      if (other.index == *index) {
        Fail("menu-palette-override: entry " + fields[1] + " already set on line " +
             std::to_string(other.line));
      }
    }
    // The narrowing casts lose nothing, as Number has held the three values to 63.
    manifest.overrides.push_back({*index, static_cast<uint8_t>(*red), static_cast<uint8_t>(*green),
                                  static_cast<uint8_t>(*blue), line_number});
  }

  void Icon() const {
    if (fields.size() < 2) Fail("icon needs a number 0 to 13 and a file");
    const auto index = Number(fields[1], kIconCount - 1);
    if (!index) Fail("icon number '" + fields[1] + "' must be 0 to 13");
    // A repeated icon number is caught in File, because both lines lead to the same element of
    // `icons`.
    File(2, true, manifest.icons[*index], "icon " + fields[1]);
  }

  void Picture() {
    if (fields.size() < 2) Fail("picture needs a name and a file");
    if (!IsPictureName(fields[1])) {
      Fail("picture name '" + fields[1] + "' must be 1 to 8 of A-Z and 0-9");
    }
    // Looked up before the limit is tested, so a repeated name is reported as such even when the
    // list is full.
    if (auto found = picture_lines.find(fields[1]); found != picture_lines.end()) {
      Fail("picture " + fields[1] + " is already named on line " + std::to_string(found->second));
    }
    if (manifest.pictures.size() == data::kMaxPictures) {
      Fail("more than " + std::to_string(data::kMaxPictures) + " pictures");
    }
    PictureSource picture;
    picture.name = fields[1];
    File(2, true, picture.file, "picture " + fields[1]);
    // Noted only after File has accepted the line; a refused one neither takes the name nor counts
    // towards the limit.
    picture_lines[fields[1]] = line_number;
    manifest.pictures.push_back(picture);
  }

  void Entry() {
    if (fields.size() < 3) Fail("entry needs a slot, 'article' or 'picture', and a file");
    const auto slot = Number(fields[1], data::kMaxTocLines - 1);
    if (!slot) {
      Fail("entry slot '" + fields[1] + "' must be a number from 0 to " +
           std::to_string(data::kMaxTocLines - 1));
    }
    // The key is the parsed number, so slots written "7" and "07" clash.
    if (auto found = entry_lines.find(*slot); found != entry_lines.end()) {
      Fail("slot " + fields[1] + " already has an entry on line " + std::to_string(found->second));
    }
    EntrySource entry;
    entry.slot = *slot;
    if (fields[2] == "article") {
      entry.kind = EntryKind::kArticle;
    } else if (fields[2] == "picture") {
      entry.kind = EntryKind::kPicture;
    } else {
      Fail("entry kind '" + fields[2] + "' must be 'article' or 'picture'");
    }
    File(3, entry.kind == EntryKind::kPicture, entry.file, "entry " + fields[1]);
    entry_lines[*slot] = line_number;
    // Entries stay in the order of their lines, not sorted by slot.
    manifest.entries.push_back(entry);
  }
};

// The directives of issue.txt, by keyword.
struct Directive {
  std::string_view keyword;
  void (*read)(ManifestReader&);
};
// Keywords match exactly, case included. The bool given to File says whether 'dither' may follow:
// here for backdrop and title, not for palette, font, module or toc.
constexpr Directive kDirectives[] = {
    {"name", [](ManifestReader& r) { r.Identity(r.manifest.name); }},
    {"number", [](ManifestReader& r) { r.Identity(r.manifest.number); }},
    {"date", [](ManifestReader& r) { r.Identity(r.manifest.date); }},
    {"palette", [](ManifestReader& r) { r.File(1, false, r.manifest.palette, "palette"); }},
    {"font", [](ManifestReader& r) { r.File(1, false, r.manifest.font, "font"); }},
    {"backdrop", [](ManifestReader& r) { r.File(1, true, r.manifest.backdrop, "backdrop"); }},
    {"title", [](ManifestReader& r) { r.File(1, true, r.manifest.title, "title"); }},
    {"module", [](ManifestReader& r) { r.File(1, false, r.manifest.module, "module"); }},
    {"toc", [](ManifestReader& r) { r.File(1, false, r.manifest.toc, "toc"); }},
    {"menu-palette-override", [](ManifestReader& r) { r.PaletteOverride(); }},
    {"icon", [](ManifestReader& r) { r.Icon(); }},
    {"picture", [](ManifestReader& r) { r.Picture(); }},
    {"entry", [](ManifestReader& r) { r.Entry(); }},
};

}  // namespace

Manifest ParseManifest(const std::string& text, const std::string& shown_name, ErrorList& errors) {
  Manifest manifest;
  ManifestReader reader{manifest, shown_name};
  // A byte order mark left in place would become part of the first keyword and make it unknown.
  std::istringstream in{std::string(WithoutByteOrderMark(text))};
  while (std::getline(in, reader.line)) {
    ++reader.line_number;
    // Fields would drop the '\r' of a CRLF line as white space, but RestOfLine would keep it, and
    // a name would then be refused for a control character.
    if (!reader.line.empty() && reader.line.back() == '\r') reader.line.pop_back();
    reader.fields = Fields(reader.line);
    // Blank and comment lines are skipped after the count went up, so reported numbers match the
    // file.
    if (reader.fields.empty()) continue;
    const std::string& key = reader.fields[0];
    const auto directive = std::find_if(std::begin(kDirectives), std::end(kDirectives),
                                        [&](const Directive& d) { return d.keyword == key; });
    // A line in error is left out; the lines after it are read on.
    errors.Keep([&] {
      // Raised inside Keep so that it is collected like other errors. Fail does not return, so the
      // end iterator is never dereferenced.
      if (directive == std::end(kDirectives)) reader.Fail("unknown directive '" + key + "'");
      directive->read(reader);
    });
  }
  // The directives that must be present, along with the icons below; the identity, overrides,
  // pictures and entries may be absent.
  const std::pair<const SourceFile*, const char*> required[] = {
      {&manifest.palette, "palette"},   {&manifest.font, "font"},
      {&manifest.backdrop, "backdrop"}, {&manifest.title, "title"},
      {&manifest.module, "module"},     {&manifest.toc, "toc"}};
  for (const auto& [file, name] : required) {
    // A directive whose line was refused was never marked as given, so it is reported here as well
    // as on its own line.
    if (!file->given) errors.Add(Where(shown_name) + ": no '" + name + "' directive");
  }
  for (size_t i = 0; i < kIconCount; ++i) {
    if (!manifest.icons[i].given) {
      errors.Add(Where(shown_name) + ": no 'icon " + std::to_string(i) +
                 "' directive (icons 0 to 13 are needed)");
    }
  }
  return manifest;
}

// For callers that want all or nothing: the problems are gathered over the whole text first and
// then thrown together.
Manifest ParseManifest(const std::string& text, const std::string& shown_name) {
  ErrorList errors;
  Manifest manifest = ParseManifest(text, shown_name, errors);
  errors.ThrowIfAny();
  return manifest;
}

}  // namespace mirl::pack
