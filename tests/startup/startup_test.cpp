// Start-up and the settings file, through the real program on the headless host with a
// temporary drive C:.

#include <gtest/gtest.h>

#include <fstream>

#include "control/startup.h"
#include "platform/pc.h"
#include "reader_fixture.h"
#include "support/files.h"
#include "support/indexed_png.h"
#include "support/run_program.h"
#include "xms/xms.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

fs::path ProgramFile() { return test::BinaryDir() / "MIRL#CD.EXE"; }

struct HostRun {
  fs::path dir;
  fs::path c() const { return dir / "c"; }
  fs::path settings() const { return c() / "MIRL#CD" / "MIRL#CD.CFG"; }
  fs::path module() const { return c() / "MIRL#CD" / "MIRL#CD.MOD"; }

  explicit HostRun(const std::string& name) : dir(test::FreshFolder(name)) {
    fs::create_directories(c());
  }

  test::RunResult Go(const std::string& script, std::vector<std::string> options = {},
                     const std::vector<std::string>& tail = {}) {
    test::WriteHostFile(dir / "s.txt", script);
    std::vector<std::string> args = {"--headless", "--drive-c", c().string(), "--script", "s.txt"};
    args.insert(args.end(), options.begin(), options.end());
    if (!tail.empty()) {
      args.push_back("--");
      args.insert(args.end(), tail.begin(), tail.end());
    }
    return test::RunProgram(ProgramFile(), args, dir);
  }
};

// The module as the packer extracts it from the program file (the build extracts it once).
std::string ExtractedModule() {
  static const std::string module = test::ReadHostFile(test::SampleItemsDir() / "MIRL#CD.MOD");
  return module;
}

TEST(FirstRun, AsksBothQuestionsAndWritesExactlyFourBytes) {
  HostRun run("first-run");
  // The found message and the question; other keys than i/I/n/N are swallowed; then ET4000.
  const auto r = run.Go("frames 2\nkey x\nframes 2\nkey n\nframes 2\nkey 3\nframes 2\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("Gravis Ultrasound-ot találtam a 220h porton!\r\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Akarsz zenét? (I/N)"), std::string::npos);
  EXPECT_NE(r.output.find("CHOOSE A VGA CARD:"), std::string::npos);
  EXPECT_EQ(test::ReadHostFile(run.settings()), std::string("\x03\x00\x2E\x00", 4));
  EXPECT_FALSE(fs::exists(run.module())) << "no music wanted: no module";
  // Nothing else is left in the program's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(run.c() / "MIRL#CD"), fs::directory_iterator()),
            1);

  // A later run reads the file and asks nothing.
  const auto later = run.Go("frames 2\n");
  EXPECT_EQ(later.exit_code, 0);
  EXPECT_EQ(later.output.find("Akarsz"), std::string::npos) << later.output;
  EXPECT_EQ(later.output.find("CHOOSE"), std::string::npos);
  EXPECT_EQ(test::ReadHostFile(run.settings()), std::string("\x03\x00\x2E\x00", 4));
}

TEST(FirstRun, MusicWantedUnpacksTheModuleWithItsDots) {
  HostRun run("first-run-music");
  const auto r = run.Go("frames 2\nkey I\nframes 2\nkey 1\nframes 2\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(test::ReadHostFile(run.settings()),
            std::string("\x01\x01\x02\x4F", 4));  // VESA, music, 4F02h
  EXPECT_EQ(test::ReadHostFile(run.module()), ExtractedModule());
  const size_t chunks = ExtractedModule().size() / 4096 + 1;
  EXPECT_NE(r.output.find("Decompressing modul" + std::string(chunks, '.')), std::string::npos)
      << r.output;
}

TEST(Settings, ShortFilesCountMissingBytesAsZeroAndAnyNonZeroMusicIsOn) {
  {
    // One byte: AdapterId 3, music off, ModeWord 0. The file stays as it is.
    HostRun run("settings-short");
    test::WriteHostFile(run.settings(), std::string("\x03", 1));
    const auto r = run.Go("frames 400\nshot s.png\n");
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(test::ReadHostFile(run.settings()), std::string("\x03", 1));
    EXPECT_FALSE(fs::exists(run.module()));
  }
  {
    // MusicEnabled 2 starts the music like a 1: the missing module is unpacked.
    HostRun run("settings-music-2");
    test::WriteHostFile(run.settings(), std::string("\x03\x02\x2E\x00", 4));
    const auto r = run.Go("frames 2\n");
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.output.find("Decompressing modul"), std::string::npos);
    EXPECT_EQ(test::ReadHostFile(run.module()), ExtractedModule());
    // Present now: a later start does not unpack it again.
    const auto again = run.Go("frames 2\n");
    EXPECT_EQ(again.output.find("Decompressing"), std::string::npos) << again.output;
  }
  {
    // Music off: a deleted module stays deleted.
    HostRun run("settings-music-off");
    test::WriteHostFile(run.settings(), std::string("\x03\x00\x2E\x00", 4));
    const auto r = run.Go("frames 2\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output.find("Decompressing"), std::string::npos);
    EXPECT_FALSE(fs::exists(run.module()));
  }
}

TEST(CommandLine, OnlyABlankAndACapitalMUnpacksTheModuleAndEnds) {
  HostRun run("option-m");
  fs::create_directories(run.c() / "MIRL#CD");
  const auto r = run.Go("", {}, {"M"});
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  const size_t chunks = ExtractedModule().size() / 4096 + 1;
  // The dots end mid-line; the host ends the line when the program exits.
  EXPECT_EQ(r.output, "Decompressing modul" + std::string(chunks, '.') + "\n");
  EXPECT_EQ(test::ReadHostFile(run.module()), ExtractedModule());
  EXPECT_FALSE(fs::exists(run.settings())) << "nothing else of the program ran";

  // " m" and " MM" start the program normally: the first-run dialogue appears.
  for (const char* tail : {"m", "MM"}) {
    HostRun other(std::string("option-") + tail);
    const auto o = other.Go("frames 2\n", {}, {tail});
    EXPECT_NE(o.output.find("Gravis Ultrasound"), std::string::npos) << tail;
  }

  // "M" before the first ordinary start: the program never makes C:\MIRL#CD; the host
  // makes it, as a first start leaves the drive, so the module is written all the same.
  HostRun fresh("option-m-fresh");
  const auto f = fresh.Go("", {}, {"M"});
  EXPECT_EQ(f.exit_code, 0) << f.errors;
  EXPECT_EQ(f.output, "Decompressing modul" + std::string(chunks, '.') + "\n");
  EXPECT_EQ(test::ReadHostFile(fresh.module()), ExtractedModule());
  EXPECT_FALSE(fs::exists(fresh.settings()));
  // A folder of that name in another case is the program's (DOS names have no case): no
  // second one is made.
  HostRun lower("option-m-lower");
  fs::create_directories(lower.c() / "mirl#cd");
  EXPECT_EQ(lower.Go("", {}, {"M"}).exit_code, 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(lower.c()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"mirl#cd"});
  // Only the module-only run: an ordinary start makes its folder itself.
  HostRun ordinary("option-none");
  ordinary.Go("", {"--no-xms"});
  EXPECT_TRUE(fs::is_empty(ordinary.c()));
}

TEST(CommandLine, MWithoutItsBlankStartsNormally) {
  // A tail of length 1: only possible from DOS itself, so the machine is set up directly.
  test::ReaderFixture f({.command_tail = "M"});
  Program& p = f.Start();
  fs::create_directories(f.t.config_.drive_c / "MIRL#CD");
  CheckCommandLine(p);  // returns: the option is not given
  EXPECT_FALSE(fs::exists(f.t.config_.drive_c / "MIRL#CD" / "MIRL#CD.MOD"));
}

TEST(ExtendedMemory, WithoutADriverTheMessageAndNothingTouched) {
  HostRun run("no-xms");
  const auto r = run.Go("frames 2\n", {"--no-xms"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "Nincs XMS Driver a memóriában!\r\n");
  EXPECT_TRUE(fs::is_empty(run.c()));
}

TEST(PrepareSettings, DriveCsDirectoryEndsAtTheProgramsFolderAndTheCurrentDriveIsKept) {
  test::ReaderFixture f;
  Program& p = f.Start();
  test::WriteHostFile(f.t.config_.drive_c / "MIRL#CD" / "MIRL#CD.CFG",
                      std::string("\x03\x00\x2E\x00", 4));
  PrepareSettings(p);
  char dir[64] = {};
  EXPECT_EQ(p.pc.dos.GetCurrentDirectory(3, dir), platform::DosError::kNone);
  EXPECT_STREQ(dir, "MIRL#CD");
  EXPECT_EQ(p.pc.dos.CurrentDrive(), 3);  // D:
  EXPECT_EQ(p.pc.dos.GetCurrentDirectory(0, dir), platform::DosError::kNone);
  EXPECT_STREQ(dir, "");
  EXPECT_EQ(p.control.AdapterId, 3);
  EXPECT_EQ(p.control.ModeWord, 0x2E);
  EXPECT_EQ(p.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
}

TEST(Quit, EveryWayOutEndsInTextModeWithTheStoreFreed) {
  test::ReaderFixture f;
  f.builder.Backdrop(test::MakePcx({0xC5, 1}, std::vector<uint8_t>(768, 0)));
  Program& p = f.Start();
  test::WriteHostFile(f.t.config_.drive_c / "MIRL#CD" / "MIRL#CD.CFG",
                      std::string("\x03\x00\x2E\x00", 4));
  EXPECT_NE(XmsDetect(p), 0xFFFF);
  p.display.ScreenStoreHandle = XmsAllocate(p, 320);
  ASSERT_EQ(p.pc.xms.allocated_blocks(), 1u);
  EXPECT_THROW(QuitProgram(p), platform::ProgramExit);
  EXPECT_EQ(p.pc.xms.allocated_blocks(), 0u);
  EXPECT_EQ(p.pc.vga.mode(), platform::VideoMode::kText80x25);
}

}  // namespace
// A drive C: path longer than the host takes in one go (6,000 bytes) is refused with the
// message of a folder that cannot be made, not ended by an exception.
TEST(DriveC, APathTooLongForTheHostIsOneThatCannotBeMade) {
  const fs::path dir = test::FreshFolder("drive-c-too-long");
  fs::path drive = dir;
  for (int i = 0; i < 300; ++i) drive /= std::string(19, 'd') + "x";
  test::WriteHostFile(dir / "s.txt", "frames 2\n");
  const auto r = test::RunProgram(
      ProgramFile(), {"--headless", "--drive-c", drive.string(), "--script", "s.txt"}, dir);
  EXPECT_EQ(r.exit_code, 2) << r.errors;
  EXPECT_NE(r.errors.find("MIRL#CD.EXE: drive C: folder " + dir.string()), std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("dddx cannot be made\n"), std::string::npos) << r.errors;
}

}  // namespace mirl
