// Faults of the host under the reader: drive C: full, read-only or missing, the program
// file removed or cut while the reader runs, the module file cut. In every case the reader
// goes on, nothing partial is left under a final name, and the settings file is never
// half-written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "content/export.h"
#include "content/pcx_pictures.h"
#include "control/article_reader.h"
#include "control/startup.h"
#include "display/modes.h"
#include "music/music.h"
#include "reader_fixture.h"

namespace mirl::test {
namespace {

namespace fs = std::filesystem;

// A module of the 4-channel "M.K." form: 31 empty sample records, one position, one pattern.
std::vector<uint8_t> TinyModule() {
  std::vector<uint8_t> mod(1084 + 1024, 0);
  std::memcpy(mod.data(), "fault test", 10);
  mod[950] = 1;  // song length
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  for (size_t i = 1084; i < mod.size(); i += 16) mod[i + 2] = 0x01;  // some notes
  return mod;
}

std::vector<uint8_t> ArticleBytes(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "Line " + std::to_string(i) +
            " \xFD"
            "PIC.CEL\r\n";
  text += '\x1A';
  return Bytes(text);
}

std::vector<uint8_t> TinyPcx() {
  std::vector<uint8_t> palette(768, 0x80);
  return MakePcx({0xC5, 0x07, 0x01, 0x02}, palette);
}

std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder));
  std::sort(files.begin(), files.end());
  return files;
}

// Sets or clears the host's immutable flag: not even root can then make, remove or rename
// entries in the folder or change the file (a read-only disk without a mount).
bool SetImmutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

class Immutable {
 public:
  explicit Immutable(std::vector<fs::path> paths) : paths_(std::move(paths)) {
    for (const auto& p : paths_) {
      if (!SetImmutable(p, true)) return;
      ++done_;
    }
  }
  ~Immutable() {
    for (size_t i = done_; i-- > 0;) SetImmutable(paths_[i], false);
  }
  bool ok() const { return done_ == paths_.size(); }

 private:
  std::vector<fs::path> paths_;
  size_t done_ = 0;
};

// An issue with an article at slot 0, a picture entry at slot 1, the backdrop, one CEL, the
// title and the module; the keystrokes of a first run ("i" for music, "3" for the ET4000).
struct FaultFixture : ReaderFixture {
  explicit FaultFixture(platform::PcConfig config = {}) : ReaderFixture(std::move(config)) {
    builder.Toc({"Article", "Picture"});
    builder.Article(0, ArticleBytes(30));
    builder.Article(1, TinyPcx(), 2);
    builder.Backdrop(TinyPcx());
    builder.StartPictureSection();
    builder.Picture("PIC", MakeCel(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    builder.Title(TinyPcx());
    builder.Module(TinyModule());
  }
  Program& StartReader() {
    Program& p = Start();
    p.control.PspSegment = p.pc.dos.GetPspSegment();  // as RunProgram sets it
    return p;
  }
  void TypeFirstRunAnswers() { t.host.typed = {{0x17, 'i'}, {0x04, '3'}}; }
  fs::path Folder() const { return t.config_.drive_c / "MIRL#CD"; }
  fs::path Exe() const { return t.config_.program_file; }
  bool InSvgaMode() const { return t.pc.vga.mode() == platform::VideoMode::kSvga640x480x256; }
};

// --- drive C: full ---------------------------------------------------------------------

struct FullDiskCase {
  const char* name;
  long long budget_bytes;  // bytes that still fit on drive C:
  bool settings_kept;      // the 4-byte record is saved
  bool module_kept;        // the whole module is saved
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FirstRunKeepsOnlyWholeFiles) {
  const auto& c = GetParam();
  FaultFixture f;
  Program& p = f.StartReader();
  f.TypeFirstRunAnswers();
  fs::create_directories(f.Folder());
  f.t.pc.dos.SetWriteBudgetForTest(c.budget_bytes);
  PrepareSettings(p);

  EXPECT_TRUE(f.InSvgaMode()) << "the reader goes on to its screen mode";
  EXPECT_EQ(p.control.AdapterId, 3);
  EXPECT_EQ(p.music.MusicEnabled, 1);
  std::vector<fs::path> expected;
  if (c.settings_kept) expected.push_back("MIRL#CD.CFG");
  if (c.module_kept) expected.push_back("MIRL#CD.MOD");
  EXPECT_EQ(FilesUnder(f.Folder()), expected);
  if (c.settings_kept) {
    EXPECT_EQ(ReadHostFile(f.Folder() / "MIRL#CD.CFG"), std::string("\x03\x01\x2E\x00", 4));
  }
  if (c.module_kept) {
    const auto module = TinyModule();
    EXPECT_EQ(ReadHostFile(f.Folder() / "MIRL#CD.MOD"), std::string(module.begin(), module.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Budgets, FullDisk,
                         testing::Values(FullDiskCase{"Room", -1, true, true},
                                         FullDiskCase{"NoByte", 0, false, false},
                                         FullDiskCase{"HalfRecord", 2, false, false},
                                         FullDiskCase{"RecordOnly", 4, true, false},
                                         FullDiskCase{"ModuleCut", 4 + 1000, true, false}),
                         [](const testing::TestParamInfo<FullDiskCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(FullDiskExport, AFailedExportKeepsTheEarlierFile) {
  FaultFixture f;
  Program& p = f.StartReader();
  fs::create_directories(f.Folder());
  p.control.CurrentSlot = 0;
  ExportArticle(p, 0);
  const std::string good = ReadHostFile(f.Folder() / "CIKK.000");
  const auto article = ArticleBytes(30);
  ASSERT_EQ(good, std::string(article.begin(), article.end()));
  f.t.pc.dos.SetWriteBudgetForTest(100);
  ExportArticle(p, 0);
  EXPECT_EQ(ReadHostFile(f.Folder() / "CIKK.000"), good);
  EXPECT_EQ(FilesUnder(f.Folder()), std::vector<fs::path>{"CIKK.000"});
}

// --- drive C: read-only ----------------------------------------------------------------

TEST(ReadOnlyDisk, FirstRunWithoutTheFolderSavesNothingAndGoesOn) {
  FaultFixture f;
  Program& p = f.StartReader();
  f.TypeFirstRunAnswers();
  Immutable ro({f.t.config_.drive_c});
  if (!ro.ok()) GTEST_SKIP() << "the host does not let this user make a folder read-only";
  PrepareSettings(p);
  EXPECT_TRUE(f.InSvgaMode());
  EXPECT_EQ(p.control.AdapterId, 3);
  EXPECT_TRUE(FilesUnder(f.t.config_.drive_c).empty());
  EXPECT_FALSE(fs::exists(f.Folder()));
}

TEST(ReadOnlyDisk, SettingsAreReadAndNothingIsWritten) {
  FaultFixture f;
  Program& p = f.StartReader();
  fs::create_directories(f.Folder());
  WriteHostFile(f.Folder() / "MIRL#CD.CFG",
                std::string("\x03\x01\x2E\x00", 4));  // music on, no module yet
  Immutable ro({f.Folder() / "MIRL#CD.CFG", f.Folder()});
  if (!ro.ok()) GTEST_SKIP() << "the host does not let this user make a folder read-only";
  PrepareSettings(p);
  EXPECT_TRUE(f.InSvgaMode());
  EXPECT_EQ(p.music.MusicEnabled, 1);
  EXPECT_EQ(FilesUnder(f.Folder()), std::vector<fs::path>{"MIRL#CD.CFG"});
  p.control.CurrentSlot = 1;
  ExportPicture(p, 1);
  ExportArticle(p, 0);
  UnpackModuleToDisk(p);
  EXPECT_EQ(FilesUnder(f.Folder()), std::vector<fs::path>{"MIRL#CD.CFG"});
  StartMusic(p);  // the module is not there: nothing is heard, the reader goes on
  EXPECT_EQ(p.music.MusicPlaying, 1);
}

// --- drive C: missing ------------------------------------------------------------------

TEST(MissingDisk, DriveFolderUnderAFileSavesNothingAndGoesOn) {
  const TempFolder folder("faults");
  const fs::path& base = folder.path();
  WriteHostFile(base / "a-file", "not a folder");
  platform::PcConfig config;
  config.drive_c = base / "a-file" / "C";
  {
    FaultFixture f(config);
    Program& p = f.StartReader();
    f.TypeFirstRunAnswers();
    PrepareSettings(p);
    EXPECT_TRUE(f.InSvgaMode());
    ExportArticle(p, 0);
    UnpackModuleToDisk(p);
    EXPECT_EQ(ReadHostFile(base / "a-file"), "not a folder");
    EXPECT_EQ(FilesUnder(base), std::vector<fs::path>{"a-file"});
  }
}

// --- the program file removed or cut while the reader runs ----------------------------

TEST(ProgramFileGone, EveryItemIsGivenUpQuietlyAndSavedFilesStay) {
  FaultFixture f;
  Program& p = f.StartReader();
  fs::create_directories(f.Folder());
  p.control.AdapterId = 3;
  p.control.ModeWord = 0x2E;
  SetVideoMode(p);
  p.control.CurrentSlot = 0;
  ExportArticle(p, 0);
  UnpackModuleToDisk(p);
  const auto saved_before = FilesUnder(f.Folder());
  ASSERT_EQ(saved_before, (std::vector<fs::path>{"CIKK.000", "MIRL#CD.MOD"}));
  const std::string article_file = ReadHostFile(f.Folder() / "CIKK.000");

  fs::remove(f.Exe());
  UnpackArticle(p, f.tables->toc_slot_offsets[0]);
  EXPECT_EQ(p.content.ArticleBuffer[0], 0) << "an empty article";
  EXPECT_EQ(p.content.ArticleLastPage, 0);
  DrawReaderPage(p);
  ShowPcxItem(p, f.tables->archive_index.menuPictureOffset);
  std::array<uint8_t, 3> rgb{};
  p.pc.Out8(0x3C7, 0x05);
  for (auto& v : rgb) v = p.pc.In8(0x3C9);
  EXPECT_EQ(rgb, (std::array<uint8_t, 3>{0, 0, 0})) << "the palette stays black";
  DrawArchivePicture(p, 10, 10, 0);
  ExportArticle(p, 0);
  UnpackModuleToDisk(p);
  EXPECT_EQ(FilesUnder(f.Folder()), saved_before);
  EXPECT_EQ(ReadHostFile(f.Folder() / "CIKK.000"), article_file);
}

TEST(ProgramFileGone, ACutProgramFileSavesNoPartialModule) {
  FaultFixture f;
  Program& p = f.StartReader();
  fs::create_directories(f.Folder());
  const auto size = fs::file_size(f.Exe());
  fs::resize_file(f.Exe(), size - 20);  // the module's stream loses its end
  UnpackModuleToDisk(p);
  EXPECT_TRUE(FilesUnder(f.Folder()).empty());
  WriteHostFile(f.Folder() / "MIRL#CD.MOD", "an older module");
  UnpackModuleToDisk(p);
  EXPECT_EQ(ReadHostFile(f.Folder() / "MIRL#CD.MOD"), "an older module");
}

// --- the module file cut ---------------------------------------------------------------

TEST(ModuleFileCut, TheReaderKeepsItAndGoesOnWithoutMusic) {
  FaultFixture f;
  Program& p = f.StartReader();
  fs::create_directories(f.Folder());
  WriteHostFile(f.Folder() / "MIRL#CD.CFG", std::string("\x03\x01\x2E\x00", 4));
  const auto module = TinyModule();
  const std::string cut(module.begin(), module.begin() + 600);
  WriteHostFile(f.Folder() / "MIRL#CD.MOD", cut);
  PrepareSettings(p);
  StartMusic(p);
  EXPECT_TRUE(f.InSvgaMode());
  EXPECT_EQ(p.music.MusicPlaying, 1) << "the start goes ahead; its result is not examined";
  EXPECT_FALSE(p.pc.player.playing()) << "nothing is heard";
  EXPECT_EQ(ReadHostFile(f.Folder() / "MIRL#CD.MOD"), cut);
  EXPECT_EQ(FilesUnder(f.Folder()), (std::vector<fs::path>{"MIRL#CD.CFG", "MIRL#CD.MOD"}));
}

// --- a kill while the settings are saved -----------------------------------------------

// The records a saving child writes in turn.
const std::set<std::string> kRecords = {std::string("\x03\x01\x2E\x00", 4),
                                        std::string("\x05\x00\x30\x00", 4)};

// A child saving the settings record again and again through the reader's own routine
// (the temporary file of 5Ah, then delete-then-rename), writing one byte to `done_fd` after
// each save. With `kill_at_call` > 0 it stops itself with SIGKILL right after that file
// call of the virtual DOS (counted from the first save on).
[[noreturn]] void SaveSettingsForever(const platform::PcConfig& config, int done_fd,
                                      int kill_at_call) {
  FaultFixture f(config);
  Program& p = f.StartReader();
  int calls = 0;
  if (kill_at_call > 0) {
    p.pc.dos.SetFileCallHookForTest([&](const char*) {
      if (++calls == kill_at_call) ::raise(SIGKILL);
    });
  }
  for (int round = 0;; ++round) {
    const std::string& record = round % 2 == 0 ? *kRecords.begin() : *kRecords.rbegin();
    const auto created = CreateTemporaryFile(p);
    if (created.ok()) {
      const auto handle = static_cast<uint16_t>(created.value);
      const auto written = p.pc.dos.Write(handle, record.data(), 4);
      const bool closed = p.pc.dos.Close(handle) == platform::DosError::kNone;
      FinishTemporaryFile(p, "C:\\MIRL#CD\\MIRL#CD.CFG", written.value == 4 && closed);
    }
    const char byte = 1;
    if (::write(done_fd, &byte, 1) != 1) ::_exit(3);
  }
}

// Forks the saving child, lets it finish `saves` saves (reading its bytes, no clock
// involved), then kills it (or it kills itself at `kill_at_call`); waits for it.
void RunAndKill(const platform::PcConfig& config, int saves, int kill_at_call) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    SaveSettingsForever(config, pipe_fds[1], kill_at_call);
  }
  ::close(pipe_fds[1]);
  char byte = 0;
  for (int i = 0; i < saves && ::read(pipe_fds[0], &byte, 1) == 1; ++i) {
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipe_fds[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// Whatever the point the saving process is killed at, the settings file is there and
// whole (the old record or the new), and the next start removes the temporary files the
// killed process left.
TEST(KilledWhileSaving, TheSettingsFileIsAlwaysWholeAndStrayFilesGoAtTheNextStart) {
  TempFolder folder("killed");
  platform::PcConfig config;
  config.drive_c = folder.path() / "c";
  config.program_file = folder.path() / "d" / "MIRL#CD.EXE";
  config.temporary_folder = "C:\\MIRL#CD";
  fs::create_directories(config.drive_c / "MIRL#CD");
  fs::create_directories(config.program_file.parent_path());
  WriteHostFile(config.drive_c / "MIRL#CD" / "MIRL#CD.CFG", *kRecords.begin());

  auto check = [&](const std::string& round) {
    const fs::path settings = config.drive_c / "MIRL#CD" / "MIRL#CD.CFG";
    ASSERT_TRUE(fs::is_regular_file(settings)) << round << ": the settings file is gone";
    EXPECT_EQ(kRecords.count(ReadHostFile(settings)), 1u) << round;
    TestPc next(config);  // the next start: its first file call opens drive C: and sweeps it
    (void)next.pc.dos.Open("C:\\MIRL#CD\\NONE", 0);
    EXPECT_EQ(NamesEndingIn(config.drive_c / "MIRL#CD", ".$$$"), std::vector<std::string>{})
        << round;
  };
  // Killed right after each file call of a save (create, write, close, delete, rename) and
  // of the one after it.
  for (int call = 1; call <= 10; ++call) {
    RunAndKill(config, 1 << 20, call);
    check("killed after file call " + std::to_string(call));
  }
  // Killed wherever it happens to be after some saves.
  std::mt19937 random(24);
  for (int round = 0; round < 40; ++round) {
    RunAndKill(config, static_cast<int>(random() % 50), 0);
    check("random kill " + std::to_string(round));
  }
}

}  // namespace
}  // namespace mirl::test
