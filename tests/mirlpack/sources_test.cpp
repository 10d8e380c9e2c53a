// Sources as editors and publishers write them: entries attached to their table-of-
// contents lines, CR LF line ends, byte-order marks, a line end after {eof}.

#include <gtest/gtest.h>

#include <cstring>

#include "mirlpack/pack_fixture.h"
#include "program/build.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::TempDir;

using testing::BuildFiles;

void Remove(Files& files, const std::string& name, const std::string& text) {
  std::string& content = files.at(name);
  const size_t at = content.find(text);
  ASSERT_NE(at, std::string::npos) << text;
  content.erase(at, text.size());
}

std::string TocLineOf(const Files& files, size_t line) {
  const std::string& toc = files.at("toc.txt");
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = toc.find('\n', start) + 1;
  return toc.substr(start, toc.find('\n', start) - start);
}

// The small issue with its two entries attached to their lines instead of issue.txt.
Files WithTocEntries() {
  Files files = testing::SmallIssue();
  Remove(files, "issue.txt", "entry 5   article articles/a5.txt\n");
  Remove(files, "issue.txt", "entry 25  article articles/a25.txt\n");
  testing::SetTocLine(files, 5, TocLineOf(files, 5) + "        {entry article articles/a5.txt}");
  testing::SetTocLine(files, 25, TocLineOf(files, 25) + " {entry article articles/a25.txt}  ");
  return files;
}

void ExpectSameIssue(const BuiltIssue& a, const BuiltIssue& b) {
  EXPECT_EQ(a.archive, b.archive);
  EXPECT_EQ(std::memcmp(a.tables.get(), b.tables.get(), sizeof(data::IssueTables)), 0);
}

TEST(MirlpackSources, EntriesOnTheirTocLinesBuildWhatEntryDirectivesBuild) {
  TempDir temp;
  const BuiltIssue directives = BuildFiles(testing::SmallIssue(), temp.path() / "a");
  const BuiltIssue attached = BuildFiles(WithTocEntries(), temp.path() / "b");
  ExpectSameIssue(directives, attached);
  EXPECT_TRUE(attached.warnings.empty());
}

TEST(MirlpackSources, InsertingATocLineMovesTheAttachedEntryWithIt) {
  TempDir temp;
  Files files = WithTocEntries();
  // A new line above the first article; a blank line at the block's end goes, so that
  // the block stays 20 lines long.
  std::string& toc = files["toc.txt"];
  toc.insert(toc.find("{pic MIRL}"), "{hl}Új rovat\n");
  size_t start = 0;
  for (int i = 0; i < 19; ++i) start = toc.find('\n', start) + 1;
  ASSERT_EQ(toc.substr(start, 1), "\n");  // line 19 of the shifted text was line 18: blank
  toc.erase(start, 1);
  const BuiltIssue issue = BuildFiles(files, temp.path() / "issue");
  EXPECT_EQ(issue.tables->toc_slot_kinds[5], 0);
  EXPECT_EQ(issue.tables->toc_slot_kinds[6], 1);
  EXPECT_EQ(issue.tables->toc_slot_kinds[25], 1);
  // The moved entry opens the same article: the same first stream as before.
  const BuiltIssue before = BuildFiles(WithTocEntries(), temp.path() / "before");
  EXPECT_EQ(issue.tables->toc_slot_offsets[6], before.tables->toc_slot_offsets[5]);
}

TEST(MirlpackSources, ATitleWithoutEntryInABlockWithEntriesIsAWarning) {
  TempDir temp;
  Files files = WithTocEntries();
  testing::SetTocLine(files, 6, "Harmadik cikk");    // reads like a title: warned
  testing::SetTocLine(files, 9, "{hl}Rovat");        // a heading: no warning
  testing::SetTocLine(files, 10, "{hl}----------");  // a rule under it: no warning
  testing::SetTocLine(files, 11, "   ");             // blanks only: no warning
  const BuiltIssue issue = BuildFiles(files, temp.path() / "issue");
  ASSERT_EQ(issue.warnings.size(), 1u);
  EXPECT_NE(issue.warnings[0].find("toc.txt:7: warning: slot 6 reads like an entry's title but "
                                   "opens nothing"),
            std::string::npos)
      << issue.warnings[0];
}

// What an editor on another system writes: CR LF, a byte-order mark, a line end after
// {eof}.
std::string AsEditorWrites(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(MirlpackSources, CrLfByteOrderMarksAndALineEndAfterEofBuildTheSameBytes) {
  TempDir temp;
  const Files plain = WithTocEntries();
  Files edited = plain;
  for (const char* name :
       {"issue.txt", "toc.txt", "art/issue.pal", "articles/a5.txt", "articles/a25.txt"}) {
    edited[name] = AsEditorWrites(edited[name]);
  }
  edited["articles/a5.txt"] += "\r\n";  // a5 ends with {eof}
  ExpectSameIssue(BuildFiles(plain, temp.path() / "plain"),
                  BuildFiles(edited, temp.path() / "edited"));

  Files unix_line_end = plain;
  unix_line_end["articles/a5.txt"] += "\n";
  ExpectSameIssue(BuildFiles(plain, temp.path() / "plain2"),
                  BuildFiles(unix_line_end, temp.path() / "lf"));
}

}  // namespace
}  // namespace mirl::pack
