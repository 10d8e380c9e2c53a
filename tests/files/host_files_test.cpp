// The host file layer: files written only through fresh temporary files of unique names,
// never through a link; nothing blocks on a FIFO.

#include "files/host_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "support/files.h"
#include "support/run_program.h"

namespace mirl::files {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  Scratch() : dir(test::FreshFolder("files")) { fs::create_directories(dir / "out"); }
  ~Scratch() {
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "kept %s\n", dir.string().c_str());
    } else {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }
  fs::path dir;
};

TEST(ReplacingFile, AFileIsReplacedOnlyWhenCompleteAndNoTemporaryFileStays) {
  Scratch s;
  const fs::path target = s.dir / "out" / "CIKK.000";
  test::WriteHostFile(target, "old");
  {
    ReplacingFile file;
    ASSERT_EQ(file.Begin(target), "");
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_EQ(test::ReadHostFile(target), "old") << "the final name is untouched until Commit";
    EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".part").size(), 1u);
    // Given up (no Commit): the temporary file goes, the old file stays.
  }
  EXPECT_EQ(test::ReadHostFile(target), "old");
  EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".part"), std::vector<std::string>{});
  EXPECT_EQ(WriteFileReplacing(target, "new", 3), "");
  EXPECT_EQ(test::ReadHostFile(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0022, 0u) << "mode 0644 less the umask";
}

// A link at the final name is replaced itself: where it leads is never written.
TEST(ReplacingFile, ALinkAtTheFinalNameIsReplacedNotWrittenThrough) {
  Scratch s;
  test::WriteHostFile(s.dir / "secret", "secret");
  fs::create_symlink(s.dir / "secret", s.dir / "out" / "shot.png");
  EXPECT_EQ(WriteFileReplacing(s.dir / "out" / "shot.png", "png", 3), "");
  EXPECT_EQ(test::ReadHostFile(s.dir / "secret"), "secret");
  EXPECT_FALSE(fs::is_symlink(s.dir / "out" / "shot.png"));
  EXPECT_EQ(test::ReadHostFile(s.dir / "out" / "shot.png"), "png");
}

// Temporary names are unique and made exclusively: names taken by links or files already
// there (as an attacker would plant them) are never opened.
TEST(Folder, UniqueNamesAreFreshFilesEveryTime) {
  Scratch s;
  int error = 0;
  const Folder folder = Folder::Open(s.dir / "out", error);
  ASSERT_EQ(error, 0);
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string name;
    Descriptor fd;
    ASSERT_EQ(folder.CreateUnique("", "", ".$$$", name, fd), 0);
    EXPECT_EQ(name.size(), 12u) << "an 8.3 name, as DOS makes them";
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".$$$").size(), 200u);
}

TEST(Folder, FifosAndDevicesAreRefusedWithoutBlocking) {
  Scratch s;
  ASSERT_EQ(::mkfifo((s.dir / "out" / "FIFO").c_str(), 0644), 0);
  int error = 0;
  const Folder folder = Folder::Open(s.dir / "out", error);
  Descriptor fd;
  for (Access access : {Access::kRead, Access::kWrite, Access::kReadWrite}) {
    EXPECT_EQ(folder.OpenFile("FIFO", access, fd), kNotRegular);
  }
  EXPECT_EQ(folder.CreateFile("FIFO", fd), kNotRegular);
  EXPECT_EQ(folder.KindOf("FIFO"), EntryKind::kOther);
  uint64_t size = 0;
  EXPECT_EQ(OpenForReading(s.dir / "out" / "FIFO", fd, size), kNotRegular);
  EXPECT_EQ(OpenForReading("/dev/null", fd, size), kNotRegular);
  EXPECT_EQ(OpenForReading(s.dir, fd, size), kNotRegular);
  EXPECT_FALSE(fd.valid());
}

TEST(Folder, RenameNeverReplaces) {
  Scratch s;
  test::WriteHostFile(s.dir / "out" / "A", "a");
  test::WriteHostFile(s.dir / "out" / "B", "b");
  int error = 0;
  const Folder folder = Folder::Open(s.dir / "out", error);
  EXPECT_EQ(folder.Rename("A", "B"), EEXIST);
  EXPECT_EQ(test::ReadHostFile(s.dir / "out" / "B"), "b");
  EXPECT_EQ(folder.Rename("A", "C"), 0);
  EXPECT_EQ(test::ReadHostFile(s.dir / "out" / "C"), "a");
}

}  // namespace
}  // namespace mirl::files
