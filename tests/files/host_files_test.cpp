// The host file layer: files written only through fresh temporary files of unique names,
// never through a link; nothing blocks on a FIFO.

#include "files/host_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"

namespace mirl::files {
namespace {

namespace fs = std::filesystem;

// The test's folder with an "out" folder in it; it goes when the test ends (or is kept when
// the test failed).
struct Scratch {
  Scratch() : dir(test::FreshFolder("files")) { fs::create_directories(dir / "out"); }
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

// A whole file below the folder, read to its end but never past one byte more than the
// limit; what is no regular file below it is refused as OpenFile refuses it.
TEST(Folder, ReadFileReadsToTheEndOrOneByteBeyondTheLimit) {
  Scratch s;
  const auto write = [&](const char* name, size_t bytes) {
    std::FILE* f = std::fopen((s.dir / "out" / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (size_t i = 0; i < bytes; ++i) std::fputc(static_cast<int>(i % 251), f);
    std::fclose(f);
  };
  write("EMPTY", 0);
  write("SMALL", 100);
  write("LARGE", 200000);  // more than one read's chunk
  ASSERT_EQ(::mkfifo((s.dir / "out" / "FIFO").c_str(), 0644), 0);
  fs::create_directory(s.dir / "out" / "DIR");
  fs::create_symlink(s.dir / "out" / "SMALL", s.dir / "out" / "LINK");
  int error = 0;
  const Folder folder = Folder::Open(s.dir / "out", error);
  ASSERT_TRUE(folder.valid());
  struct Case {
    const char* name;
    size_t limit;
    int error;
    size_t bytes;
  };
  const Case cases[] = {
      {"EMPTY", 10, 0, 0},          {"SMALL", 100, 0, 100},        {"SMALL", 99, 0, 100},
      {"SMALL", 50, 0, 51},         {"LARGE", 1 << 20, 0, 200000}, {"LARGE", 70000, 0, 70001},
      {"FIFO", 10, kNotRegular, 0}, {"MISSING", 10, ENOENT, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(folder.ReadFile(c.name, c.limit, bytes), c.error) << c.name << " " << c.limit;
    ASSERT_EQ(bytes.size(), c.bytes) << c.name << " " << c.limit;
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], i % 251) << c.name << " " << i;
  }
  std::vector<uint8_t> bytes;
  EXPECT_NE(folder.ReadFile("DIR", 10, bytes), 0);
  EXPECT_NE(folder.ReadFile("LINK", 10, bytes), 0);  // a link at the last name is not followed
  EXPECT_TRUE(bytes.empty());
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

// What stands at the output's name when Commit renames: only a regular file (or a link,
// itself) is ever replaced. A FIFO or a folder put there after Begin stays, and the
// temporary file goes.
TEST(ReplacingFile, AnEntryPutAtTheNameAfterBeginIsNeverReplaced) {
  Scratch s;
  const fs::path target = s.dir / "out" / "MIRL#CD.EXE";
  for (const char* what : {"fifo", "folder"}) {
    SCOPED_TRACE(what);
    ReplacingFile file;
    ASSERT_EQ(file.Begin(target), "");
    EXPECT_TRUE(file.Write("program", 7));
    if (std::string(what) == "fifo") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else {
      fs::create_directory(target);
    }
    const std::string message = file.Commit();
    EXPECT_NE(message, "");
    EXPECT_NE(message.find("MIRL#CD.EXE"), std::string::npos) << message;
    EXPECT_EQ(fs::symlink_status(target).type(),
              std::string(what) == "fifo" ? fs::file_type::fifo : fs::file_type::directory);
    EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".part"), std::vector<std::string>{});
    fs::remove(target);
  }
}

// Begin refuses what is no regular file unless a stream is allowed; then a FIFO with a
// reader and a device are written as they are, a FIFO without a reader is refused at once.
TEST(ReplacingFile, StreamsOnlyWhereAllowed) {
  Scratch s;
  const fs::path fifo = s.dir / "out" / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", s.dir / "out" / "null");
  for (const char* name : {"pipe", "null"}) {
    ReplacingFile file;
    EXPECT_NE(file.Begin(s.dir / "out" / name).find("is not a regular file"), std::string::npos)
        << name;
  }
  ReplacingFile no_reader;
  EXPECT_NE(no_reader.Begin(fifo, Destination::kFileOrStream).find("FIFO without a reader"),
            std::string::npos);

  Descriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  ReplacingFile piped;
  ASSERT_EQ(piped.Begin(fifo, Destination::kFileOrStream), "");
  EXPECT_TRUE(piped.streaming());
  EXPECT_TRUE(piped.Write("through", 7));
  EXPECT_EQ(piped.Commit(), "");
  char got[16] = {};
  EXPECT_EQ(::read(reader.get(), got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");

  ReplacingFile null;
  ASSERT_EQ(null.Begin(s.dir / "out" / "null", Destination::kFileOrStream), "");
  EXPECT_TRUE(null.Write("gone", 4));
  EXPECT_EQ(null.Commit(), "");
  EXPECT_TRUE(fs::is_symlink(s.dir / "out" / "null"));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".part"), std::vector<std::string>{});
}

// A name with control bytes (a crafted script's shot, a crafted program's item) is shown
// escaped in the refusal, never sent to the terminal as it is.
TEST(ReplacingFile, ARefusalShowsTheNamesControlBytesEscaped) {
  Scratch s;
  const fs::path fifo = s.dir / "out" / "shot\x1B[31m.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ReplacingFile file;
  const std::string message = file.Begin(fifo);
  EXPECT_NE(message.find("shot\\x1B[31m.png: is not a regular file"), std::string::npos) << message;
  EXPECT_EQ(message.find('\x1B'), std::string::npos);
  // The same for a folder that is not there.
  ReplacingFile nowhere;
  const std::string missing = nowhere.Begin(s.dir / "gone\x07" / "shot.png");
  EXPECT_NE(missing.find("gone\\x07: "), std::string::npos) << missing;
  EXPECT_EQ(missing.find('\x07'), std::string::npos);
}

// Several files put in place together: when one cannot take its name, the ones already in
// place are put back, so the names hold the old files or all the new ones.
TEST(ReplacingFile, FilesCommittedTogetherAllTakeTheirNamesOrNone) {
  Scratch s;
  const fs::path a = s.dir / "out" / "archive.bin", b = s.dir / "out" / "issue_tables.cpp";
  test::WriteHostFile(a, "old archive");
  test::WriteHostFile(b, "old tables");
  auto commit = [&] {
    ReplacingFile first, second;
    EXPECT_EQ(first.Begin(a), "");
    EXPECT_EQ(second.Begin(b), "");
    first.Write("new archive", 11);
    second.Write("new tables", 10);
    ReplacingFile* both[] = {&first, &second};
    return ReplacingFile::CommitTogether(both);
  };
  // The second name becomes a folder between Begin and the commit: neither file changes.
  {
    ReplacingFile first, second;
    ASSERT_EQ(first.Begin(a), "");
    ASSERT_EQ(second.Begin(b), "");
    first.Write("new archive", 11);
    second.Write("new tables", 10);
    fs::remove(b);
    fs::create_directory(b);
    ReplacingFile* both[] = {&first, &second};
    EXPECT_NE(ReplacingFile::CommitTogether(both), "");
  }
  EXPECT_EQ(test::ReadHostFile(a), "old archive");
  EXPECT_TRUE(fs::is_directory(b));
  EXPECT_EQ(test::NamesEndingIn(s.dir / "out", ".part"), std::vector<std::string>{});
  fs::remove(b);
  EXPECT_EQ(commit(), "");
  EXPECT_EQ(test::ReadHostFile(a), "new archive");
  EXPECT_EQ(test::ReadHostFile(b), "new tables");
}

// The permission bits asked for are the new file's before it takes its name.
TEST(ReplacingFile, TheModeIsSetOnTheNewFile) {
  Scratch s;
  const fs::path target = s.dir / "out" / "MIRL#CD.EXE";
  ReplacingFile file;
  ASSERT_EQ(file.Begin(target), "");
  file.SetMode(0751);
  file.Write("x", 1);
  ASSERT_EQ(file.Commit(), "");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
}

}  // namespace
}  // namespace mirl::files
