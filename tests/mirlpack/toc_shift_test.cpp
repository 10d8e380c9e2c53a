// The warning for entries of the table of contents that moved against an earlier build: a
// line inserted or removed above them, against the preview's last good build and against
// the program file `publish --compare` names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/preview.h"
#include "source/toc_shift.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;

// The small issue with its entries attached to their lines, so that they move with them.
Files AttachedIssue() {
  Files files = testing::SmallIssue();
  std::string& manifest = files.at("issue.txt");
  // Cuts the manifest from `entry 5` to its end, which drops the directives for slots 5 and 25
  // together. If they stayed, each slot would have two entries once the lines below attach their
  // own, and the build refuses that.
  manifest.resize(manifest.find("entry 5"));
  testing::SetTocLine(files, 5, "Első cikk {entry article articles/a5.txt}");
  testing::SetTocLine(files, 25, "Második: {hl}áéíóöőúüű {entry article articles/a25.txt}");
  return files;
}

// Splits toc.txt so that an index into the result is a slot number. The text must end with a
// newline, because each step starts just after the newline it found.
std::vector<std::string> TocLines(const Files& files) {
  std::vector<std::string> lines;
  const std::string& toc = files.at("toc.txt");
  for (size_t at = 0; at < toc.size();) {
    const size_t end = toc.find('\n', at);
    lines.push_back(toc.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The inverse of TocLines: every element gets its newline back, so 40 elements make 40 lines, two
// complete blocks of 20.
void SetToc(Files& files, const std::vector<std::string>& lines) {
  std::string toc;
  for (const auto& line : lines) toc += line + "\n";
  files["toc.txt"] = toc;
}

struct ShiftCase {
  const char* name;
  // Edits the lines between the two builds, in place. Indexes are slots of the first build.
  std::function<void(std::vector<std::string>&)> change;
  const char* warning;  // empty: none
};

const ShiftCase kShiftCases[] = {
    {"Unchanged", [](std::vector<std::string>&) {}, ""},
    {"LineInsertedBetweenTheEntries",
     [](std::vector<std::string>& lines) {
       lines.insert(lines.begin() + 10, "");
       lines.pop_back();  // still 40 lines
     },
     "toc.txt:27: warning: the entries have moved against the last good build: \"Második: "
     "{hl}áéíóöőúüű\" was slot 25 (page 1, right column, row 6) and is now slot 26, page 1, right "
     "column, row 7: its export and its archival page change from CIKK.025 and cikk025.html to "
     "CIKK.026 and cikk026.html (a line inserted or removed above it?)"},
    {"LineRemovedAboveBoth",
     [](std::vector<std::string>& lines) {
       // Both entries move up by one, 5 to 4 and 25 to 24. The warning describes the first and
       // gives the second only in its count.
       lines.erase(lines.begin() + 1);
       lines.push_back("");
     },
     "toc.txt:5: warning: the entries have moved against the last good build: \"Első cikk\" was "
     "slot 5 (page 1, left column, row 6) and is now slot 4, page 1, left column, row 5: its "
     "export and its archival page change from CIKK.005 and cikk005.html to CIKK.004 and "
     "cikk004.html; 2 entries moved"},
    {"LinesInsertedAcrossTheColumn",
     [](std::vector<std::string>& lines) {
       lines.insert(lines.begin() + 4, 16, "");
       lines.resize(40);  // the second entry stays where it was
     },
     "toc.txt:22: warning: the entries have moved against the last good build: \"Első cikk\" was "
     "slot 5 (page 1, left column, row 6) and is now slot 21, page 1, right column, row 2"},
    {"TitleEditedInPlace",
     [](std::vector<std::string>& lines) {
       // The slot and the attached file are the same as before and only the title differs, which
       // does not count as a move.
       lines[25] = "Második, javítva {entry article articles/a25.txt}";
     },
     ""},
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

// Carries the parameter for TEST_P. The plain TEST cases below share only the name: the
// parameterised ones run under `Cases/TocShift`.
class TocShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(TocShift, WarnsOnceWithTheFirstMovedEntry) {
  const ShiftCase& c = GetParam();
  testing::TempDir temp;
  Files files = AttachedIssue();
  // Each build gets a folder of its own, so the path at the start of the warning shows which of
  // the two it came from.
  const BuiltIssue before = testing::BuildFiles(files, temp.path() / "before");
  std::vector<std::string> lines = TocLines(files);
  c.change(lines);
  SetToc(files, lines);
  const BuiltIssue now = testing::BuildFiles(files, temp.path() / "now");
  // The earlier tables come first, then the later ones. The third argument is the wording for the
  // earlier build that the message repeats.
  const auto warning =
      TocShiftWarning(*before.tables, *now.tables, "the last good build", now.toc_file);
  // An empty expectation means no warning at all. The streamed `*warning` is evaluated only when
  // the check fails, that is, when there is a warning to read.
  if (std::string(c.warning).empty()) {
    EXPECT_FALSE(warning) << *warning;
    return;
  }
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find(c.warning), std::string::npos) << *warning;
  // rfind with position 0 can match only at the very start, so this checks that the warning begins
  // with the path of the later build's toc.txt.
  EXPECT_EQ(warning->rfind((temp.path() / "now" / "toc.txt").generic_string(), 0), 0u) << *warning;
}

INSTANTIATE_TEST_SUITE_P(Cases, TocShift, ::testing::ValuesIn(kShiftCases),
                         [](const ::testing::TestParamInfo<ShiftCase>& param_info) {
                           // Becomes the last part of the test's name, so names in the table must
                           // be unique and made of letters, digits or underscores.
                           return param_info.param.name;
                         });

// publish --compare OLD.EXE: the warning on standard error, counted in the summary.
TEST(TocShift, PublishComparesWithTheProgramFileItIsGiven) {
  const fs::path reader = testing::TestProgram();
  ASSERT_TRUE(fs::exists(reader)) << reader << " is not built";
  testing::TempDir temp;
  Files files = AttachedIssue();
  testing::WriteIssue(temp.path() / "issue", files);
  const fs::path old_program = temp.path() / "old.exe";
  // The old program has to be published before the table of contents changes, as it is what the
  // later run is compared with.
  ASSERT_EQ(testing::RunMirlpack({"publish", (temp.path() / "issue").string(), old_program.string(),
                                  "--reader", reader.string()})
                .status,
            0);
  std::vector<std::string> lines = TocLines(files);
  lines.insert(lines.begin() + 10, "");
  lines.pop_back();
  SetToc(files, lines);
  testing::WriteIssue(temp.path() / "issue", files);
  // Writes to new.exe, which leaves old.exe as it was for the comparison. Status 0 below shows
  // that moved entries do not fail a publish.
  const auto run = testing::RunMirlpack({"publish", (temp.path() / "issue").string(),
                                         (temp.path() / "new.exe").string(), "--reader",
                                         reader.string(), "--compare", old_program.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("toc.txt:27: warning: the entries have moved against " +
                         old_program.string() + ": \"Második"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("1 warning(s)"), std::string::npos) << run.out;
  // Without --compare nothing is said.
  const auto plain =
      testing::RunMirlpack({"publish", (temp.path() / "issue").string(),
                            (temp.path() / "new.exe").string(), "--reader", reader.string()});
  EXPECT_EQ(plain.err.find("have moved"), std::string::npos) << plain.err;
  // A --compare file that is no program file is named, and nothing is written.
  const auto bad = testing::RunMirlpack(
      {"publish", (temp.path() / "issue").string(), (temp.path() / "other.exe").string(),
       "--reader", reader.string(), "--compare", (temp.path() / "issue" / "toc.txt").string()});
  // toc.txt serves as a file that exists but holds no tables. other.exe is a name no earlier run
  // used, so its absence shows that this run wrote nothing.
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("toc.txt: no issue tables found"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(temp.path() / "other.exe"));
}

// The warning names the table of contents the build read, from the issue.txt the build read,
// however large that is (a manifest over 16 MB: no second, smaller reading of it by path).
TEST(TocShift, PublishNamesTheTableOfContentsOfTheManifestItBuilt) {
  const fs::path reader = testing::TestProgram();
  ASSERT_TRUE(fs::exists(reader)) << reader << " is not built";
  testing::TempDir temp;
  Files files = AttachedIssue();
  const auto move_toc = [](Files& f) {
    f["contents.txt"] = f.at("toc.txt");
    f.erase("toc.txt");
    std::string& manifest = f.at("issue.txt");
    // 17 is the length of `toc       toc.txt` with its seven spaces, so exactly the old directive
    // is replaced.
    manifest.replace(manifest.find("toc       toc.txt"), 17, "toc contents.txt");
    // Each round adds 64 bytes, 63 `#` and a newline, until the manifest is larger than 17 MiB.
    // The comment lines go at the end, so the directives keep their line numbers.
    for (const std::string line(63, '#'); manifest.size() <= (size_t{17} << 20);)
      manifest += line + '\n';
  };
  // Works on a copy, since TocLines and SetToc look for the name toc.txt. `files` itself is
  // renamed only after its lines have been shifted.
  Files old_files = files;
  move_toc(old_files);
  testing::WriteIssue(temp.path() / "issue", old_files);
  const fs::path old_program = temp.path() / "old.exe";
  const auto old_run = testing::RunMirlpack({"publish", (temp.path() / "issue").string(),
                                             old_program.string(), "--reader", reader.string()});
  ASSERT_EQ(old_run.status, 0) << old_run.err;
  std::vector<std::string> lines = TocLines(files);
  lines.insert(lines.begin() + 10, "");
  lines.pop_back();
  SetToc(files, lines);
  move_toc(files);
  testing::WriteIssue(temp.path() / "issue", files);
  const auto run = testing::RunMirlpack({"publish", (temp.path() / "issue").string(),
                                         (temp.path() / "new.exe").string(), "--reader",
                                         reader.string(), "--compare", old_program.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("contents.txt:27: warning: the entries have moved against "),
            std::string::npos)
      << run.err;
}

// The preview compares each rebuild with its last good build, and says it once.
TEST(TocShift, PreviewComparesWithItsLastGoodBuild) {
  const fs::path reader = testing::TestProgram();
  ASSERT_TRUE(fs::exists(reader)) << reader << " is not built";
  testing::TempDir temp;
  // Copied into a string because setenv may invalidate the pointer that getenv returned. An unset
  // variable and an empty one are treated alike when it is restored.
  const std::string old_cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
  ::setenv("XDG_CACHE_HOME", (temp.path() / "cache").c_str(), 1);
  Files files = AttachedIssue();
  testing::WriteIssue(temp.path() / "issue", files);
  std::string said;
  {
    // The inner block ends the life of `builds` before the cache variable is put back.
    PreviewOptions options;
    options.issue_dir = temp.path() / "issue";
    PreviewBuilds builds(options, testing::ReadBytes(reader), "reader");
    ASSERT_TRUE(builds.BuildFirst());
    std::vector<std::string> lines = TocLines(files);
    lines.insert(lines.begin() + 10, "");
    lines.pop_back();
    SetToc(files, lines);
    testing::WriteIssue(temp.path() / "issue", files);
    ::testing::internal::CaptureStderr();
    // The answer comes from the second Poll. The capture spans both, so the warning is caught
    // whichever of them prints it.
    builds.Poll();
    const auto change = builds.Poll();
    // Ends the capture before the check, so that a failure message is not swallowed by it.
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(change, PreviewBuilds::Change::kRebuilt) << said;
    // Has to come before the next edit, so that the rebuild after it is measured against the
    // shifted issue and not the first one.
    builds.Install();
    // The next rebuild compares with this one: nothing has moved since.
    testing::WriteBytes(temp.path() / "issue" / "articles" / "a25.txt", {'x', '\n'});
    ::testing::internal::CaptureStderr();
    builds.Poll();
    builds.Poll();
    const std::string again = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find("have moved"), std::string::npos) << again;
  }
  if (old_cache.empty()) ::unsetenv("XDG_CACHE_HOME");
  else ::setenv("XDG_CACHE_HOME", old_cache.c_str(), 1);
  EXPECT_NE(said.find("toc.txt:27: warning: the entries have moved against the last good build"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace mirl::pack
