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

// Runs the demonstration program headless in `dir` with its drive C: there, on `script` (a
// file of `dir`, or "-" for `input` on standard input).
test::RunResult RunDemo(const std::filesystem::path& dir, const std::string& script,
                        const std::string& input = "") {
  return test::RunProgram(
      Program(), {"--headless", "--demo", "--drive-c", (dir / "c").string(), "--script", script},
      dir, input);
}

TEST(HeadlessDemo, ShotShowsTheGradientInTheDacPalette) {
  const auto dir = test::FreshFolder("demo-shot");
  WriteFile(dir / "s.txt", "frames 2\nshot demo.png\nkey Esc\n");
  const auto r = RunDemo(dir, "s.txt");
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

// How a run ends: the key that ends it, the end of the script, a script error, a missing
// script; the exit code and what the errors name.
TEST(HeadlessDemo, ExitCodesAndTheEndOfTheScript) {
  struct Case {
    const char* name;
    const char* script;  // a file name, or "-" for standard input
    const char* text;    // the file's text, or the input (nullptr: no file is written)
    int exit_code;
    const char* said;  // in the errors ("" for nothing in particular)
  };
  const Case cases[] = {
      {"another key than Esc", "a.txt", "frames 1\nkey a\n", 1, ""},
      {"the script ends while the program waits: the host closes it", "b.txt", "frames 5\n", 0, ""},
      {"the script from standard input", "-", "key x\n", 1, ""},
      {"a script error", "bad.txt", "frames 1\nshot\n", 2, "script line 2"},
      {"a missing script", "missing.txt", nullptr, 2, "missing.txt"},
  };
  const auto dir = test::FreshFolder("demo-exit");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool from_input = std::string(c.script) == "-";
    if (c.text != nullptr && !from_input) WriteFile(dir / c.script, c.text);
    const auto r = RunDemo(dir, c.script, from_input ? c.text : "");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
  }
}

TEST(HeadlessDemo, AShotThatCannotBeWrittenIsReportedOnceWithItsLineAndStatus2) {
  const auto dir = test::FreshFolder("demo-shot-unwritable");
  WriteFile(dir / "s.txt", "frames 2\nshot missing/folder/x.png\nshot also/missing.png\nkey Esc\n");
  const auto r = RunDemo(dir, "s.txt");
  EXPECT_EQ(r.exit_code, 2) << r.errors;
  const std::string expected = "script line 2: cannot create";
  const size_t at = r.errors.find(expected);
  ASSERT_NE(at, std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find("cannot create", at + expected.size()), std::string::npos) << r.errors;
}

TEST(HeadlessDemo, AnUnknownOptionStopsWithItsNameAndStatus2) {
  const auto dir = test::FreshFolder("demo-error");
  const auto r = test::RunProgram(Program(), {"--headless", "--bogus"}, dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("--bogus"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace mirl
