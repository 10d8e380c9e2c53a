/*
 * Builds one small issue in memory and on a temporary PC's disk, then keeps its tables and the
 * archive part of the program file. TheReferenceIssue runs BuildReference on the first call and
 * hands out the same object afterwards.
 */
#include "reference_issue.h"

#include <string>

#include "fuzz_support.h"

namespace mirl::fuzz {

namespace {

// `lines` lines, a picture the directory has, marks, a picture it lacks, and 1Ah.
std::vector<uint8_t> ArticleText(int n, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "Line " + std::to_string(i) + " of article " + std::to_string(n);
    // The literals are split because a hex escape takes in every hex digit behind it: "\xFDA"
    // would be one escape. Five lines reach only this picture, 45 reach all three marked lines.
    if (i == 3)
      text +=
          " \xFD"
          "A.CEL here";
    if (i == 25)
      text +=
          " \xAB"
          "hl\xAC normal \xAD"
          "em";
    if (i == 30)
      text +=
          "\xFD"
          "NOSUCH.CEL";
    text += "\r\n";
  }
  text += '\x1A';
  return {text.begin(), text.end()};
}

ReferenceIssue BuildReference() {
  test::TestPc t;
  test::IssueBuilder b;
  std::vector<std::string> toc;
  for (int i = 0; i < 40; ++i)
    toc.push_back(i % 5 == 0 ? "\xAB"
                               "Block " +
                                   std::to_string(i)
                             : "Entry " + std::to_string(i));
  toc[1] =
      "\xFD"
      "MIRL.CEL";
  b.Toc(toc);
  b.Article(2, ArticleText(2, 45));
  b.Article(3, ArticleText(3, 5));
  b.Article(4, SmallPcx(3), 2);  // a full-screen picture entry
  b.Article(7, ArticleText(7, 19));
  b.Backdrop(SmallPcx(4));
  b.StartPictureSection();
  b.Picture("A", SmallCel(12, 9));
  b.Picture("MIRL", SmallCel(30, 20));
  b.Picture("WIDE", SmallCel(100, 3));
  b.Title(SmallPcx(2, 320));
  std::vector<uint8_t> module(6000);
  // The i / 300 term shifts the pattern, which would otherwise repeat every 256 bytes: i = 300
  // gives 2101, stored as 53.
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<uint8_t>(i * 7 + i / 300);
  b.Module(module);
  ReferenceIssue r;
  r.tables = b.Finish(t.config_.program_file.parent_path());
  const auto file = ReadBytes(t.config_.program_file);
  // Needs a file of at least kImageBytes, or the range is invalid.
  r.archive.assign(file.begin() + ReferenceIssue::kImageBytes, file.end());
  return r;
}

}  // namespace

const ReferenceIssue& TheReferenceIssue() {
  static const ReferenceIssue r = BuildReference();
  return r;
}

}  // namespace mirl::fuzz
