// The issue read from the DOS program file of the disc (made here from the sample issue,
// its tables found by structure): `--issue FILE` gives the screens and exports of the
// sample's own program file, byte for byte; a file that is no issue is refused.

#include <gtest/gtest.h>

#include "scenario/scenario.h"
#include "support/disc_program_maker.h"

namespace mirl::scenario {
namespace {

std::string Click(int x, int y) {
  return "click " + std::to_string(x) + " " + std::to_string(y) + "\nmove 620 20\nframes 3\n";
}

// The title, the menu, an article with pictures over two pages, the menu again, a page of
// contents in another colour, and an article exported in the export mode.
std::string ReaderScript(const Scenario& s) {
  return "frames 2\n" + s.Shot("title") + "key Space\nframes 10\nmove 620 20\nframes 3\n" +
         s.Shot("menu") + "key Down\nframes 3\nkey Enter\nframes 3\n" + s.Shot("page1") +
         "key Right\nframes 3\nkey Right\nframes 3\n" + s.Shot("page3") + "key Esc\nframes 3\n" +
         s.Shot("back") + Click(ButtonCentreX(kColour), kButtonCentreY) + s.Shot("colour") +
         "key PgDn\nframes 3\n" + s.Shot("second") + Click(ButtonCentreX(kExport), kButtonCentreY) +
         Click(400, TocRowTop(11) + 4) + "frames 2\n" + s.Shot("exported");
}

constexpr const char* kShots[] = {"title", "menu",   "page1",  "page3",
                                  "back",  "colour", "second", "exported"};

fs::path WriteDiscFile(const fs::path& folder, const test::DiscLayout& layout = {}) {
  const test::DiscIssue sample = test::IssueOfProgramFile(SampleProgram());
  const fs::path file = folder / "mirlcd95.exe";
  const test::DiscBytes bytes = test::MakeDiscProgram(*sample.tables, sample.archive, layout);
  test::WriteHostFile(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

TEST(DiscFile, ReadsAsTheSamplesOwnProgramFile) {
  Scenario native("disc-native");
  Scenario disc("disc-file");
  const fs::path file = WriteDiscFile(disc.Folder());
  native << ReaderScript(native);
  disc << ReaderScript(disc);
  ASSERT_EQ(native.Run(), 0) << native.Errors();
  ASSERT_EQ(disc.Run({"--issue", file.string()}), 0) << disc.Errors();
  EXPECT_TRUE(disc.Errors().empty()) << disc.Errors();
  for (const char* shot : kShots) EXPECT_TRUE(SameScreen(native.Get(shot), disc.Get(shot))) << shot;
  EXPECT_FALSE(SameScreen(native.Get("page1"), native.Get("page3")));
  EXPECT_FALSE(SameScreen(native.Get("menu"), native.Get("colour")));
  const std::string exported = ReadHostFile(disc.DriveC() / "MIRL#CD" / "CIKK.031");
  EXPECT_FALSE(exported.empty());
  EXPECT_EQ(exported, ReadHostFile(native.DriveC() / "MIRL#CD" / "CIKK.031"));
}

// extract --source of the disc file, published again: a program file of ours that shows the
// same screens and exports the same files.
TEST(DiscFile, PublishedFromItsSourceShowsTheSameScreens) {
  Scenario disc("disc-again");
  const fs::path file = WriteDiscFile(disc.Folder());
  const fs::path folder = disc.Folder() / "issue", published = disc.Folder() / "NATIVE.EXE";
  ASSERT_EQ(test::RunProgram(Packer(), {"extract", file.string(), folder.string(), "--source"},
                             disc.Folder())
                .exit_code,
            0);
  ASSERT_EQ(test::RunProgram(Packer(),
                             {"publish", folder.string(), published.string(), "--reader",
                              SampleProgram().string()},
                             disc.Folder())
                .exit_code,
            0);
  Scenario native("disc-published", published);
  disc << ReaderScript(disc);
  native << ReaderScript(native);
  ASSERT_EQ(disc.Run({"--issue", file.string()}), 0) << disc.Errors();
  ASSERT_EQ(native.Run(), 0) << native.Errors();
  for (const char* shot : kShots) EXPECT_TRUE(SameScreen(native.Get(shot), disc.Get(shot))) << shot;
  EXPECT_EQ(ReadHostFile(native.DriveC() / "MIRL#CD" / "CIKK.031"),
            ReadHostFile(disc.DriveC() / "MIRL#CD" / "CIKK.031"));
}

TEST(DiscFile, TakesOurOwnProgramFilesToo) {
  Scenario second("disc-second", SecondSampleProgram());
  Scenario chosen("disc-chosen");
  second << ReaderScript(second);
  chosen << ReaderScript(chosen);
  ASSERT_EQ(second.Run(), 0) << second.Errors();
  // The sample's reader, told to read the second issue's file.
  ASSERT_EQ(chosen.Run({"--issue", SecondSampleProgram().string()}), 0) << chosen.Errors();
  for (const char* shot : kShots)
    EXPECT_TRUE(SameScreen(second.Get(shot), chosen.Get(shot))) << shot;
}

TEST(DiscFile, AFileWithoutItsTablesIsRefusedAndNothingWritten) {
  test::DiscLayout no_icons, packed;
  no_icons.missing = test::DiscTable::kIconSet;
  packed.packed = test::PackedImage::kWithSignature;
  const struct {
    const char* what;
    test::DiscLayout layout;
    const char* says;
  } cases[] = {
      {"icons", no_icons, ": IconSet: not found in the program image: looked for fourteen CEL"},
      {"packed", packed, ": the program image is compressed by an executable packer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s(std::string("disc-refused-") + c.what);
    const fs::path file = WriteDiscFile(s.Folder(), c.layout);
    s << "frames 2\n";
    EXPECT_EQ(s.Run({"--issue", file.string()}), 1);
    EXPECT_NE(s.Errors().find(file.string() + c.says), std::string::npos) << s.Errors();
    // Drive C: holds only the settings the scenario put there.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(s.DriveC())) ++entries;
    EXPECT_EQ(entries, 2u);
  }
}

}  // namespace
}  // namespace mirl::scenario
