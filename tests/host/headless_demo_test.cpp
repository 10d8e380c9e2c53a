// The headless host end to end: a script drives the host's demonstration program through
// the virtual PC, and the shot, the console text and the exit code are checked.

#include <gtest/gtest.h>

#include <fstream>

#include "support/indexed_png.h"
#include "support/run_program.h"

namespace mirl {
namespace {

std::filesystem::path Program() { return test::BinaryDir() / "MIRL#CD.EXE"; }

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

TEST(HeadlessDemo, ShotShowsTheGradientInTheDacPalette) {
  const auto dir = test::FreshFolder("demo-shot");
  WriteFile(dir / "s.txt", "frames 2\nshot demo.png\nkey Esc\n");
  const auto r = test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "s.txt"},
      dir);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("mirlcd demo: 640x480, 256 colours"), std::string::npos) << r.output;

  const auto png = test::ReadIndexedPng((dir / "demo.png").string());
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  // Every pixel holds (x + y) mod 256, across all five banks.
  for (const auto& [x, y] : {std::pair{0, 0},
                             {639, 0},
                             {100, 101},
                             {0, 102},
                             {250, 102},
                             {639, 479},
                             {383, 409},
                             {384, 409}}) {
    EXPECT_EQ(png.at(x, y), (x + y) % 256) << x << "," << y;
  }
  // Palette entry i is the DAC's (i/4) in 6 bits, widened as (v << 2) | (v >> 4).
  for (int i : {0, 1, 100, 255}) {
    const int v = i / 4;
    EXPECT_EQ(png.palette[3 * i], (v << 2) | (v >> 4)) << i;
    EXPECT_EQ(png.palette[3 * i + 2], (v << 2) | (v >> 4)) << i;
  }
}

TEST(HeadlessDemo, ExitCodesAndTheEndOfTheScript) {
  const auto dir = test::FreshFolder("demo-exit");
  // Another key: exit code 1.
  WriteFile(dir / "a.txt", "frames 1\nkey a\n");
  auto r = test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "a.txt"},
      dir);
  EXPECT_EQ(r.exit_code, 1) << r.errors;
  // The script ends while the program waits for a key: the host closes it, exit 0.
  WriteFile(dir / "b.txt", "frames 5\n");
  r = test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "b.txt"},
      dir);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  // The script from standard input.
  r = test::RunProgram(Program(),
                       {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "-"},
                       dir, "key x\n");
  EXPECT_EQ(r.exit_code, 1) << r.errors;
}

TEST(HeadlessDemo, AShotThatCannotBeWrittenIsReportedOnceWithItsLineAndStatus2) {
  const auto dir = test::FreshFolder("demo-shot-unwritable");
  WriteFile(dir / "s.txt", "frames 2\nshot missing/folder/x.png\nshot also/missing.png\nkey Esc\n");
  const auto r = test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "s.txt"},
      dir);
  EXPECT_EQ(r.exit_code, 2) << r.errors;
  const std::string expected = "script line 2: cannot create";
  const size_t at = r.errors.find(expected);
  ASSERT_NE(at, std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("cannot create", at + expected.size()), std::string::npos) << r.errors;
}

TEST(HeadlessDemo, ScriptErrorsStopWithTheLineAndStatus2) {
  const auto dir = test::FreshFolder("demo-error");
  WriteFile(dir / "bad.txt", "frames 1\nshot\n");
  auto r = test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "bad.txt"},
      dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("script line 2"), std::string::npos) << r.errors;
  r = test::RunProgram(
      Program(),
      {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", "missing.txt"}, dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("missing.txt"), std::string::npos) << r.errors;
  r = test::RunProgram(Program(), {"--headless", "--bogus"}, dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("--bogus"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace mirl
