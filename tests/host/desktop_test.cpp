// The reader as a desktop user starts it: the command-line conventions, the settings file
// mirlcd.conf under $XDG_CONFIG_HOME, and --setup, which asks the first-run questions again
// and replaces the old choices only with complete new ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

fs::path Program() { return test::BinaryDir() / "MIRL#CD.EXE"; }

// The program with its per-user folders in `home`.
test::RunResult RunReader(const fs::path& home, const std::vector<std::string>& args,
                          const std::string& input = "") {
  // env takes the leading NAME=value words as settings and the first other word as the program, so
  // the three assignments must come before Program(), whose path may hold no '='. With all three
  // folders under `home`, the settings of the user running the tests stay out of it.
  std::vector<std::string> all = {"HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(), Program().string()};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunProgram("/usr/bin/env", all, home, input);
}

// This must agree with the XDG_CONFIG_HOME that RunReader sets, or the tests would write a file
// that the reader does not look at.
fs::path SettingsFileIn(const fs::path& home) { return home / "config" / "mirlcd" / "mirlcd.conf"; }

// The temporary files the reader writes under (DOS function 5Ah: 8 hex digits, ".$$$") that
// are left in `folder`.
std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> left;
  std::error_code ec;
  // The error_code form makes a folder that cannot be opened give an empty list instead of an
  // exception. Tests that expect an empty list therefore also check the file beside it or the exit
  // code.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The ending alone decides; the eight digits are not checked. A file named just ".$$$" is not
    // counted.
    if (name.size() > 4 && name.ends_with(".$$$")) left.push_back(name);
  }
  return left;
}

// One line on standard error, naming the program.
::testing::AssertionResult OneMessage(const std::string& err, const std::string& part) {
  // This check has to come first. It rules out an empty text, for which the next one would pass:
  // find gives npos, and size() - 1 wraps round to the same value.
  if (err.rfind("MIRL#CD.EXE: ", 0) != 0)
    return ::testing::AssertionFailure() << "not the program's: " << err;
  // The first line end must be the last character, which catches a second line as well as a
  // missing line end.
  if (err.find('\n') != err.size() - 1)
    return ::testing::AssertionFailure() << "not one line: " << err;
  if (err.find(part) == std::string::npos)
    return ::testing::AssertionFailure() << "no '" << part << "' in " << err;
  return ::testing::AssertionSuccess();
}

// What the user asked for goes to standard output with status 0. A mistake gives status 2, one
// line on standard error and nothing on standard output, so a pipe never receives an error as
// data.
TEST(ReaderCommandLine, VersionHelpAndUnknownOptions) {
  const auto home = test::FreshFolder("cli");
  const auto version = RunReader(home, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.output.find("mirlcd"), std::string::npos) << version.output;
  for (const char* help : {"-h", "--help"}) {
    const auto r = RunReader(home, {help});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output.rfind("usage: MIRL#CD.EXE", 0), 0u) << r.output;
  }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case bad[] = {
      {{"--headless", "--bogus"}, "unknown option --bogus"},
      {{"--headless", "-M"}, "unknown option -M"},
      {{"--scale", "0"}, "--scale takes fit or a whole number"},
  };
  for (const auto& c : bad) {
    const auto r = RunReader(home, c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(OneMessage(r.errors, c.message));
    EXPECT_EQ(r.output, "");
  }
}

TEST(ReaderSettingsFile, ReadAtStartTheCommandLineWinning) {
  const auto home = test::FreshFolder("conf");
  test::WriteHostFile(SettingsFileIn(home), "# mine\nadapter = trident\nscale = 2\nmouse = no\n");
  const auto printed = RunReader(home, {"--print-config"});
  ASSERT_EQ(printed.exit_code, 0) << printed.errors;
  // The line ends on both sides pin a whole line, so a longer name or value that merely contains
  // this text does not pass.
  EXPECT_NE(printed.output.find("\nadapter = trident\n"), std::string::npos) << printed.output;
  EXPECT_NE(printed.output.find("\nscale = 2\n"), std::string::npos);
  EXPECT_NE(printed.output.find("\nmouse = no\n"), std::string::npos);
  // The file names no drive, so the default is printed: a folder of the issue's own under
  // XDG_DATA_HOME.
  EXPECT_NE(
      printed.output.find(
          "\ndrive-c = " +
          (home / "data" / "mirlcd" / "issues" / "mirl-cd-magazin-1995-3" / "C").string() + "\n"),
      std::string::npos)
      << printed.output;
  const auto over = RunReader(home, {"--adapter", "s3", "--mouse=yes", "--print-config"});
  EXPECT_NE(over.output.find("\nadapter = s3\n"), std::string::npos) << over.output;
  EXPECT_NE(over.output.find("\nmouse = yes\n"), std::string::npos);
  // Scale is not on this command line, so the file's 2 must survive beside the two options that
  // were overruled.
  EXPECT_NE(over.output.find("\nscale = 2\n"), std::string::npos);

  // The file's card is the one the first run detects.
  const auto run =
      RunReader(home, {"--headless", "--script", "-"}, "frames 30\nkey n\nframes 30\n");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  // This goes beyond printing: the adapter from the file has to reach the emulated machine, where
  // the first run's own detection finds it once the music question is answered with "n".
  EXPECT_NE(run.output.find("DETECTED:          TRiDENT SVGA"), std::string::npos) << run.output;
}

// --print-config names the settings file with its control bytes escaped, as its drive
// folder is (a folder of the user's environment may carry them too).
TEST(ReaderSettingsFile, PrintConfigShowsTheSettingsFilesNameEscaped) {
  // The control bytes are in the home folder's own name, so they enter both the settings path and
  // the drive path through the variables that RunReader sets.
  const auto home = test::FreshFolder("conf-escape") / "h\x1B]0;T\x07";
  fs::create_directories(home);
  const auto printed = RunReader(home, {"--print-config"});
  ASSERT_EQ(printed.exit_code, 0) << printed.errors;
  EXPECT_NE(
      printed.output.find(
          "the settings file is " +
          (home.parent_path() / "h\\x1B]0;T\\x07" / "config" / "mirlcd" / "mirlcd.conf").string() +
          "\n"),
      std::string::npos)
      << printed.output;
  // No raw escape byte may be left anywhere in the output, the drive-c line included, as that
  // folder lies under the same home.
  EXPECT_EQ(printed.output.find('\x1B'), std::string::npos) << printed.output;
}

TEST(ReaderSettingsFile, AMalformedLineStopsTheStart) {
  const auto home = test::FreshFolder("conf-bad");
  // The blank line counts, so the bad line is number 3, and the valid first line does not save the
  // start.
  test::WriteHostFile(SettingsFileIn(home), "scale = fit\n\nadapter: trident\n");
  const auto r = RunReader(home, {"--headless", "--drive-c", (home / "c").string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(OneMessage(r.errors, SettingsFileIn(home).string() +
                                       ":3: expected 'name = value', not 'adapter: trident'"));
  // The drive folder was named on the command line but must not exist: the settings are refused
  // before anything is created.
  EXPECT_FALSE(fs::exists(home / "c")) << "the program did not start";
  // --help still works, to find out what is right.
  EXPECT_EQ(RunReader(home, {"--help"}).exit_code, 0);
}

// A first run that chose the wrong card (0, WD Paradise, on the emulated ET4000) and music.
const std::string kWrongChoice("\x00\x01\x5F\x00", 4);
// The dialogue again: no music, card 3 (ET-4000).
constexpr char kAnswers[] = "frames 30\nkey n\nframes 30\nkey 3\nframes 60\n";

TEST(ReaderSetup, AsksAgainAndReplacesTheChoice) {
  const auto home = test::FreshFolder("setup");
  const auto cfg = home / "c" / "MIRL#CD" / "MIRL#CD.CFG";
  test::WriteHostFile(cfg, kWrongChoice);
  // Without --setup the file is used as it is: no question.
  const auto plain = RunReader(
      home, {"--headless", "--drive-c", (home / "c").string(), "--script", "-"}, "frames 30\n");
  EXPECT_EQ(plain.output.find("Akarsz"), std::string::npos) << plain.output;
  // kAnswers lets 30 frames pass before each key, so that the music question and then the card
  // menu are up when it arrives, and 60 more for the program to finish.
  const auto r = RunReader(
      home, {"--headless", "--setup", "--drive-c", (home / "c").string(), "--script", "-"},
      kAnswers);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("Akarsz zen\xC3\xA9t? (I/N)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("CHOOSE A VGA CARD:"), std::string::npos);
  // The length 4 is needed because the contents hold NUL bytes, at which a plain literal would
  // end.
  EXPECT_EQ(test::ReadHostFile(cfg), std::string("\x03\x00\x2E\x00", 4));
  EXPECT_EQ(TemporaryFilesIn(home / "c" / "MIRL#CD"), std::vector<std::string>{});
}

TEST(ReaderSetup, AnInterruptedDialogueKeepsTheOldChoice) {
  struct Case {
    const char* what;
    std::string script;
  };
  // The dialogue is left at different depths. In the second row the music question has already
  // been answered, and that half of a new choice must not reach the file either.
  const Case cases[] = {
      {"closed at the music question", "frames 30\n"},
      {"closed in the card menu", "frames 30\nkey i\nframes 30\n"},
      {"Esc in the card menu", "frames 30\nkey n\nframes 30\nkey Esc\nframes 30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto home = test::FreshFolder("setup-kept");
    const auto cfg = home / "c" / "MIRL#CD" / "MIRL#CD.CFG";
    test::WriteHostFile(cfg, kWrongChoice);
    const auto r = RunReader(
        home, {"--headless", "--setup", "--drive-c", (home / "c").string(), "--script", "-"},
        c.script);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    // This proves that the dialogue had begun. Without it, a run that ignored --setup would also
    // leave the file unchanged and pass.
    EXPECT_NE(r.output.find("Akarsz"), std::string::npos) << r.output;
    EXPECT_EQ(test::ReadHostFile(cfg), kWrongChoice);
    EXPECT_EQ(TemporaryFilesIn(home / "c" / "MIRL#CD"), std::vector<std::string>{});
  }
}

// --setup must not depend on a file to replace: with none there, the same answers give the same
// four bytes as in the replacing run.
TEST(ReaderSetup, WithoutAnOldFileItIsAFirstRun) {
  const auto home = test::FreshFolder("setup-new");
  const auto r = RunReader(
      home, {"--headless", "--setup", "--drive-c", (home / "c").string(), "--script", "-"},
      kAnswers);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(test::ReadHostFile(home / "c" / "MIRL#CD" / "MIRL#CD.CFG"),
            std::string("\x03\x00\x2E\x00", 4));
}

// A start removes the temporaries a killed run left in the program's own folder, and touches
// files of the same naming anywhere else on a drive C: that other programs may share.
TEST(ReaderStart, StrayTemporariesGoFromTheProgramsFolderOnly) {
  const auto home = test::FreshFolder("sweep");
  const fs::path c = home / "c";
  // With a choice already stored the start asks no questions, so a script of 30 frames is enough.
  test::WriteHostFile(c / "MIRL#CD" / "MIRL#CD.CFG", kWrongChoice);
  test::WriteHostFile(c / "MIRL#CD" / "0123ABCD.$$$", "left by a killed run");
  // These names fit the same pattern as the stray file, so only their place can spare them: the
  // root of the drive, another program's folder, and a folder below the reader's own, which shows
  // that the sweep does not descend.
  const fs::path others[] = {c / "DEADBEEF.$$$", c / "GAMES" / "0001ABCD.$$$",
                             c / "MIRL#CD" / "OLD" / "0001ABCE.$$$"};
  for (const fs::path& other : others) test::WriteHostFile(other, "another program's");
  const auto r =
      RunReader(home, {"--headless", "--drive-c", c.string(), "--script", "-"}, "frames 30\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(TemporaryFilesIn(c / "MIRL#CD"), std::vector<std::string>{});
  for (const fs::path& other : others) {
    // The contents are compared and not just the presence, so a file emptied or written anew would
    // be noticed.
    EXPECT_EQ(test::ReadHostFile(other), "another program's") << other;
  }
}

// The packer and the codec tool follow the same conventions.
TEST(ToolCommandLines, UsageVersionHelpAndMistakes) {
  const auto dir = test::FreshFolder("tools-cli");
  for (const char* tool : {"mirlpack", "dcl"}) {
    SCOPED_TRACE(tool);
    const fs::path program = test::BinaryDir() / tool;
    const auto bare = test::RunProgram(program, {}, dir);
    // Called with nothing to do, a tool prints its usage as an error with status 2. The same usage
    // asked for with --help goes to standard output with status 0.
    EXPECT_EQ(bare.exit_code, 2);
    EXPECT_NE(bare.errors.find("Usage: " + std::string(tool)), std::string::npos) << bare.errors;
    const auto version = test::RunProgram(program, {"--version"}, dir);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output.rfind(std::string(tool) + " (mirlcd) ", 0), 0u) << version.output;
    for (const char* help : {"-h", "--help"}) {
      const auto r = test::RunProgram(program, {help}, dir);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_NE(r.output.find("Usage: " + std::string(tool)), std::string::npos) << r.output;
    }
    EXPECT_EQ(test::RunProgram(program, {"--bogus"}, dir).exit_code, 2);
  }
  // Here --help follows a command and must explain that command's levels.
  const auto levels = test::RunProgram(test::BinaryDir() / "dcl", {"implode", "--help"}, dir);
  EXPECT_NE(levels.output.find("0 fastest"), std::string::npos) << levels.output;
  EXPECT_NE(levels.output.find("5 to 9 the fewest bits there are"), std::string::npos)
      << levels.output;
}

}  // namespace
}  // namespace mirl
