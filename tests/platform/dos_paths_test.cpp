// DOS names on the host folders of C: and D:: matching without regard to case, per-drive
// current directories, and names that must never reach outside a drive's folder.

#include "platform/dos_paths.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;
using test::TestPc;
using test::WriteHostFile;

std::string ReadAll(Dos& dos, const char* path) {
  const DosResult open = dos.Open(path, 0);
  // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  if (!open.ok()) return "<" + std::to_string(static_cast<int>(open.error)) + ">";
#pragma GCC diagnostic pop
  std::string out;
  char buffer[64];
  while (true) {
    const DosResult r = dos.Read(static_cast<uint16_t>(open.value), buffer, sizeof buffer);
    if (!r.ok() || r.value == 0) break;
    out.append(buffer, r.value);
  }
  dos.Close(static_cast<uint16_t>(open.value));
  return out;
}

std::string CurrentDirectory(Dos& dos, uint8_t drive) {
  char out[64];
  std::memset(out, 'x', sizeof out);
  if (dos.GetCurrentDirectory(drive, out) != DosError::kNone) return "<error>";
  return out;
}

TEST(DosPaths, FindsTheSettingsFileWhateverTheCaseOfTheHostNames) {
  struct Case {
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"MIRL#CD", "MIRL#CD.CFG"},
      {"mirl#cd", "mirl#cd.cfg"},
      {"Mirl#Cd", "Mirl#Cd.cfg"},
      {"mIRL#cD", "MIRL#CD.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
    TestPc t;
    WriteHostFile(t.pc.config().drive_c / c.folder / c.file, "\x05\x01\x02\x4F");
    EXPECT_EQ(ReadAll(t.pc.dos, "C:\\MIRL#CD\\MIRL#CD.CFG"), "\x05\x01\x02\x4F");
    EXPECT_EQ(ReadAll(t.pc.dos, "c:/mirl#cd/Mirl#cd.Cfg"), "\x05\x01\x02\x4F");
    EXPECT_EQ(t.pc.dos.ChangeDirectory("C:\\MIRL#CD"), DosError::kNone);
  }
}

TEST(DosPaths, NewNamesAreMadeInUpperCaseBesideTheExistingEntries) {
  TestPc t;
  const fs::path c = t.pc.config().drive_c;
  fs::create_directories(c / "mirl#cd");
  const DosResult r = t.pc.dos.Create("C:\\MIRL#CD\\cikk.027", 0x20);
  ASSERT_TRUE(r.ok());
  t.pc.dos.Close(static_cast<uint16_t>(r.value));
  EXPECT_TRUE(fs::exists(c / "mirl#cd" / "CIKK.027"));
  EXPECT_EQ(t.pc.dos.MakeDirectory("C:\\new"), DosError::kNone);
  EXPECT_TRUE(fs::is_directory(c / "NEW"));
  EXPECT_EQ(t.pc.dos.ResolveForTest("C:\\MIRL#CD\\CIKK.027"),
            fs::canonical(c / "mirl#cd" / "CIKK.027"));
}

TEST(DosPaths, OfTwoHostNamesDifferingInCaseTheUpperCaseOneIsTaken) {
  TestPc t;
  const fs::path c = t.pc.config().drive_c;
  WriteHostFile(c / "a.txt", "lower");
  WriteHostFile(c / "A.TXT", "upper");
  WriteHostFile(c / "b.TXT", "first");
  WriteHostFile(c / "B.txt", "second");
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\a.txt"), "upper");
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\B.TXT"), "second");  // "B.txt" sorts before "b.TXT"
}

TEST(DosPaths, EachDriveKeepsItsOwnCurrentDirectory) {
  TestPc t;
  Dos& dos = t.pc.dos;
  WriteHostFile(t.pc.config().program_file, "program");
  fs::create_directories(t.pc.config().drive_c / "Mirl#cd");
  WriteHostFile(t.pc.config().drive_c / "Mirl#cd" / "MIRL#CD.CFG", "cfg");

  EXPECT_EQ(dos.CurrentDrive(), 3);  // D:
  // The start-up's saved directory: letter, ':', '\' and 47h of the default drive.
  EXPECT_EQ(CurrentDirectory(dos, 0), "");
  EXPECT_EQ(dos.ChangeDirectory("C:\\MIRL#CD"), DosError::kNone);
  EXPECT_EQ(dos.CurrentDrive(), 3);                // the drive stays D:
  EXPECT_EQ(CurrentDirectory(dos, 0), "");         // and D:'s directory stays the root
  EXPECT_EQ(CurrentDirectory(dos, 3), "MIRL#CD");  // 3 = C: (0 default, 1 = A:)
  EXPECT_EQ(dos.ChangeDirectory("D:\\"), DosError::kNone);
  EXPECT_EQ(CurrentDirectory(dos, 3), "MIRL#CD");
  EXPECT_EQ(ReadAll(dos, "MIRL#CD.EXE"), "program");  // bare name: D:'s directory
  EXPECT_EQ(ReadAll(dos, "C:MIRL#CD.CFG"), "cfg");    // drive-relative: C:'s directory
  EXPECT_EQ(ReadAll(dos, "C:..\\MIRL#CD\\.\\MIRL#CD.CFG"), "cfg");

  EXPECT_EQ(dos.SelectDrive(2), 5);
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(CurrentDirectory(dos, 0), "MIRL#CD");
  EXPECT_EQ(ReadAll(dos, "MIRL#CD.CFG"), "cfg");
  EXPECT_EQ(dos.ChangeDirectory(".."), DosError::kNone);
  EXPECT_EQ(CurrentDirectory(dos, 0), "");
  EXPECT_EQ(dos.ChangeDirectory(".."), DosError::kPathNotFound);  // above the root

  dos.SelectDrive(0);  // A: does not exist: the drive stays
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(CurrentDirectory(dos, 1), "<error>");
  EXPECT_EQ(CurrentDirectory(dos, 5), "<error>");
}

TEST(DosPaths, ChangingToAFileOrAMissingDirectoryFails) {
  TestPc t;
  WriteHostFile(t.pc.config().drive_c / "FILE.TXT", "x");
  EXPECT_EQ(t.pc.dos.ChangeDirectory("C:\\FILE.TXT"), DosError::kPathNotFound);
  EXPECT_EQ(t.pc.dos.ChangeDirectory("C:\\MISSING"), DosError::kPathNotFound);
  EXPECT_EQ(t.pc.dos.ChangeDirectory("Q:\\"), DosError::kInvalidDrive);
  EXPECT_EQ(CurrentDirectory(t.pc.dos, 3), "");
}

TEST(DosPaths, DirectoriesMayBeSixtyThreeCharactersDeepAndNoDeeper) {
  TestPc t;
  Dos& dos = t.pc.dos;
  std::string path = "C:";
  std::string dir;
  for (int level = 0; level < 7; ++level) {  // 6 names of 8, one of 7, 6 separators: 61
    const std::string name(level < 6 ? 8 : 7, static_cast<char>('A' + level));
    path += "\\" + name;
    dir += (dir.empty() ? "" : "\\") + name;
    ASSERT_EQ(dos.MakeDirectory(path.c_str()), DosError::kNone) << path;
  }
  ASSERT_EQ(dir.size(), 61u);
  EXPECT_EQ(dos.MakeDirectory((path + "\\XY").c_str()), DosError::kPathNotFound);  // 64
  EXPECT_EQ(dos.MakeDirectory((path + "\\X").c_str()), DosError::kNone);           // 63
  EXPECT_EQ(dos.ChangeDirectory((path + "\\X").c_str()), DosError::kNone);
  EXPECT_EQ(CurrentDirectory(dos, 3), dir + "\\X");
  // The directory part is what DOS limits: a file in the 63-character directory is fine.
  const DosResult file = dos.Create((path + "\\X\\LONGNAME.TXT").c_str(), 0x20);
  EXPECT_TRUE(file.ok());
  EXPECT_EQ(dos.Create("C:LONGNAME.TXT", 0x20).error, DosError::kNone);
  EXPECT_EQ(dos.Create((path + "\\XY\\A.TXT").c_str(), 0x20).error, DosError::kPathNotFound);
  const std::string too_long = "C:\\" + std::string(130, 'A');
  EXPECT_EQ(dos.Open(too_long.c_str(), 0).error, DosError::kPathNotFound);
}

TEST(DosPaths, DotsStayInsideTheDrive) {
  TestPc t;
  fs::create_directories(t.pc.config().drive_c / "MIRL#CD");
  WriteHostFile(t.pc.config().drive_c / "X.TXT", "x");
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\MIRL#CD\\..\\X.TXT"), "x");
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\.\\MIRL#CD\\.\\..\\.\\X.TXT"), "x");
  EXPECT_EQ(t.pc.dos.Open("C:\\MIRL#CD\\..\\..\\X.TXT", 0).error, DosError::kPathNotFound);
}

// Names are resolved below the descriptor held for the drive's folder: a relative link
// that stays inside is followed where the host can do that safely; a link by absolute host
// path is refused even when it names a place inside (the drive's folder may move).
TEST(DosPaths, ALinkThatStaysInsideTheDriveIsFollowed) {
  if (!files::Folder::FollowsLinksInside())
    GTEST_SKIP() << "this host follows no links below a folder";
  TestPc t;
  const fs::path c = t.pc.config().drive_c;
  WriteHostFile(c / "REAL" / "F.TXT", "inside");
  fs::create_directory_symlink("REAL", c / "INNER");
  fs::create_symlink("REAL/F.TXT", c / "ALIAS.TXT");
  fs::create_symlink(c / "REAL" / "F.TXT", c / "ABS.TXT");
  EXPECT_EQ(t.pc.dos.Open("C:\\ABS.TXT", 0).error, DosError::kAccessDenied);
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\INNER\\F.TXT"), "inside");
  EXPECT_EQ(ReadAll(t.pc.dos, "C:\\ALIAS.TXT"), "inside");
  EXPECT_EQ(t.pc.dos.ChangeDirectory("C:\\INNER"), DosError::kNone);
  // Renaming and deleting act on the link itself, never on where it leads.
  EXPECT_EQ(t.pc.dos.Rename("C:\\ALIAS.TXT", "C:\\OTHER.TXT"), DosError::kNone);
  EXPECT_TRUE(fs::is_symlink(c / "OTHER.TXT"));
  EXPECT_EQ(t.pc.dos.Delete("C:\\OTHER.TXT"), DosError::kNone);
  EXPECT_FALSE(fs::exists(fs::symlink_status(c / "OTHER.TXT")));
  EXPECT_EQ(ReadHostFile(c / "REAL" / "F.TXT"), "inside");
}

// Everything outside the drive folders, to check that nothing there changes.
struct Outside {
  explicit Outside(const fs::path& drive_c) : dir(drive_c.parent_path() / "outside") {
    WriteHostFile(dir / "SECRET", "secret");
    WriteHostFile(dir / "SUB" / "X", "x");
    WriteHostFile(drive_c.parent_path() / "X", "sibling");
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.parent_path())) {
      const std::string rel = fs::relative(e.path(), dir.parent_path()).string();
      // The drive folders themselves may change; everything else must not.
      if (rel.rfind("c", 0) == 0 || rel.rfind("d", 0) == 0) continue;
      names.insert(rel + (fs::is_directory(e.symlink_status()) ? "/" : ""));
    }
    return names;
  }
  fs::path dir;
};

// Drive C: with links that lead out of it, beside a folder that must stay untouched.
struct HostileDrive {
  HostileDrive() : c(t.pc.config().drive_c), outside(c) {
    fs::create_directory_symlink(outside.dir, c / "LINK");
    fs::create_symlink(outside.dir / "SECRET", c / "PASSWD");
    fs::create_symlink(outside.dir / "MADE", c / "DANGLING");  // leads to a missing file
    fs::create_directory_symlink("../outside/SUB", c / "RELLINK");
    WriteHostFile(c / "OK.TXT", "ok");
    fs::create_directories(c / "MIRL#CD");
    t.pc.dos.SelectDrive(2);  // relative names work on the writable drive
    before = outside.Listing();
  }
  TestPc t;
  fs::path c;
  Outside outside;
  std::set<std::string> before;
};

TEST(DosPaths, HostileNamesFailAndTouchNothingOutsideTheDrive) {
  const std::string deep = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                           std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                           std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                           std::string(8, 'G') + "\\" + std::string(8, 'H') + "\\X.TXT";
  const std::string names[] = {
      "..\\..\\etc\\passwd",
      "..\\outside\\SECRET",
      "C:\\..\\x",
      "C:/../../x",
      "\\..\\X",
      "/etc/passwd",
      "C:/../outside/SECRET",
      "NUL",
      "CON.TXT",
      "C:\\MIRL#CD\\NUL",
      "C:\\CLOCK$",
      "LPT1",
      "COM3.DAT",
      "AUX\\X",
      "A*.TXT",
      "?.TXT",
      "C:\\MIRL#CD\\*.*",
      "ABCDEFGHI.TXT",
      "C:\\ABCDEFGHIJKL",
      "A.TEXT",
      "A.B.C",
      ".TXT",
      "C:\\A:B",
      "C:\\A B",
      "C:\\TAB\tX",
      std::string("C:\\\x01X"),
      "C:\\\\X",
      "C:\\MIRL#CD\\",
      "",
      "C:",
      "A:\\X",
      "E:\\X",
      "1:\\X",
      "C:\\LINK",
      "C:\\LINK\\SECRET",
      "C:\\LINK\\NEW",
      "C:\\LINK\\SUB",
      "C:\\PASSWD",
      "C:\\DANGLING",
      "C:\\RELLINK\\X",
      "C:\\RELLINK",
      deep,
      "C:\\OK.TXT\\X",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE("name \"" + name + "\"");
    HostileDrive h;
    Dos& dos = h.t.pc.dos;
    const char* p = name.c_str();
    EXPECT_FALSE(dos.Open(p, 0).ok());
    EXPECT_FALSE(dos.Open(p, 2).ok());
    EXPECT_FALSE(dos.Create(p, 0x20).ok());
    EXPECT_NE(dos.MakeDirectory(p), DosError::kNone);
    EXPECT_NE(dos.Delete(p), DosError::kNone);
    EXPECT_NE(dos.Rename("C:\\OK.TXT", p), DosError::kNone);
    EXPECT_NE(dos.Rename(p, "C:\\MOVED.TXT"), DosError::kNone);
    EXPECT_NE(dos.ChangeDirectory(p), DosError::kNone);
    EXPECT_TRUE(dos.ResolveForTest(p).empty());

    EXPECT_EQ(h.outside.Listing(), h.before);
    EXPECT_EQ(ReadHostFile(h.outside.dir / "SECRET"), "secret");
    EXPECT_FALSE(fs::exists(h.outside.dir / "MADE"));
    EXPECT_EQ(ReadHostFile(h.c / "OK.TXT"), "ok");
    EXPECT_FALSE(fs::exists(h.c / "MOVED.TXT"));
    EXPECT_TRUE(fs::is_symlink(h.c / "LINK"));
    EXPECT_EQ(CurrentDirectory(dos, 0), "");
  }
}

// Drive C:'s folder is held open from the first use: swapping it (or a folder in it) for
// a link to somewhere else while the program runs leads nothing out of the drive.
TEST(DosPaths, SwappingTheDriveFolderForALinkLeadsNothingOutside) {
  TestPc t;
  Dos& dos = t.pc.dos;
  const fs::path c = t.pc.config().drive_c;
  const fs::path outside = c.parent_path() / "outside";
  const fs::path moved = c.parent_path() / "moved";
  fs::create_directories(outside / "MIRL#CD");
  fs::create_directories(c / "MIRL#CD");
  const auto first = dos.Create("C:\\MIRL#CD\\A.TXT", 0x20);
  ASSERT_TRUE(first.ok());
  dos.Close(static_cast<uint16_t>(first.value));
  fs::rename(c, moved);
  fs::create_directory_symlink(outside, c);
  EXPECT_TRUE(dos.Create("C:\\MIRL#CD\\B.TXT", 0x20).ok());
  EXPECT_EQ(dos.MakeDirectory("C:\\NEW"), DosError::kNone);
  EXPECT_FALSE(fs::exists(outside / "MIRL#CD" / "B.TXT"));
  EXPECT_FALSE(fs::exists(outside / "NEW"));
  EXPECT_TRUE(fs::exists(moved / "MIRL#CD" / "B.TXT"));  // still the drive it started with
  // A folder inside swapped for a link out: refused.
  fs::rename(moved / "MIRL#CD", moved / "OLD");
  fs::create_directory_symlink(outside / "MIRL#CD", moved / "MIRL#CD");
  EXPECT_FALSE(dos.Create("C:\\MIRL#CD\\C.TXT", 0x20).ok());
  EXPECT_FALSE(fs::exists(outside / "MIRL#CD" / "C.TXT"));
  fs::remove(c);
  fs::rename(moved, c);  // for the clean-up
}

TEST(DosPaths, NamesDosAllows) {
  TestPc t;
  const char* names[] = {"C:\\MIRL#CD", "C:\\A$B~C!D",      "C:\\X-Y_Z.@#", "C:\\{1}(2)",
                         "C:\\A.B",     "C:\\ABCDEFGH.IJK", "C:\\Z.",       "C:\\%&'^`"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const DosResult r = t.pc.dos.Create(name, 0x20);
    EXPECT_TRUE(r.ok());
    t.pc.dos.Close(static_cast<uint16_t>(r.value));
  }
  EXPECT_TRUE(fs::exists(t.pc.config().drive_c / "Z"));  // "Z." is "Z"
}

}  // namespace
}  // namespace mirl::platform
