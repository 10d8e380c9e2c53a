// The Windows file layer (windows_files.cpp) against hostile entries: links and junctions
// on the way or at the last name, names Windows keeps for devices, streams of a file, long
// paths, names in wide characters, and replacing in one step. Under Wine a link is made by
// the host's own ln (Wine starts Unix programs); Wine shows a link to a folder as a reparse
// point, but follows a link to a file without saying so, so the cases of a link to a file
// run on Windows itself only.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/host_files.h"
#include "support/temp_folders.h"

// After the layer's header: windows.h names CreateFile for CreateFileW.
#include <windows.h>
#undef CreateFile

namespace mirl::files {
namespace {

namespace fs = std::filesystem;

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The Unix path of a Windows path under Wine ("Z:\x\y" is "/x/y").
std::wstring UnixPath(const fs::path& path) {
  std::wstring text = fs::absolute(path).wstring();
  if (text.size() >= 2 && (text[0] == L'Z' || text[0] == L'z') && text[1] == L':') {
    text = text.substr(2);
  } else if (text.size() >= 2 && text[1] == L':') {
    // C: of the prefix: found through Wine's dosdevices link.
    const wchar_t* prefix = ::_wgetenv(L"WINEPREFIX");
    text = std::wstring(prefix != nullptr ? prefix : L"") + L"/dosdevices/" +
           static_cast<wchar_t>(std::towlower(text[0])) + L":" + text.substr(2);
  }
  for (wchar_t& c : text) {
    if (c == L'\\') c = L'/';
  }
  return text;
}

// Runs a program of the host (Wine starts Unix programs too, without waiting for their end:
// the callers look for what it made).
bool RunHost(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return false;
  }
  ::WaitForSingleObject(info.hProcess, 10000);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(info.hThread);
  return true;
}

// Makes `link` lead to `target`; false when this system cannot.
bool MakeLink(const fs::path& target, const fs::path& link, bool folder) {
  if (UnderWine()) {
    if (!RunHost(L"/bin/ln -s \"" + UnixPath(target) + L"\" \"" + UnixPath(link) + L"\"")) {
      return false;
    }
    // Wine's wait for a Unix program ends at once: the link is looked for until it is there.
    for (int i = 0; i < 200; ++i) {
      if (::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      ::Sleep(25);
    }
    return false;
  }
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0;
}

// Whether the system shows `link` as a reparse point (Wine does for folders only).
bool ShownAsLink(const fs::path& link) {
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::FreshFolder("winfiles");
    fs::create_directories(root_ / "inside" / "sub");
    fs::create_directories(root_ / "outside");
    Write(root_ / "inside" / "sub" / "plain.txt", "inside");
    Write(root_ / "outside" / "secret.txt", "secret");
    int error = 0;
    folder_ = Folder::Open(root_ / "inside", error);
    ASSERT_EQ(error, 0);
  }
  // The links go first: Wine removes a link to a folder only as the host does.
  void TearDown() override {
    const fs::path link = root_ / "inside" / "out";
    if (!UnderWine() || !RunHost(L"/bin/rm -f \"" + UnixPath(link) + L"\"")) return;
    for (int i = 0; i < 200 && ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
      ::Sleep(25);
    }
  }

  fs::path root_;
  Folder folder_;
};

TEST_F(WindowsFiles, ALinkToAFolderOnTheWayOrAtTheLastNameIsNeverFollowed) {
  ASSERT_TRUE(MakeLink(root_ / "outside", root_ / "inside" / "out", true));
  ASSERT_TRUE(ShownAsLink(root_ / "inside" / "out"));
  EXPECT_EQ(folder_.KindOf("out"), EntryKind::kOutside);
  EXPECT_EQ(folder_.KindOf("out/secret.txt"), EntryKind::kOutside);
  EXPECT_FALSE(folder_.IsPlainFile("out/secret.txt"));
  Descriptor file;
  EXPECT_EQ(folder_.OpenFile("out/secret.txt", Access::kRead, file), ELOOP);
  EXPECT_EQ(folder_.CreateFile("out/new.txt", file), ELOOP);
  std::string name;
  EXPECT_EQ(folder_.CreateUnique("out", "T", ".$$$", name, file), ELOOP);
  EXPECT_EQ(folder_.MakeFolder("out/made"), ELOOP);
  EXPECT_NE(folder_.Remove("out/secret.txt"), 0);
  EXPECT_NE(folder_.Rename("sub/plain.txt", "out/plain.txt"), 0);
  std::vector<std::string> names;
  EXPECT_EQ(folder_.List("out", names), ELOOP);
  int error = 0;
  const Folder opened = folder_.OpenFolder("out", error);
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(opened.valid());
  // Outside, nothing changed; the link itself is still there, and only a link.
  EXPECT_EQ(Read(root_ / "outside" / "secret.txt"), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "outside"), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(root_ / "inside" / "sub" / "plain.txt"));
}

TEST_F(WindowsFiles, ALinkToAFileIsNeverFollowed) {
  ASSERT_TRUE(MakeLink(root_ / "outside" / "secret.txt", root_ / "inside" / "leak.txt", false));
  if (!ShownAsLink(root_ / "inside" / "leak.txt")) {
    GTEST_SKIP() << "this system (Wine) follows a link to a file without showing it";
  }
  EXPECT_EQ(folder_.KindOf("leak.txt"), EntryKind::kOutside);
  Descriptor file;
  EXPECT_EQ(folder_.OpenFile("leak.txt", Access::kRead, file), ELOOP);
  EXPECT_EQ(folder_.CreateFile("leak.txt", file), ELOOP);
  EXPECT_EQ(Read(root_ / "outside" / "secret.txt"), "secret");
}

TEST_F(WindowsFiles, NamesWindowsKeepsForDevicesAndStreamsAreRefused) {
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"CON", kNotRegular},
      {"nul", kNotRegular},
      {"NUL.txt", kNotRegular},
      {"Com1", kNotRegular},
      {"LPT9.log", kNotRegular},
      {"aux .dat", kNotRegular},
      {"PRN", kNotRegular},
      {"CONIN$", kNotRegular},
      {"COM\xC2\xB9", kNotRegular},
      {"plain.txt:hidden", EINVAL},
      {"dots.", EINVAL},
      {"space ", EINVAL},
      {"back\\slash", EINVAL},
      {"..", EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Descriptor file;
    EXPECT_EQ(folder_.CreateFile(c.name, file), c.error);
    EXPECT_EQ(folder_.OpenFile(std::string("sub/") + c.name, Access::kRead, file), c.error);
    EXPECT_NE(folder_.MakeFolder(c.name), 0);
    EXPECT_NE(folder_.KindOf(c.name), EntryKind::kFile);
  }
  // Not a device: a longer name that starts like one.
  Descriptor file;
  EXPECT_EQ(folder_.CreateFile("CONSOLE.TXT", file), 0);
  EXPECT_EQ(folder_.CreateFile("COM10", file), 0);
  // Nothing else was made, and no stream hangs on plain.txt.
  std::vector<std::string> names;
  ASSERT_EQ(folder_.List("", names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"COM10", "CONSOLE.TXT", "sub"}));
  EXPECT_EQ(Read(root_ / "inside" / "sub" / "plain.txt"), "inside");

  // A path from outside that names a device is no file to read or replace; as a stream
  // where the caller allows one.
  uint64_t size = 0;
  EXPECT_EQ(OpenForReading("NUL", file, size), kNotRegular);
  EXPECT_EQ(OpenForReading(root_ / "inside" / "CON", file, size), kNotRegular);
  ReplacingFile replacing;
  EXPECT_NE(replacing.Begin("NUL"), "");
  EXPECT_EQ(replacing.Begin("NUL", Destination::kFileOrStream), "");
  EXPECT_TRUE(replacing.streaming());
  EXPECT_TRUE(replacing.Write("x", 1));
  EXPECT_EQ(replacing.Commit(), "");
}

TEST_F(WindowsFiles, LongPathsAndWideNamesWork) {
  // Deeper than MAX_PATH (260) allows without the long form.
  std::string relative;
  for (int i = 0; i < 12; ++i) {
    relative += (relative.empty() ? "" : "/") + std::string(24, static_cast<char>('a' + i));
    ASSERT_EQ(folder_.MakeFolder(relative), 0) << relative;
  }
  const std::string name =
      "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p "
      "\xE2\x82\xAC.txt";
  Descriptor file;
  ASSERT_EQ(folder_.CreateFile(relative + "/" + name, file), 0);
  ASSERT_EQ(WriteFully(file.get(), "deep", 4), 0);
  file.Reset();
  std::vector<std::string> names;
  ASSERT_EQ(folder_.List(relative, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_EQ(folder_.KindOf(relative + "/" + name), EntryKind::kFile);

  fs::path full = root_ / "inside";
  for (const fs::path& part : fs::path(relative)) full /= part;
  full /= fs::path(std::u8string(name.begin(), name.end()));
  ASSERT_GT(full.native().size(), 300u);
  uint64_t size = 0;
  ASSERT_EQ(OpenForReading(full, file, size), 0);
  EXPECT_EQ(size, 4u);
  file.Reset();  // Windows replaces no file that is open
  // Replaced in one step by its long path, through the temporary file beside it.
  EXPECT_EQ(WriteFileReplacing(full, "newer", 5), "");
  ASSERT_EQ(OpenForReading(full, file, size), 0);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(folder_.List(relative, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{name});
}

TEST_F(WindowsFiles, ReplaceTakesTheNameInOneStepAndOnlyFromARegularFile) {
  Write(root_ / "inside" / "old.txt", "old");
  Write(root_ / "inside" / "new.txt", "new");
  EXPECT_EQ(folder_.Rename("new.txt", "old.txt"), EEXIST);  // never replaced
  EXPECT_EQ(folder_.Replace("new.txt", "old.txt"), 0);
  EXPECT_EQ(Read(root_ / "inside" / "old.txt"), "new");
  EXPECT_FALSE(fs::exists(root_ / "inside" / "new.txt"));
  Write(root_ / "inside" / "new.txt", "new");
  EXPECT_EQ(folder_.Replace("new.txt", "sub"), EEXIST);  // a folder stays
  EXPECT_TRUE(fs::is_directory(root_ / "inside" / "sub"));

  // ReplacingFile: the old content until Commit; nothing left of an abandoned one.
  {
    ReplacingFile file;
    ASSERT_EQ(file.Begin(root_ / "inside" / "old.txt"), "");
    ASSERT_TRUE(file.Write("third", 5));
    EXPECT_EQ(Read(root_ / "inside" / "old.txt"), "new");
    EXPECT_EQ(file.Commit(), "");
    EXPECT_EQ(Read(root_ / "inside" / "old.txt"), "third");
    ASSERT_EQ(file.Begin(root_ / "inside" / "old.txt"), "");
    ASSERT_TRUE(file.Write("lost", 4));
  }
  EXPECT_EQ(Read(root_ / "inside" / "old.txt"), "third");
  std::vector<std::string> names;
  ASSERT_EQ(folder_.List("", names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"new.txt", "old.txt", "sub"}));
  ReplacingFile over_folder;
  EXPECT_NE(over_folder.Begin(root_ / "inside" / "sub"), "");
}

TEST_F(WindowsFiles, TheLockMeetsOnlyAnotherLock) {
  Descriptor a, b, c;
  ASSERT_EQ(folder_.OpenFile("sub/plain.txt", Access::kReadWrite, a), 0);
  ASSERT_EQ(folder_.OpenFile("sub/plain.txt", Access::kRead, b), 0);
  ASSERT_EQ(Duplicate(a.get(), c), 0);
  EXPECT_TRUE(SameFile(a.get(), b.get()));
  EXPECT_EQ(LockExclusive(a.get(), false), 0);
  EXPECT_EQ(LockExclusive(b.get(), false), EWOULDBLOCK);
  // Reading and writing are not locked out, through any descriptor.
  char text[6] = {};
  int error = 0;
  ASSERT_EQ(ReadFully(b.get(), text, 6), 0);
  EXPECT_EQ(std::string(text, 6), "inside");
  EXPECT_EQ(SeekTo(c.get(), 0, SEEK_END, error), 6);
  EXPECT_EQ(WriteSome(c.get(), "!", 1, error), 1);
  uint64_t size = 0;
  EXPECT_EQ(SizeOf(b.get(), size), 0);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(Truncate(a.get(), 2), 0);
  EXPECT_EQ(SizeOf(b.get(), size), 0);
  EXPECT_EQ(size, 2u);
  a.Reset();
  c.Reset();
  EXPECT_EQ(LockExclusive(b.get(), false), 0);  // gone with the lock's descriptors
}

}  // namespace
}  // namespace mirl::files
