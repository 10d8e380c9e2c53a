// The sample program run headless on several SuperVGA families, each from its own
// settings file: the menu screens are the same, byte for byte, and show the backdrop in
// the menu palette.

#include <gtest/gtest.h>

#include "display_support.h"
#include "support/indexed_png.h"

#ifdef MIRL_HAVE_SAMPLE_ISSUE

namespace mirl::test {
namespace {

struct MenuRun {
  int exit_code = -1;
  IndexedPng shot;
};

// Writes C:\MIRL#CD\MIRL#CD.CFG (AdapterId, MusicEnabled 0, ModeWord little-endian), runs
// the program past its title screen and takes a shot of the menu.
MenuRun RunMenu(const std::string& adapter, uint8_t id, uint16_t mode_word,
                const std::vector<std::string>& extra = {}) {
  static int runs = 0;
  const auto dir = FreshFolder("menu-" + adapter + "-" + std::to_string(runs++));
  const auto c = dir / "c";
  std::filesystem::create_directories(c / "MIRL#CD");
  {
    std::ofstream cfg(c / "MIRL#CD" / "MIRL#CD.CFG", std::ios::binary);
    const char bytes[4] = {static_cast<char>(id), 0, static_cast<char>(mode_word & 0xFF),
                           static_cast<char>(mode_word >> 8)};
    cfg.write(bytes, 4);
  }
  {
    std::ofstream script(dir / "menu.txt");
    script << "frames 5\nkey Space\nframes 40\nmove 320 460\nframes 5\nshot "
           << (dir / "menu.png").string() << "\nquit\n";
  }
  std::vector<std::string> args = {"--headless", "--drive-c", c.string(),
                                   "--adapter",  adapter,     "--gus",
                                   "none",       "--script",  (dir / "menu.txt").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = RunProgram(SampleProgramFile(), args, dir);
  MenuRun out;
  out.exit_code = r.exit_code;
  out.shot = ReadIndexedPng((dir / "menu.png").string());
  EXPECT_TRUE(out.shot.error.empty()) << out.shot.error << "\n" << r.errors;
  return out;
}

const DecodedPcx& Backdrop() {
  static const DecodedPcx d = DecodePcxIndependently(SampleItem("MENU.PCX"));
  return d;
}

TEST(SampleRuns, EveryFamilyShowsTheSameMenuOverTheBackdrop) {
  struct Case {
    const char* adapter;
    uint8_t id;
    uint16_t mode_word;
  };
  const std::vector<Case> cases = {
      {"et4000", 3, 0x002E},   {"vesa", 1, 0x4F02},    {"s3", 16, 0x0069},
      {"paradise", 0, 0x005F}, {"trident", 2, 0x005D},
  };
  // Not Everex: its sequence carries two bank bits, so its bank 4 (rows 409 to 479) is
  // bank 0 and the button bar lands at the top of its screen.
  std::vector<MenuRun> runs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adapter);
    runs.push_back(RunMenu(c.adapter, c.id, c.mode_word));
    EXPECT_EQ(runs.back().exit_code, 0);
    ASSERT_EQ(runs.back().shot.width, 640);
    ASSERT_EQ(runs.back().shot.height, 480);
  }
  for (size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].adapter);
    EXPECT_EQ(runs[i].shot.pixels, runs[0].shot.pixels);
    EXPECT_EQ(runs[i].shot.palette, runs[0].shot.palette);
  }
  // Above the header line (y 62) nothing but the backdrop is drawn.
  const auto& shot = runs[0].shot;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(shot.at(x, y), Backdrop().memory[static_cast<size_t>(640 * y + x)])
          << x << "," << y;
  // The menu palette: the backdrop's own, entry 46 (6, 6, 6), each 6-bit v as (v << 2) | (v >> 4).
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t v = i == 46 ? 6 : static_cast<uint8_t>(Backdrop().palette[3 * i + k] >> 2);
      ASSERT_EQ(shot.palette[3 * i + k], static_cast<uint8_t>((v << 2) | (v >> 4)))
          << "entry " << i;
    }
  }
}

// Articles are drawn across the whole width over the backdrop, so no line may run down its
// text area (inside the frame, y 96 to 408): every column there holds more than one colour.
TEST(SampleBackdrop, NoLineRunsDownTheTextArea) {
  const auto& memory = Backdrop().memory;
  for (int x = 6; x < 634; ++x) {
    const uint8_t top = memory[static_cast<size_t>(640 * 96 + x)];
    bool varies = false;
    for (int y = 97; y <= 408 && !varies; ++y)
      varies = memory[static_cast<size_t>(640 * y + x)] != top;
    EXPECT_TRUE(varies) << "column " << x << " is colour " << int{top} << " from y 96 to 408";
  }
}

TEST(SampleRuns, WithoutRoomForTheStoreTheProgramGoesOn) {
  const auto run = RunMenu("et4000", 3, 0x002E, {"--xms-kb", "100"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.shot.width, 640);
  // No restore brings the backdrop: the screen keeps what the title screen left in video
  // memory, and the menu is drawn over it.
  long differ = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 640; ++x)
      differ += run.shot.at(x, y) != Backdrop().memory[static_cast<size_t>(640 * y + x)];
  EXPECT_GT(differ, 640 * 30);
  int header_pixels = 0;
  for (int y = 62; y < 78; ++y)
    for (int x = 260; x < 520; ++x) header_pixels += run.shot.at(x, y) != 0;
  EXPECT_GT(header_pixels, 0);
}

}  // namespace
}  // namespace mirl::test

#endif
