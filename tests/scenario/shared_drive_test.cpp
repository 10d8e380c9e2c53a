// The real reader on a hostile or shared host: several readers at once on one drive C:, a
// FIFO where a file should be, the program file under another name in another folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "scenario/scenario.h"
#include "support/files.h"

namespace mirl::scenario {
namespace {

int RowY(int r) { return TocRowTop(r) + 5; }
std::string Click(int x, int y) {
  return "click " + std::to_string(x) + " " + std::to_string(y) + " left\n";
}

// A folder for one test (removed when the test ends, kept when it failed).
struct Workspace {
  explicit Workspace(const std::string& name) : dir(test::FreshFolder("shared-" + name)) {
    fs::create_directories(c() / "MIRL#CD");
  }
  fs::path c() const { return dir / "c"; }
  fs::path folder() const { return c() / "MIRL#CD"; }
  void Settings(bool music) const {
    const char record[4] = {3, static_cast<char>(music ? 1 : 0), 0x2e, 0};
    std::ofstream(folder() / "MIRL#CD.CFG", std::ios::binary).write(record, 4);
  }

  // Starts one reader per argument list at once and waits for all of them. Returns the
  // exit codes, in order.
  std::vector<int> RunAtOnce(const std::vector<std::vector<std::string>>& runs) const {
    std::string cmd = "cd " + test::ShellQuote(dir.string()) + " && { ";
    for (size_t i = 0; i < runs.size(); ++i) {
      cmd += test::ShellQuote(SampleProgram().string());
      // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      for (const std::string& a : runs[i]) cmd += " " + test::ShellQuote(a);
#pragma GCC diagnostic pop
      cmd += " </dev/null >/dev/null 2>err" + std::to_string(i) + ".txt & p" + std::to_string(i) +
             "=$!; ";
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      cmd += "wait $p" + std::to_string(i) + "; echo $? >code" + std::to_string(i) + ".txt; ";
    }
    cmd += "}";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<int> codes;
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::string text = test::ReadHostFile(dir / ("code" + std::to_string(i) + ".txt"));
      codes.push_back(text.empty() ? -1 : std::stoi(text));
    }
    return codes;
  }
  fs::path dir;
};

// Seven readers share one drive C:, each saving another article again and again in the
// export mode: every saved file is a complete copy of its own article, and no temporary
// file is left.
TEST(SharedDriveC, SevenReadersSavingAtOnceEachLeaveTheirOwnCompleteArticle) {
  constexpr int kReaders = 7;
  Workspace w("exports");
  w.Settings(false);
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < kReaders; ++i) {
    std::string script = kToMenu;
    script += Click(ButtonCentreX(kExport), kButtonCentreY);
    for (int round = 0; round < 4; ++round) script += Click(400, RowY(7 + i)) + "frames 1\n";
    const fs::path file = w.dir / ("script" + std::to_string(i) + ".txt");
    std::ofstream(file) << script;
    runs.push_back({"--headless", "--drive-c", w.c().string(), "--script", file.string()});
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(w.RunAtOnce(runs), std::vector<int>(kReaders, 0));
    for (int i = 0; i < kReaders; ++i) {
      const std::string name = "CIKK.0" + std::to_string(27 + i);
      const std::string article = ExtractedItem(name);
      ASSERT_FALSE(article.empty()) << name;
      EXPECT_TRUE(test::ReadHostFile(w.folder() / name) == article)
          << name << " is no copy of its article";
    }
    EXPECT_EQ(test::NamesEndingIn(w.folder(), "$$$"), std::vector<std::string>{});
  }
}

// Two " M" runs at once leave one complete module, and no temporary file.
TEST(SharedDriveC, TwoUnpackRunsAtOnceLeaveOneCompleteModule) {
  Workspace w("module");
  const std::vector<std::string> unpack = {"--headless", "--drive-c", w.c().string(), "--", "M"};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(w.RunAtOnce({unpack, unpack}), (std::vector<int>{0, 0}));
    EXPECT_TRUE(test::ReadHostFile(w.folder() / "MIRL#CD.MOD") == ExtractedItem("MIRL#CD.MOD"));
    EXPECT_EQ(test::NamesEndingIn(w.folder(), "$$$"), std::vector<std::string>{});
  }
}

// A FIFO at the settings file's or the module's name is a file that cannot be opened: the
// reader goes on (the first run's questions; the module unpacked anew) instead of waiting
// in open() for a writer that never comes.
TEST(HostileFiles, AFifoWhereTheSettingsOrTheModuleShouldBeBlocksNothing) {
  struct Case {
    const char* name;
    bool settings;  // a settings file with music wanted; else none
    const char* script;
    const char* expected_output;
  };
  const Case cases[] = {
      {"MIRL#CD.CFG", false, "frames 2\nkey n\nframes 2\nkey 3\nframes 2\n", "Akarsz zen"},
      {"MIRL#CD.MOD", true, "frames 2\n", "Decompressing modul"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Workspace w(std::string("fifo-") + k.name);
    if (k.settings) w.Settings(true);
    ASSERT_EQ(::mkfifo((w.folder() / k.name).c_str(), 0644), 0);
    std::ofstream(w.dir / "s.txt") << k.script;
    // The time limit only ends a hang: a run takes a fraction of a second.
    const auto r = test::RunProgram("timeout",
                                    {"-s", "KILL", "60", SampleProgram().string(), "--headless",
                                     "--drive-c", w.c().string(), "--script", "s.txt"},
                                    w.dir);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find(k.expected_output), std::string::npos) << r.output;
  }
}

// The program file runs under any name from any folder: drive D: holds the running file as
// MIRL#CD.EXE, not a file of that name beside it.
TEST(ProgramFile, RunsUnderAnotherNameFromAnotherFolder) {
  Workspace w("renamed");
  w.Settings(false);
  const fs::path elsewhere = w.dir / "published issues";
  fs::create_directories(elsewhere);
  fs::copy_file(SampleProgram(), elsewhere / "issue seven.bin");
  test::WriteHostFile(elsewhere / "MIRL#CD.EXE", "not the program");
  std::ofstream(w.dir / "s.txt") << kToMenu << "shot " << (w.dir / "renamed.png").string() << "\n";
  const auto renamed =
      test::RunProgram(elsewhere / "issue seven.bin",
                       {"--headless", "--drive-c", w.c().string(), "--script", "s.txt"}, w.dir);
  ASSERT_EQ(renamed.exit_code, 0) << renamed.errors;
  std::ofstream(w.dir / "s.txt") << kToMenu << "shot " << (w.dir / "sample.png").string() << "\n";
  const auto sample = test::RunProgram(
      SampleProgram(), {"--headless", "--drive-c", w.c().string(), "--script", "s.txt"}, w.dir);
  ASSERT_EQ(sample.exit_code, 0) << sample.errors;
  const IndexedPng a = test::ReadIndexedPng((w.dir / "renamed.png").string());
  const IndexedPng b = test::ReadIndexedPng((w.dir / "sample.png").string());
  EXPECT_EQ(Bars(a), std::vector<int>{27}) << "the menu with its bar on the first entry";
  EXPECT_TRUE(SameScreen(a, b));
}

}  // namespace
}  // namespace mirl::scenario
