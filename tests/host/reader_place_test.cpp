// The reader's place (--place FILE): its one-line form, and the slot it comes back to in an
// issue rebuilt since (a line inserted above it, its title edited, its entry gone).

#include "host/reader_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl::host {
namespace {

// Tables of 80 lines (two pages) with entries at the given slots, each line its own title.
struct Toc {
  std::unique_ptr<data::IssueTables> tables = std::make_unique<data::IssueTables>();
  Toc() {
    tables->toc_lines = 80;
    std::memset(tables->toc_text, ' ', 80 * data::kTocLineBytes);
  }
  Toc& Line(size_t slot, const std::string& title, bool entry = true) {
    std::memcpy(tables->toc_text + slot * data::kTocLineBytes, title.data(), title.size());
    tables->toc_slot_kinds[slot] = entry ? 1 : 0;
    return *this;
  }
  std::array<uint8_t, 31> Title(size_t slot) const {
    std::array<uint8_t, 31> title{};
    std::memcpy(title.data(), tables->toc_text + slot * data::kTocLineBytes, title.size());
    return title;
  }
};

TEST(ReaderPlace, OneLineThatReadsBackAndNothingElse) {
  ReaderPlace place;
  place.showing = Showing::kArticle;
  place.slot = 28;
  place.page = 3;
  place.script_line = 12;
  place.title.fill(' ');
  std::memcpy(place.title.data(), "Hardverh\xA1rek", 12);
  const std::string text = FormatPlace(place);
  EXPECT_EQ(text.rfind("place 1 article slot 28 page 3 line 12 title 4861", 0), 0u) << text;
  ASSERT_TRUE(ParsePlace(text));
  EXPECT_EQ(*ParsePlace(text), place);
  // Not a place: another version, a slot beyond the table, a short title, no title.
  const std::string bads[] = {
      "place 2" + text.substr(7),
      "",
      "garbage",
      "place 1 menu slot 800 page 0 line 0 title " + std::string(62, '2'),
      "place 1 menu slot 1 page 0 line 0 title 2020",
      "place 1 movie slot 1 page 0 line 0 title " + std::string(62, '2'),
      "place 1 menu slot 1 page 0 line 0 title " + std::string(61, '2') + "x"};
  for (const std::string& bad : bads) {
    EXPECT_FALSE(ParsePlace(bad)) << bad;
  }
}

TEST(ReaderPlace, TheSlotComesBackByItsTitle) {
  Toc before;
  before.Line(5, "Egy").Line(25, "Kett").Line(45, "Harom");
  ReaderPlace place;
  place.showing = Showing::kArticle;
  place.slot = 25;
  place.title = before.Title(25);
  struct Case {
    const char* name;
    Toc now;
    uint16_t slot;
    bool open;
  };
  Case cases[] = {{"unchanged", {}, 25, true},
                  {"a line inserted above", {}, 26, true},
                  {"its title edited", {}, 25, true},
                  {"its entry gone: the menu at the nearest entry of its page", {}, 5, false},
                  {"moved far, the same title nearer than another", {}, 27, true}};
  cases[0].now.Line(5, "Egy").Line(25, "Kett").Line(45, "Harom");
  cases[1].now.Line(6, "Egy").Line(26, "Kett").Line(46, "Harom");
  cases[2].now.Line(5, "Egy").Line(25, "Kett, javitva").Line(45, "Harom");
  cases[3].now.Line(5, "Egy").Line(25, "Kett", false).Line(45, "Harom");
  cases[4].now.Line(5, "Kett").Line(27, "Kett").Line(45, "Harom");
  for (const auto& c : cases) {
    const PlaceTarget target = TargetInIssue(place, *c.now.tables);
    EXPECT_EQ(target.slot, c.slot) << c.name;
    EXPECT_EQ(target.open, c.open) << c.name;
  }
  // The menu comes back as the menu, at the same entry.
  place.showing = Showing::kMenu;
  const PlaceTarget menu = TargetInIssue(place, *cases[1].now.tables);
  EXPECT_EQ(menu.slot, 26);
  EXPECT_FALSE(menu.open);
}

// The sample reader with --place: the place it writes as it goes, and a FIFO in the place
// file's stead, which is neither waited on at the start nor written through at the end.
TEST(ReaderPlace, TheReaderWritesItsPlaceAndWaitsOnNoFifo) {
  const auto reader = test::BinaryDir() / "MIRL#CD.EXE";
  ASSERT_TRUE(std::filesystem::exists(reader)) << reader << " is not built";
  const auto dir = test::FreshFolder("reader-place");
  test::WriteHostFile(dir / "c" / "MIRL#CD" / "MIRL#CD.CFG", std::string("\x03\x00\x2e\x00", 4));
  // Past the title, open the first entry (slot 27), its second page.
  test::WriteHostFile(
      dir / "script.txt",
      "frames 30\nkey Space\nframes 60\nkey Enter\nframes 30\nkey Right\nframes 30\n");
  const std::vector<std::string> args = {"--headless",
                                         "--gus",
                                         "none",
                                         "--drive-c",
                                         (dir / "c").string(),
                                         "--script",
                                         (dir / "script.txt").string(),
                                         "--place"};
  auto with = [&](const std::filesystem::path& place) {
    auto a = args;
    a.push_back(place.string());
    return test::RunProgram(reader, a, dir);
  };
  const auto run = with(dir / "place.txt");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const std::string place = test::ReadHostFile(dir / "place.txt");
  EXPECT_EQ(place.rfind("place 1 article slot 27 page 1 line 7 title ", 0), 0u) << place;

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto fifo = with(dir / "fifo");
  EXPECT_EQ(fifo.exit_code, 2) << fifo.errors;
  EXPECT_NE(fifo.errors.find((dir / "fifo").string()), std::string::npos) << fifo.errors;
  struct stat info {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace mirl::host
