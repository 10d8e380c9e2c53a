// The packer on the DOS program file of the disc (made here from the sample issues, their
// tables found by structure): list, verify and extract read it as they read our own program
// files; `extract --source` gives an issue folder that publishes to a program file of ours
// whose items unpack to the disc file's; `html` of two disc files writes a shelf;
// `publish --web` takes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "editions/publish_web.h"
#include "mirlpack/pack_fixture.h"
#include "program/program_file.h"
#include "support/disc_program_maker.h"
#include "support/run_program.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::RunMirlpack;

fs::path Sample() { return test::BinaryDir() / "MIRL#CD.EXE"; }
fs::path SecondSample() { return test::BinaryDir() / "issue2" / "MIRL#CD.EXE"; }

fs::path WriteDisc(const fs::path& program, const fs::path& file, uint32_t seed = 1) {
  const test::DiscIssue issue = test::IssueOfProgramFile(program);
  test::DiscLayout layout;
  layout.seed = seed;
  testing::WriteBytes(file, test::MakeDiscProgram(*issue.tables, issue.archive, layout));
  return file;
}

// Every item of a program file, unpacked, by name.
std::map<std::string, Bytes> Items(const ProgramFile& program) {
  std::map<std::string, Bytes> items;
  for (const ArchiveItem& item : program.items) {
    UnpackedStream stream =
        UnpackStream(program.Archive() + item.offset, program.ArchiveSize() - item.offset);
    EXPECT_TRUE(stream.ok) << item.name << ": " << stream.problem;
    items[item.name] = std::move(stream.data);
  }
  return items;
}

// The list's lines without the offsets and packed sizes, which a disc's archive has its own.
std::vector<std::string> KindsNamesAndSizes(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("issue\t", 0) == 0) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    out.push_back(fields.at(0) + " " + fields.at(1) + " " + fields.at(4));
  }
  return out;
}

TEST(DiscFile, ListVerifyAndExtractReadItAsTheSamplesOwnFile) {
  testing::TempDir temp;
  const fs::path disc = WriteDisc(Sample(), temp.path() / "mirl95-3.exe");
  const auto list = RunMirlpack({"list", disc.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(list.err.empty()) << list.err;
  const auto native_list = RunMirlpack({"list", Sample().string()});
  EXPECT_EQ(KindsNamesAndSizes(list.out), KindsNamesAndSizes(native_list.out));
  // A disc file has no name: its key comes from its table of contents.
  EXPECT_NE(list.out.find("issue\t\t\t\tissue-"), std::string::npos) << list.out;
  const auto verify = RunMirlpack({"verify", disc.string()});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out.rfind("OK: ", 0), 0u) << verify.out;
  // The items extracted are the sample's, byte for byte.
  ASSERT_EQ(RunMirlpack({"extract", disc.string(), (temp.path() / "d").string()}).status, 0);
  ASSERT_EQ(RunMirlpack({"extract", Sample().string(), (temp.path() / "n").string()}).status, 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(temp.path() / "n")) {
    const fs::path name = entry.path().filename();
    EXPECT_TRUE(testing::ReadBytes(temp.path() / "d" / name) == testing::ReadBytes(entry.path()))
        << name;
    ++files;
  }
  EXPECT_GT(files, 70u);
}

TEST(DiscFile, ExtractSourcePublishesToAProgramFileOfOursWithTheSameItems) {
  testing::TempDir temp;
  const fs::path disc = WriteDisc(Sample(), temp.path() / "MIRL#CD.EXE", 4);
  const auto extract =
      RunMirlpack({"extract", disc.string(), (temp.path() / "issue").string(), "--source"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_NE(extract.out.find("publishes to a program file of ours whose items unpack to this "
                             "file's, byte for byte"),
            std::string::npos)
      << extract.out << extract.err;
  const fs::path native = temp.path() / "NATIVE.EXE";
  const auto publish = RunMirlpack({"publish", (temp.path() / "issue").string(), native.string(),
                                    "--reader", Sample().string()});
  ASSERT_EQ(publish.status, 0) << publish.err;
  const ProgramFile from_disc = LoadProgram(disc);
  const ProgramFile published = LoadProgram(native);
  EXPECT_TRUE(from_disc.disc);
  EXPECT_FALSE(published.disc);
  EXPECT_TRUE(Items(published) == Items(from_disc));
  EXPECT_EQ(from_disc.items.size(), published.items.size());
  // The tables but for the offsets (a new archive) are the disc file's.
  const data::IssueTables& a = *from_disc.tables;
  const data::IssueTables& b = *published.tables;
  EXPECT_EQ(std::memcmp(a.toc_text, b.toc_text, sizeof a.toc_text), 0);
  EXPECT_EQ(std::memcmp(a.toc_slot_kinds, b.toc_slot_kinds, sizeof a.toc_slot_kinds), 0);
  EXPECT_EQ(std::memcmp(a.icon_set, b.icon_set, sizeof a.icon_set), 0);
  EXPECT_EQ(std::memcmp(a.font, b.font, sizeof a.font), 0);
  EXPECT_EQ(std::memcmp(a.menu_palette, b.menu_palette, sizeof a.menu_palette), 0);
  // A disc file is no reader to publish with.
  const auto refused = RunMirlpack({"publish", (temp.path() / "issue").string(),
                                    (temp.path() / "X.EXE").string(), "--reader", disc.string()});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("the DOS program file of a disc, not a reader of ours"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(temp.path() / "X.EXE"));
}

TEST(DiscFile, HtmlOfTwoDiscFilesWritesAShelf) {
  testing::TempDir temp;
  const fs::path first = WriteDisc(Sample(), temp.path() / "one.exe");
  const fs::path second = WriteDisc(SecondSample(), temp.path() / "two.exe", 2);
  const fs::path site = temp.path() / "site";
  const auto html = RunMirlpack({"html", first.string(), second.string(), site.string()});
  ASSERT_EQ(html.status, 0) << html.err;
  const std::string shelf = testing::ReadText(site / "index.html");
  size_t issues = 0;
  for (const auto& entry : fs::directory_iterator(site)) {
    if (!entry.is_directory() || !fs::exists(entry.path() / "index.html")) continue;
    const std::string folder = entry.path().filename().string();
    if (folder.rfind("issue-", 0) != 0) continue;
    EXPECT_NE(shelf.find(folder + "/"), std::string::npos) << folder;
    ++issues;
  }
  EXPECT_EQ(issues, 2u);
}

// The archival edition of the disc file is the sample's: the same pages, and the same
// pictures byte for byte (the pages differ only where they name the issue, which a disc file
// does not).
TEST(DiscFile, HtmlOfADiscFileIsTheSamplesSite) {
  testing::TempDir temp;
  const fs::path disc = WriteDisc(Sample(), temp.path() / "one.exe", 3);
  ASSERT_EQ(RunMirlpack({"html", disc.string(), (temp.path() / "d").string()}).status, 0);
  ASSERT_EQ(RunMirlpack({"html", Sample().string(), (temp.path() / "n").string()}).status, 0);
  size_t files = 0, pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(temp.path() / "n")) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), temp.path() / "n");
    ASSERT_TRUE(fs::is_regular_file(temp.path() / "d" / relative)) << relative;
    ++files;
    if (relative.extension() == ".png") {
      EXPECT_TRUE(testing::ReadBytes(temp.path() / "d" / relative) ==
                  testing::ReadBytes(entry.path()))
          << relative;
      ++pictures;
    }
  }
  EXPECT_GT(files, 22u);
  EXPECT_GT(pictures, 53u);
}

TEST(DiscFile, PublishWebTakesItAsItsOwnProgramFile) {
  testing::TempDir temp;
  const fs::path disc = WriteDisc(Sample(), temp.path() / "MIRL#CD.EXE", 6);
  const Bytes web = WebProgramFile(disc);
  const ProgramFile from_web = ParseProgram(web, "MIRL#CD.EXE");
  const ProgramFile from_disc = LoadProgram(disc);
  EXPECT_FALSE(from_web.disc);
  EXPECT_TRUE(Items(from_web) == Items(from_disc));
  EXPECT_TRUE(
      std::memcmp(from_web.tables.get(), from_disc.tables.get(), sizeof(data::IssueTables)) == 0);
}

TEST(DiscFile, ARefusalNamesTheFileAndTheTable) {
  testing::TempDir temp;
  const test::DiscIssue issue = test::IssueOfProgramFile(Sample());
  test::DiscLayout layout;
  layout.doubled = test::DiscTable::kPictureDirectory;
  const fs::path file = temp.path() / "twice.exe";
  testing::WriteBytes(file, test::MakeDiscProgram(*issue.tables, issue.archive, layout));
  for (const char* command : {"list", "verify", "extract"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, file.string()};
    if (std::string(command) == "extract") args.push_back((temp.path() / "out").string());
    const auto r = RunMirlpack(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find(file.string() + ": PictureDirectory: found more than once in the program image"),
        std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "out"));
}

}  // namespace
}  // namespace mirl::pack
