// Each issue on its own drive C: by default. Issues published from copies of the sample
// issue with their own names and modules are run headless with the per-user folders in a
// test folder (HOME and the XDG variables pointed there): each plays its own module, keeps
// its own first-run answers and exports, and a republished issue plays its new module. The
// one drive C: of earlier versions is taken over the first time.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "data/issue_identity.h"
#include "scenario/scenario.h"
#include "support/disc_program_maker.h"
#include "support/files.h"

namespace mirl::scenario {
namespace {

// The first run's questions answered (music yes, the third card), then the menu; in the
// export mode the entry on row 7 of the right column (slot 27) is saved.
std::string FirstRunAndExport() {
  return std::string("frames 2\nkey i\nframes 2\nkey 3\nframes 2\n") + kToMenu + "click " +
         std::to_string(ButtonCentreX(kExport)) + " " + std::to_string(kButtonCentreY) +
         " left\nframes 2\nclick 400 " + std::to_string(TocRowTop(7) + 5) + " left\nframes 3\n";
}
constexpr const char* kToMenuOnly = "frames 2\nkey Space\nframes 10\n";

class IssueDrives : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::FreshFolder("issue-drives"); }

  fs::path DataFolder() const { return dir_ / "data" / "mirlcd"; }
  fs::path OwnDrive(const std::string& key) const {
    return DataFolder() / "issues" / key / "C" / "MIRL#CD";
  }

  // A copy of the sample issue named `name`; `module_change` flips bytes at the module's
  // end (its last sample's data), `article_line` opens article 27 with another line.
  fs::path IssueCopy(const std::string& folder, const std::string& name, int module_change,
                     const std::string& article_line) {
    const fs::path issue = dir_ / folder;
    fs::remove_all(issue);
    fs::copy(test::SourceDir() / "issue", issue, fs::copy_options::recursive);
    std::string manifest = test::ReadHostFile(issue / "issue.txt");
    const size_t at = manifest.find("name      Mirl CD Magazin");
    EXPECT_NE(at, std::string::npos);
    manifest.replace(at, manifest.find('#', at) - at, "name " + name + " ");
    test::WriteHostFile(issue / "issue.txt", manifest);
    std::string module = test::ReadHostFile(issue / "music" / "mirl.mod");
    for (int i = 1; i <= module_change; ++i) module[module.size() - static_cast<size_t>(i)] ^= 0x11;
    test::WriteHostFile(issue / "music" / "mirl.mod", module);
    if (!article_line.empty()) {
      const std::string article = test::ReadHostFile(issue / "articles" / "27.txt");
      test::WriteHostFile(issue / "articles" / "27.txt", article_line + "\n" + article);
    }
    return issue;
  }

  fs::path Publish(const fs::path& issue, const std::string& program) {
    const fs::path out = dir_ / program;
    const auto r = test::RunProgram(
        Packer(), {"publish", issue.string(), out.string(), "--reader", SampleProgram().string()},
        dir_);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return out;
  }

  // The program's item as the packer extracts it.
  std::string Item(const fs::path& program, const std::string& name) {
    const fs::path out = dir_ / ("items-" + program.filename().string());
    fs::remove_all(out);
    const auto r = test::RunProgram(Packer(), {"extract", program.string(), out.string()}, dir_);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return test::ReadHostFile(out / name);
  }

  // Runs the program headless with the default drive C: and the per-user folders in the
  // test folder.
  test::RunResult Run(const fs::path& program, const std::string& script) {
    test::WriteHostFile(dir_ / "script.txt", script);
    return test::RunProgram(
        "/usr/bin/env",
        {"HOME=" + (dir_ / "home").string(), "XDG_DATA_HOME=" + (dir_ / "data").string(),
         "XDG_CONFIG_HOME=" + (dir_ / "config").string(), program.string(), "--headless",
         "--script", (dir_ / "script.txt").string()},
        dir_);
  }

  fs::path dir_;
};

TEST_F(IssueDrives, TwoIssuesKeepTheirOwnModulesAnswersAndExports) {
  const fs::path a = Publish(IssueCopy("a", "Zene A", 0, ""), "A.EXE");
  const fs::path b = Publish(IssueCopy("b", "Zene B", 7, "Második kiadás."), "B.EXE");
  ASSERT_NE(Item(a, "MIRL#CD.MOD"), Item(b, "MIRL#CD.MOD"));
  ASSERT_NE(Item(a, "CIKK.027"), Item(b, "CIKK.027"));

  for (const fs::path& program : {a, b}) {
    const auto r = Run(program, FirstRunAndExport());
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find("Akarsz zen"), std::string::npos) << "each issue asks on its first run";
    EXPECT_NE(r.output.find("Decompressing modul"), std::string::npos);
  }
  for (const auto& [program, key] :
       {std::pair{a, "zene-a-1995-3"}, std::pair{b, "zene-b-1995-3"}}) {
    SCOPED_TRACE(key);
    const fs::path own = OwnDrive(key);
    EXPECT_TRUE(test::ReadHostFile(own / "MIRL#CD.MOD") == Item(program, "MIRL#CD.MOD"));
    EXPECT_TRUE(test::ReadHostFile(own / "CIKK.027") == Item(program, "CIKK.027"));
    EXPECT_EQ(test::ReadHostFile(own / "MIRL#CD.CFG").size(), 4u);
  }
  EXPECT_FALSE(fs::exists(DataFolder() / "C")) << "no shared drive C: is made";

  // The second run of each asks nothing: its answers are on its own drive.
  for (const fs::path& program : {a, b}) {
    const auto r = Run(program, kToMenuOnly);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(r.output.find("Akarsz zen"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Decompressing modul"), std::string::npos) << "its module is there";
  }

  // Issue B republished with another module (the same name and number): the same drive,
  // the same answers, and the new module unpacked in place of the old one.
  const fs::path b2 = Publish(IssueCopy("b", "Zene B", 3, "Második kiadás."), "B.EXE");
  const std::string new_module = Item(b2, "MIRL#CD.MOD");
  ASSERT_NE(new_module, test::ReadHostFile(OwnDrive("zene-b-1995-3") / "MIRL#CD.MOD"));
  const auto again = Run(b2, kToMenuOnly);
  ASSERT_EQ(again.exit_code, 0) << again.errors;
  EXPECT_EQ(again.output.find("Akarsz zen"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("Decompressing modul"), std::string::npos) << again.output;
  EXPECT_TRUE(test::ReadHostFile(OwnDrive("zene-b-1995-3") / "MIRL#CD.MOD") == new_module);
  EXPECT_TRUE(test::ReadHostFile(OwnDrive("zene-a-1995-3") / "MIRL#CD.MOD") ==
              Item(a, "MIRL#CD.MOD"));
}

// With --drive-c one folder serves whichever issue runs: another issue's module there is
// replaced by the running one's, a link named like the module is left alone with what it
// points at.
TEST_F(IssueDrives, OneNamedDriveCHoldsTheRunningIssuesModule) {
  const fs::path c = dir_ / "c";
  fs::create_directories(c / "MIRL#CD");
  test::WriteHostFile(c / "MIRL#CD" / "MIRL#CD.CFG", std::string("\x03\x01\x2e\x00", 4));
  test::WriteHostFile(c / "MIRL#CD" / "MIRL#CD.MOD", "another issue's module");
  test::WriteHostFile(dir_ / "s.txt", kToMenuOnly);
  const auto r = test::RunProgram(
      SampleProgram(),
      {"--headless", "--drive-c", c.string(), "--script", (dir_ / "s.txt").string()}, dir_);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("Decompressing modul"), std::string::npos) << r.output;
  EXPECT_TRUE(test::ReadHostFile(c / "MIRL#CD" / "MIRL#CD.MOD") == ExtractedItem("MIRL#CD.MOD"));

  // A link outside the drive in the module's place: neither it nor its target is touched.
  fs::remove(c / "MIRL#CD" / "MIRL#CD.MOD");
  test::WriteHostFile(dir_ / "outside.mod", "not ours");
  fs::create_symlink(dir_ / "outside.mod", c / "MIRL#CD" / "mirl#cd.mod");
  test::RunProgram(SampleProgram(),
                   {"--headless", "--drive-c", c.string(), "--script", (dir_ / "s.txt").string()},
                   dir_);
  EXPECT_TRUE(fs::is_symlink(c / "MIRL#CD" / "mirl#cd.mod"));
  EXPECT_EQ(test::ReadHostFile(dir_ / "outside.mod"), "not ours");
}

// The one drive C: of earlier versions ($XDG_DATA_HOME/mirlcd/C) is found the first time:
// moved whole to the issue whose module it holds (or to the first issue to run, when it
// holds none); an issue whose module it does not hold takes only the first-run answers.
TEST_F(IssueDrives, TheSharedDriveOfEarlierVersionsIsTakenOverTheFirstTime) {
  struct Case {
    const char* what;
    bool sample_module;  // the shared drive holds the sample's module, else another's
    bool moved;
  };
  const Case cases[] = {{"the sample's module", true, true},
                        {"another issue's module", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(dir_ / "data");
    const fs::path shared = DataFolder() / "C" / "MIRL#CD";
    fs::create_directories(shared);
    test::WriteHostFile(shared / "MIRL#CD.CFG", std::string("\x03\x00\x2e\x00", 4));
    test::WriteHostFile(shared / "CIKK.030", "saved before");
    test::WriteHostFile(shared / "MIRL#CD.MOD",
                        k.sample_module ? ExtractedItem("MIRL#CD.MOD") : "another module");
    const auto r = Run(SampleProgram(), kToMenuOnly);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(r.output.find("Akarsz zen"), std::string::npos) << "the answers were found";
    const fs::path own = OwnDrive("mirl-cd-magazin-1995-3");
    EXPECT_EQ(test::ReadHostFile(own / "MIRL#CD.CFG"), std::string("\x03\x00\x2e\x00", 4));
    if (k.moved) {
      EXPECT_NE(r.errors.find("is now this issue's own drive C: "), std::string::npos) << r.errors;
      EXPECT_FALSE(fs::exists(DataFolder() / "C"));
      EXPECT_EQ(test::ReadHostFile(own / "CIKK.030"), "saved before");
      EXPECT_TRUE(test::ReadHostFile(own / "MIRL#CD.MOD") == ExtractedItem("MIRL#CD.MOD"));
    } else {
      EXPECT_NE(r.errors.find("were copied to this issue's own drive C: "), std::string::npos)
          << r.errors;
      EXPECT_EQ(test::ReadHostFile(shared / "MIRL#CD.MOD"), "another module");
      EXPECT_EQ(test::ReadHostFile(shared / "CIKK.030"), "saved before");
      EXPECT_FALSE(fs::exists(own / "CIKK.030"));
    }
    // Only the first time: the next run says nothing.
    const auto next = Run(SampleProgram(), kToMenuOnly);
    EXPECT_EQ(next.errors, "");
  }
}

// The disc's program file has no name: its own drive C: is keyed by its table of contents,
// or by the name and number the user gives it.
TEST_F(IssueDrives, ADiscFileHasItsOwnDriveByItsContentsOrByTheNameGiven) {
  const test::DiscIssue sample = test::IssueOfProgramFile(SampleProgram());
  const fs::path disc = dir_ / "mirlcd95.exe";
  const test::DiscBytes bytes = test::MakeDiscProgram(*sample.tables, sample.archive);
  test::WriteHostFile(disc, std::string(bytes.begin(), bytes.end()));
  const std::string contents_key =
      data::FallbackIssueKey(sample.tables->toc_text, sample.tables->toc_text_bytes);
  const auto run = [this, &disc](const std::vector<std::string>& naming) {
    test::WriteHostFile(dir_ / "script.txt", FirstRunAndExport());
    std::vector<std::string> args = {"HOME=" + (dir_ / "home").string(),
                                     "XDG_DATA_HOME=" + (dir_ / "data").string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                     SampleProgram().string(),
                                     "--headless",
                                     "--issue",
                                     disc.string()};
    args.insert(args.end(), naming.begin(), naming.end());
    args.insert(args.end(), {"--script", (dir_ / "script.txt").string()});
    return test::RunProgram("/usr/bin/env", args, dir_);
  };
  const auto unnamed = run({});
  ASSERT_EQ(unnamed.exit_code, 0) << unnamed.errors;
  const auto named = run({"--issue-name", "Mirl CD", "--issue-number", "1995/3"});
  ASSERT_EQ(named.exit_code, 0) << named.errors;
  EXPECT_NE(named.output.find("Akarsz zen"), std::string::npos) << "a drive of its own";
  for (const std::string& key : {contents_key, std::string("mirl-cd-1995-3")}) {
    SCOPED_TRACE(key);
    const fs::path own = OwnDrive(key);
    EXPECT_TRUE(test::ReadHostFile(own / "CIKK.027") == Item(SampleProgram(), "CIKK.027"));
    EXPECT_TRUE(test::ReadHostFile(own / "MIRL#CD.MOD") == Item(SampleProgram(), "MIRL#CD.MOD"));
  }
  const auto refused = test::RunProgram(SampleProgram(), {"--headless", "--issue-name", "X"}, dir_);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.errors.find("name the issue of --issue FILE"), std::string::npos)
      << refused.errors;
}

// An issue whose key changed (its readable part cannot stand for it, so its key carries a
// hash, which earlier versions made narrower) finds the drive C: it had under the earlier
// key: moved whole when it holds this issue's module or none; when it holds another's (two
// issues could share an earlier key), it stays and only the first-run answers are copied.
TEST_F(IssueDrives, TheDriveOfTheEarlierKeyIsTakenOverTheFirstTime) {
  const fs::path program = Publish(IssueCopy("z", "Журнал", 0, ""), "Z.EXE");
  data::IssueIdentity id{};
  std::strcpy(id.name, "Журнал");
  std::strcpy(id.number, "1995/3");
  const std::string earlier = data::EarlierIssueKey(id, nullptr, 0);
  const std::string key = data::IssueKey(id, nullptr, 0);
  ASSERT_NE(earlier, key);
  ASSERT_EQ(earlier.size(), std::string("1995-3-").size() + 8) << earlier;
  const std::string module = Item(program, "MIRL#CD.MOD");
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "this issue's module" : "another issue's module");
    fs::remove_all(dir_ / "data");
    const fs::path old_drive = OwnDrive(earlier);
    test::WriteHostFile(old_drive / "MIRL#CD.CFG", std::string("\x03\x00\x2e\x00", 4));
    test::WriteHostFile(old_drive / "CIKK.030", "saved before");
    test::WriteHostFile(old_drive / "MIRL#CD.MOD", ours ? module : "another module");
    const auto r = Run(program, kToMenuOnly);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(r.output.find("Akarsz zen"), std::string::npos) << "the answers were found";
    const fs::path own = OwnDrive(key);
    EXPECT_EQ(test::ReadHostFile(own / "MIRL#CD.CFG"), std::string("\x03\x00\x2e\x00", 4));
    if (ours) {
      EXPECT_NE(r.errors.find("is now this issue's own drive C: "), std::string::npos) << r.errors;
      EXPECT_EQ(test::ReadHostFile(own / "CIKK.030"), "saved before");
      EXPECT_FALSE(fs::exists(DataFolder() / "issues" / earlier)) << "the earlier folder went";
    } else {
      EXPECT_NE(r.errors.find("were copied to this issue's own drive C: "), std::string::npos)
          << r.errors;
      EXPECT_EQ(test::ReadHostFile(old_drive / "CIKK.030"), "saved before");
      EXPECT_EQ(test::ReadHostFile(old_drive / "MIRL#CD.MOD"), "another module");
      EXPECT_FALSE(fs::exists(own / "CIKK.030"));
    }
    const auto next = Run(program, kToMenuOnly);
    EXPECT_EQ(next.errors, "") << "only the first time";
  }
}

}  // namespace
}  // namespace mirl::scenario
