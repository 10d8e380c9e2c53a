// The issue's identity (name, number, date) from issue.txt through the tables record to
// list, verify, extract --source and back; records made before the identity still read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "editions/publish_web.h"
#include "files/shown_text.h"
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

// The malformed forms of UTF-8 that a loose reading would take (overlong forms, a
// surrogate, a code point past U+10FFFF, a cut sequence): issue.txt refuses them in a name,
// verify names them in a stored one, and a message shows them escaped, all by the one
// decoder, so that no name passes the packer that the reader reads otherwise.
TEST(IssueIdentity, EveryReaderOfUtf8RefusesTheSameMalformedForms) {
  const char* const forms[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xE2\x82"};
  TempDir temp;
  testing::WriteIssue(temp.path() / "good", testing::SmallIssue());
  const BuiltIssue good = BuildIssue(temp.path() / "good");
  for (const char* form : forms) {
    const std::string name = std::string("Mirl") + form;
    const std::string shown = ::testing::PrintToString(name);
    Files files = testing::SmallIssue();
    files["issue.txt"] = "name " + name + "\n" + files["issue.txt"];
    try {
      testing::BuildFiles(files, temp.path() / "bad");
      ADD_FAILURE() << "issue.txt took the name " << shown;
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find("is not valid UTF-8"), std::string::npos)
          << shown << ": " << error.what();
    }
    data::IssueTables tables = *good.tables;
    std::strcpy(tables.identity.name, name.c_str());
    const auto problems = VerifyProgram(
        ParseProgram(testing::SyntheticProgram(TablesBytes(tables), good.archive), "X.EXE"));
    ASSERT_EQ(problems.size(), 1u) << shown;
    EXPECT_NE(problems[0].find("the issue's name is not valid UTF-8"), std::string::npos)
        << problems[0];
    char lead[5];
    std::snprintf(lead, sizeof lead, "\\x%02X", static_cast<uint8_t>(form[0]));
    EXPECT_EQ(files::ShownText(name).substr(0, 8), "Mirl" + std::string(lead)) << shown;
  }
}

// The bytes of a terminal's control sequences: none may reach it from a crafted file.
bool HoldsControlBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
  });
}

// An identity holding escape sequences (a window title, colours, a fake line through CR LF,
// a screen clear) and a line end followed by a directive: every command that prints it
// escapes it, and extract --source, which would write it into issue.txt, refuses.
TEST(IssueIdentity, ACraftedIdentityReachesNoTerminalAndNoIssueFolder) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", testing::SmallIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  const struct {
    const char* what;
    const char* name;
    const char* number;
  } identities[] = {
      {"escapes in the name", "\x1B]0;owned\x07\x1B[31mMirl\r\nfake line\x1B[2J", "3"},
      {"a line end and a directive", "Mirl\nmenu-palette-override 0 63 0 0", "3"},
      {"C1 controls in the number", "Mirl",
       "\xC2\x9B"
       "31m4"},
  };
  for (const auto& identity : identities) {
    SCOPED_TRACE(identity.what);
    data::IssueTables tables = *issue.tables;
    std::memset(&tables.identity, 0, sizeof tables.identity);
    std::strcpy(tables.identity.name, identity.name);
    std::strcpy(tables.identity.number, identity.number);
    const fs::path evil = temp.path() / "EVIL.EXE";
    testing::WriteBytes(evil, testing::SyntheticProgram(TablesBytes(tables), issue.archive));
    const fs::path out = temp.path() / "out";
    const std::vector<std::vector<std::string>> commands = {
        {"list", evil.string()},
        {"verify", evil.string()},
        {"html", evil.string(), testing::TestProgram().string(), (temp.path() / "site").string()},
        {"extract", "--source", evil.string(), out.string()},
    };
    for (const auto& command : commands) {
      const auto r = testing::RunMirlpack(command);
      EXPECT_FALSE(HoldsControlBytes(r.out)) << command[0] << ": " << r.out;
      EXPECT_FALSE(HoldsControlBytes(r.err)) << command[0] << ": " << r.err;
    }
    // The html run's summary names both issues, this one escaped: a line for each and one
    // for the shelf, no line of the name's own.
    const auto html = testing::RunMirlpack(
        {"html", evil.string(), testing::TestProgram().string(), (temp.path() / "site2").string()});
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_EQ(std::count(html.out.begin(), html.out.end(), '\n'), 3) << html.out;
    EXPECT_NE(html.out.find(" - Teszt"), std::string::npos) << html.out;
    // extract --source: refused, naming what is wrong; no folder made.
    const auto extract = testing::RunMirlpack({"extract", "--source", evil.string(), out.string()});
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.err.find("no issue folder is extracted"), std::string::npos) << extract.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
    fs::remove_all(temp.path() / "site");
    fs::remove_all(temp.path() / "site2");
  }
}

// A toc line of a crafted program file holding a line end: extract --source writes it as
// marks, one line of toc.txt per slot, so no slot moves.
TEST(IssueIdentity, ALineEndInATocLineStaysInItsLine) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", testing::SmallIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  data::IssueTables tables = *issue.tables;
  std::memcpy(tables.toc_text + 7 * data::kTocLineBytes, "Egy\r\nKetto", 10);
  const fs::path evil = temp.path() / "EVIL.EXE";
  testing::WriteBytes(evil, testing::SyntheticProgram(TablesBytes(tables), issue.archive));
  const fs::path out = temp.path() / "out";
  const auto extract = testing::RunMirlpack({"extract", "--source", evil.string(), out.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  const std::string toc = testing::ReadText(out / "toc.txt");
  EXPECT_EQ(static_cast<size_t>(std::count(toc.begin(), toc.end(), '\n')), tables.toc_lines);
  EXPECT_NE(toc.find("Egy{x0D}{x0A}Ketto"), std::string::npos) << toc;
}

}  // namespace
}  // namespace mirl::pack
