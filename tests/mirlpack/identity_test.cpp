// The issue's identity (name, number, date) from issue.txt through the tables record to
// list, verify, extract --source and back; records made before the identity still read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "editions/publish_web.h"
#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/program_file.h"
#include "program/publish.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::TempDir;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(IssueIdentity, TheManifestsTextsReachTheRecordAsWritten) {
  struct Case {
    std::string lines;
    const char* name;
    const char* number;
    const char* date;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"name Mirl CD\nnumber 1995/3\ndate 1995-03-15\n", "Mirl CD", "1995/3", "1995-03-15"},
      // Blanks inside kept, blanks around and the comment dropped; '#' inside a word stays.
      {"name \t Mirl  CD#3 \t# the magazine\n", "Mirl  CD#3", "", ""},
      {"number II. évfolyam 3. szám\n", "", "II. évfolyam 3. szám", ""},
      {"date 2000-02-29\n", "", "", "2000-02-29"},
      {"name " + std::string(79, 'x') + "\n", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    TempDir temp;
    Files files = testing::SmallIssue();
    files["issue.txt"] = c.lines + files["issue.txt"];
    const BuiltIssue issue = testing::BuildFiles(files, temp.path() / "issue");
    const data::IssueIdentity& id = issue.tables->identity;
    EXPECT_EQ(data::IssueName(id), c.name ? c.name : std::string(79, 'x')) << c.lines;
    EXPECT_EQ(data::IssueNumber(id), c.number) << c.lines;
    EXPECT_EQ(data::IssueDate(id), c.date) << c.lines;
  }
}

// TEST#CD.EXE, made by the compiler route, carries its issue.txt's identity
// (make_test_issue.cpp): the generated tables source holds it too.
class ProgramIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testing::TestProgram())) << testing::TestProgram() << " is not built";
  }
};

TEST_F(ProgramIdentity, ListVerifyAndExtractSourceCarryIt) {
  const ProgramFile program = LoadProgram(testing::TestProgram());
  EXPECT_EQ(data::IssueName(program.tables->identity), "Teszt Újság");
  EXPECT_EQ(data::IssueNumber(program.tables->identity), "1996/2");
  EXPECT_EQ(data::IssueDate(program.tables->identity), "1996-02-29");
  EXPECT_EQ(data::IssueKey(*program.tables), "teszt-ujsag-1996-2");

  const auto list = testing::RunMirlpack({"list", testing::TestProgram().string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(FirstLine(list.out), "issue\tTeszt Újság\t1996/2\t1996-02-29\tteszt-ujsag-1996-2");
  const auto verify = testing::RunMirlpack({"verify", testing::TestProgram().string()});
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_NE(verify.out.find("; issue key teszt-ujsag-1996-2\n"), std::string::npos) << verify.out;

  TempDir temp;
  const fs::path source = temp.path() / "source";
  const auto extract = testing::RunMirlpack(
      {"extract", testing::TestProgram().string(), source.string(), "--source"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_NE(extract.out.find("publishes back to the same archive and tables"), std::string::npos);
  const std::string manifest = testing::ReadText(source / "issue.txt");
  EXPECT_NE(manifest.find("\nname      Teszt Újság\nnumber    1996/2\ndate      1996-02-29\n"),
            std::string::npos)
      << manifest;
}

// A republished issue with the same name and number keeps its key whatever else changed;
// another number is another key.
TEST(IssueIdentity, TheKeySurvivesANewBuildOfTheSameIssue) {
  TempDir temp;
  Files files = testing::SmallIssue();
  files["issue.txt"] += "name Zene\nnumber 3\ndate 1996-01-10\n";
  const BuiltIssue first = testing::BuildFiles(files, temp.path() / "a");
  files["articles/a25.txt"] = "Javított kiadás.\n";
  testing::SetTocLine(files, 30, "Új sor");
  std::string& manifest = files["issue.txt"];
  manifest.replace(manifest.find("date 1996-01-10"), 15, "date 1996-01-12");
  const BuiltIssue again = testing::BuildFiles(files, temp.path() / "b");
  EXPECT_NE(again.archive, first.archive);
  EXPECT_EQ(data::IssueKey(*again.tables), "zene-3");
  EXPECT_EQ(data::IssueKey(*first.tables), "zene-3");
  manifest.replace(manifest.find("number 3"), 8, "number 4");
  EXPECT_EQ(data::IssueKey(*testing::BuildFiles(files, temp.path() / "c").tables), "zene-4");
}

// A program file whose record ends before the identity (as packers before it wrote them).
class OldRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteIssue(temp_.path() / "issue", testing::SmallIssue());
    issue_ = BuildIssue(temp_.path() / "issue");
    Bytes record = TablesBytes(*issue_.tables);
    record.resize(data::layout::kRecordBytesBeforeIdentity);
    const auto old_bytes = static_cast<uint32_t>(data::layout::kRecordBytesBeforeIdentity);
    std::memcpy(record.data() + offsetof(data::IssueTables, record_bytes), &old_bytes, 4);
    path_ = temp_.path() / "OLD.EXE";
    testing::WriteBytes(path_, testing::SyntheticProgram(record, issue_.archive));
  }
  TempDir temp_;
  BuiltIssue issue_;
  fs::path path_;
};

TEST_F(OldRecord, ReadsWithAnEmptyIdentityAndPublishesBack) {
  const ProgramFile program = LoadProgram(path_);
  EXPECT_EQ(program.record_bytes, data::layout::kRecordBytesBeforeIdentity);
  // Read in today's layout: the same record as the issue builds today, identity empty.
  EXPECT_EQ(TablesBytes(*program.tables), TablesBytes(*issue_.tables));
  EXPECT_TRUE(VerifyProgram(program).empty());

  const auto list = testing::RunMirlpack({"list", path_.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(FirstLine(list.out), "issue\t\t\t\t" + data::IssueKey(*issue_.tables));
  EXPECT_EQ(data::IssueKey(*issue_.tables).rfind("issue-", 0), 0u);

  const fs::path source = temp_.path() / "source";
  const auto extract =
      testing::RunMirlpack({"extract", path_.string(), source.string(), "--source"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_NE(extract.out.find("publishes back to the same archive and tables"), std::string::npos)
      << extract.out << extract.err;
  EXPECT_EQ(testing::ReadText(source / "issue.txt").find("\nname"), std::string::npos);

  // The browser edition's record is today's layout.
  const Bytes web = WebProgramFile(path_);
  ASSERT_GE(web.size(), sizeof(data::IssueTables));
  EXPECT_EQ(Bytes(web.begin(), web.begin() + sizeof(data::IssueTables)),
            TablesBytes(*issue_.tables));
}

TEST_F(OldRecord, IsNoReaderToPublishWith) {
  try {
    PublishProgram(issue_, testing::ReadBytes(path_), "OLD.EXE");
    FAIL() << "no error";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find("OLD.EXE: a reader older than this packer"),
              std::string::npos)
        << error.what();
  }
}

// A stored identity that issue.txt could not have given: verify names it.
TEST(IssueIdentity, VerifyNamesAStoredIdentityThatBreaksTheRules) {
  struct Case {
    void (*change)(data::IssueIdentity&);
    const char* problem;
  };
  const Case cases[] = {
      {[](data::IssueIdentity& id) { std::strcpy(id.name, "Mirl\tCD"); },
       "the issue's name holds a control character"},
      {[](data::IssueIdentity& id) { std::strcpy(id.number, "\xFF"); },
       "the issue's number is not valid UTF-8"},
      {[](data::IssueIdentity& id) { std::strcpy(id.name, " Mirl"); },
       "the issue's name ' Mirl' cannot be written in issue.txt"},
      {[](data::IssueIdentity& id) { std::strcpy(id.name, "Mirl #3"); },
       "the issue's name 'Mirl #3' cannot be written in issue.txt"},
      {[](data::IssueIdentity& id) { std::strcpy(id.date, "1995-3-15"); },
       "the issue's date '1995-3-15' is not a day written YYYY-MM-DD"},
  };
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", testing::SmallIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  for (const Case& c : cases) {
    data::IssueTables tables = *issue.tables;
    c.change(tables.identity);
    const ProgramFile program =
        ParseProgram(testing::SyntheticProgram(TablesBytes(tables), issue.archive), "X.EXE");
    const auto problems = VerifyProgram(program);
    ASSERT_EQ(problems.size(), 1u) << c.problem;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // list still gives its five fields on the identity's line.
    const fs::path file = temp.path() / "X.EXE";
    testing::WriteBytes(file, program.file);
    const auto list = testing::RunMirlpack({"list", file.string()});
    const std::string line = FirstLine(list.out);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
  }
  // A field without its closing 0 is a damaged record.
  data::IssueTables tables = *issue.tables;
  std::memset(tables.identity.date, '1', sizeof tables.identity.date);
  try {
    ParseProgram(testing::SyntheticProgram(TablesBytes(tables), issue.archive), "X.EXE");
    FAIL() << "no error";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find("name, number or date does not end in 0"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace mirl::pack
