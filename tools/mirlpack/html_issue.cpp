/*
 * Works out which issue a program holds from the text of its table of contents, and puts issues in
 * order. IdentityOf lays the contents out, keeps the first two lines that hold text and scans the
 * second for a year with its month and for an issue number. From these it builds the key, so a
 * change in the parsing also renames the issue's folder. IsNewer compares the parsed strings alone
 * and never goes back to the program.
 */
#include "html_issue.h"

#include "codepage/cp852.h"
#include "html_layout.h"
#include "html_text.h"

namespace mirl::pack {

namespace {

std::string LineText(const PageLine& line) {
  std::string text;
  for (const LinePiece& piece : line.pieces) {
    if (!piece.picture) text += Utf8(piece.glyphs);
  }
  return text;
}

// Decimal digits at `at` (advanced past them); "" when there are none.
std::string DigitsAt(const std::string& text, size_t& at) {
  std::string digits;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') digits += text[at++];
  return digits;
}

// The folded words of a text, joined by '-'.
std::string Slug(const std::string& text) {
  Bytes glyphs;
  std::string slug, word;
  // Runs one step past the end with a blank in place of a character, so that the last word is
  // flushed like the others.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    // The text is UTF-8: fold what is a word character, treat the rest as a break.
    char32_t code = static_cast<unsigned char>(c);
    if (code >= 0x80) {
      // The lead byte gives the number of bytes that follow, and the mask keeps its payload bits.
      // For C3 81, extra is 1 and the mask 1F, which leaves 3; the next byte makes (3 << 6) | 1 =
      // C1, the letter Á.
      int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : 1;
      code &= 0x3F >> extra;
      while (extra-- > 0 && i + 1 < text.size()) code = (code << 6) | (text[++i] & 0x3F);
    }
    const std::string folded = FoldedWordCharacter(code);
    if (!folded.empty()) {
      word += folded;
    } else if (!word.empty()) {
      slug += (slug.empty() ? "" : "-") + word;
      word.clear();
    }
  }
  return slug;
}

}  // namespace

std::string IssueIdentity::Shown() const {
  if (line.empty()) return number.empty() ? name : name + ", " + number + ". szám";
  return name.empty() ? line : name + ", " + line;
}

bool IsNewer(const IssueIdentity& a, const IssueIdentity& b) {
  // Dates compare as text because the month is padded to two digits. An empty date is less than
  // any other, which puts undated issues last.
  if (a.date != b.date) return a.date > b.date;
  // The numbers are digits without a sign, so the longer one is taken as the larger: "10" comes
  // before "9", which a plain text comparison would turn round.
  if (a.number.size() != b.number.size()) return a.number.size() > b.number.size();
  return a.number > b.number;
}

IssueIdentity IdentityOf(const ProgramFile& program) {
  const auto& t = *program.tables;
  std::vector<std::string> heading;
  for (const auto& page : LayOutToc(t.toc_text, t.toc_text_bytes)) {
    for (const auto& line : page.lines) {
      const std::string text = Trim(LineText(line.line));
      if (!text.empty() && heading.size() < 2) heading.push_back(text);
    }
  }
  // Contents with fewer than two lines of text still give two entries, so the reads below stay in
  // range.
  heading.resize(2);
  IssueIdentity id;
  id.name = heading[0];
  id.line = heading[1];
  // "1995/3 ... 3. szám": the year and month, and the number before ". szám".
  const std::string& line = id.line;
  for (size_t at = 0; at < line.size(); ++at) {
    size_t end = at;
    const std::string year = DigitsAt(line, end);
    if (year.size() == 4 && end < line.size() && (line[end] == '/' || line[end] == '.')) {
      size_t month_end = end + 1;
      const std::string month = DigitsAt(line, month_end);
      if (!month.empty() && month.size() <= 2 && std::stoi(month) >= 1 && std::stoi(month) <= 12) {
        id.date = year + "-" + (month.size() == 1 ? "0" : "") + month;
        break;
      }
    }
    // Skips the whole run of digits, so the tail of a longer number is not taken for a year:
    // "11995/3" is read as five digits and gives no date.
    if (!year.empty()) at = end;
  }
  if (const size_t mark = line.find(". szám"); mark != std::string::npos) {
    size_t start = mark;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    id.number = line.substr(start, mark - start);
  }
  id.key = Slug(id.name);
  if (!id.date.empty()) {
    // The key drops the month's padding: "1995-03" gives "-1995-3". The number goes into the key
    // only when there is no date.
    id.key += "-" + id.date.substr(0, 4) + "-" + std::to_string(std::stoi(id.date.substr(5)));
  } else if (!id.number.empty()) {
    id.key += "-" + id.number;
  }
  if (id.key.empty()) id.key = "issue";
  return id;
}

}  // namespace mirl::pack
