// DOS, interrupt 21h: files and handles, console, keys, clock, memory, PSP and exit.

#include "platform/dos.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake_host.h"

namespace mirl::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;
using test::TestPc;
using test::WriteHostFile;

// Calls the DOS services of a virtual PC directly and checks the answer twice where it can: in the
// returned value or error, and in what reached the host's disk or console. A test builds a TestPc,
// whose temporary folders and fake clock are its own unless a config hands it others, and talks to
// its Dos object. A handle from Create or Open passes through H, which narrows the value without
// looking at the error, so where a test must not go on with a bad handle it asserts ok() first.
// Files are closed before their final host contents are compared. Exit leaves by an exception and
// also carries out the deletions still pending on the host.
uint16_t H(const DosResult& r) { return static_cast<uint16_t>(r.value); }

// Cuts the result to the count DOS returned, so a short read shows as a shorter string and the end
// of the file as an empty one. A refused read gives a marker text instead, which keeps it apart
// from a read of 0 bytes.
std::string ReadN(Dos& dos, uint16_t handle, uint16_t count) {
  std::string out(count, '\0');
  const DosResult r = dos.Read(handle, out.data(), count);
  if (!r.ok()) return "<error>";
  out.resize(r.value);
  return out;
}

// The count is 16 bits wide, as in DOS, so a text of 65536 bytes or more would wrap to a smaller
// count; the texts here are a few bytes long.
DosResult WriteText(Dos& dos, uint16_t handle, const std::string& text) {
  return dos.Write(handle, text.data(), static_cast<uint16_t>(text.size()));
}

TEST(DosFiles, CreateWriteSeekReadRoundTrip) {
  TestPc t;
  Dos& dos = t.pc.dos;
  ASSERT_EQ(dos.MakeDirectory("C:\\MIRL#CD"), DosError::kNone);
  const DosResult created = dos.Create("C:\\MIRL#CD\\T.BIN", 0x20);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created.value, 5u);  // the first handle after the five standard devices
  const uint16_t h = H(created);

  EXPECT_EQ(WriteText(dos, h, "0123456789").value, 10u);
  EXPECT_EQ(dos.Seek(h, 0, 2).value, 2u);
  EXPECT_EQ(ReadN(dos, h, 3), "234");
  // Method 1 counts from the current position: the read of three bytes from 2 left it at 5, and 5
  // - 4 = 1.
  EXPECT_EQ(dos.Seek(h, 1, -4).value, 1u);
  EXPECT_EQ(ReadN(dos, h, 2), "12");
  EXPECT_EQ(dos.Seek(h, 2, -4).value, 6u);  // from the end
  EXPECT_EQ(ReadN(dos, h, 100), "6789");    // a short count at the end
  EXPECT_EQ(ReadN(dos, h, 100), "");        // and 0 bytes there
  EXPECT_EQ(dos.Seek(h, 2, 0).value, 10u);

  // Seeking before the start is refused and the position stays.
  EXPECT_EQ(dos.Seek(h, 0, 3).value, 3u);
  // These offsets all land just one byte before the start: 3 - 4 from the position, 10 - 11 from
  // the end, and -1 outright. The read after them must still find the byte at 3.
  EXPECT_EQ(dos.Seek(h, 1, -4).error, DosError::kInvalidFunction);
  EXPECT_EQ(dos.Seek(h, 2, -11).error, DosError::kInvalidFunction);
  EXPECT_EQ(dos.Seek(h, 0, -1).error, DosError::kInvalidFunction);
  EXPECT_EQ(dos.Seek(h, 3, 0).error, DosError::kInvalidFunction);  // no method 3
  EXPECT_EQ(ReadN(dos, h, 1), "3");

  // Past the end: a write there leaves zeros in the gap.
  EXPECT_EQ(dos.Seek(h, 0, 12).value, 12u);
  // The file is now 14 bytes long: ten digits, two zeros and these two letters.
  EXPECT_EQ(WriteText(dos, h, "AB").value, 2u);
  // A write of 0 bytes cuts the file at the position.
  EXPECT_EQ(dos.Seek(h, 0, 4).value, 4u);
  // With a count of 0 no byte is needed from the buffer, so a null pointer will do. The cut at 4
  // also drops the gap and the letters after it, which leaves "0123" for the host check below.
  EXPECT_EQ(dos.Write(h, nullptr, 0).value, 0u);
  EXPECT_EQ(dos.Close(h), DosError::kNone);
  EXPECT_EQ(dos.Close(h), DosError::kInvalidHandle);
  EXPECT_EQ(ReadHostFile(t.pc.config().drive_c / "MIRL#CD" / "T.BIN"), "0123");

  // Create on a name that exists succeeds and empties the file, even when nothing is written
  // before the close.
  const DosResult again = dos.Create("C:\\MIRL#CD\\T.BIN", 0x20);  // truncates
  ASSERT_TRUE(again.ok());
  dos.Close(H(again));
  EXPECT_EQ(fs::file_size(t.pc.config().drive_c / "MIRL#CD" / "T.BIN"), 0u);
}

TEST(DosFiles, GapAfterSeekingPastTheEndReadsAsZeros) {
  TestPc t;
  Dos& dos = t.pc.dos;
  const uint16_t h = H(dos.Create("C:\\G.BIN", 0));
  WriteText(dos, h, "ab");
  // Two bytes are written, so the position is 2 and moves to 5; the letter becomes the sixth byte,
  // after zeros at 2, 3 and 4.
  dos.Seek(h, 1, 3);
  WriteText(dos, h, "z");
  dos.Close(h);
  // The length is given because a string built from the literal alone would end at its first zero
  // byte.
  EXPECT_EQ(ReadHostFile(t.pc.config().drive_c / "G.BIN"), std::string("ab\0\0\0z", 6));
}

// Three handles stay open on one file, each with its own position and its own rights: 0 reads, 1
// writes, 2 does both.
TEST(DosFiles, AccessCodesLimitWhatAHandleDoes) {
  TestPc t;
  Dos& dos = t.pc.dos;
  WriteHostFile(t.pc.config().drive_c / "F.TXT", "hello");
  const uint16_t ro = H(dos.Open("C:\\F.TXT", 0));
  EXPECT_EQ(WriteText(dos, ro, "x").error, DosError::kAccessDenied);
  EXPECT_EQ(ReadN(dos, ro, 5), "hello");
  const uint16_t wo = H(dos.Open("C:\\F.TXT", 1));
  EXPECT_EQ(ReadN(dos, wo, 5), "<error>");
  // The refused read did not move this handle, so the letter lands on byte 0 and turns "hello"
  // into "Jello", which the next handle sees although this one is still open.
  EXPECT_EQ(WriteText(dos, wo, "J").value, 1u);
  const uint16_t rw = H(dos.Open("C:\\F.TXT", 2));
  EXPECT_EQ(ReadN(dos, rw, 5), "Jello");
  // Reading five bytes left the position at the end, so this write appends the sixth.
  EXPECT_EQ(WriteText(dos, rw, "!").value, 1u);
  EXPECT_EQ(dos.Open("C:\\F.TXT", 3).error, DosError::kInvalidAccessCode);
  // A missing file in a folder that exists and a missing folder on the way to it are different
  // errors.
  EXPECT_EQ(dos.Open("C:\\NONE.TXT", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(dos.Open("C:\\NODIR\\F.TXT", 0).error, DosError::kPathNotFound);
  // A directory cannot be opened or created as a file, be it the root or a folder below it.
  EXPECT_EQ(dos.Open("C:\\", 0).error, DosError::kAccessDenied);
  fs::create_directories(t.pc.config().drive_c / "SUB");
  EXPECT_EQ(dos.Open("C:\\SUB", 0).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Create("C:\\SUB", 0x20).error, DosError::kAccessDenied);
  for (uint16_t h : {ro, wo, rw}) EXPECT_EQ(dos.Close(h), DosError::kNone);
  EXPECT_EQ(ReadHostFile(t.pc.config().drive_c / "F.TXT"), "Jello!");
}

TEST(DosFiles, AtMostTwentyHandlesInAll) {
  TestPc t;
  Dos& dos = t.pc.dos;
  WriteHostFile(t.pc.config().program_file, "x");
  std::vector<uint16_t> handles;
  // Handles 0 to 4 belong to the standard devices, so fifteen opens, 5 to 19, fill the table.
  for (int i = 5; i < Dos::kMaxHandles; ++i) {
    // The name carries no drive, yet it finds the program file on D:, the current drive of a fresh
    // PC. Opening one file many times still takes a new handle for each open.
    const DosResult r = dos.Open("MIRL#CD.EXE", 0);
    ASSERT_TRUE(r.ok()) << i;
    EXPECT_EQ(r.value, static_cast<uint32_t>(i));
    handles.push_back(H(r));
  }
  EXPECT_EQ(dos.Open("MIRL#CD.EXE", 0).error, DosError::kTooManyOpenFiles);
  EXPECT_EQ(dos.Close(9), DosError::kNone);
  // With 9 the single free entry, the open must reuse it rather than count on to 20.
  EXPECT_EQ(dos.Open("MIRL#CD.EXE", 0).value, 9u);  // the freed handle comes back
  EXPECT_EQ(dos.Close(20), DosError::kInvalidHandle);
  EXPECT_EQ(dos.Close(0xFFFF), DosError::kInvalidHandle);
  EXPECT_EQ(ReadN(dos, 25, 1), "<error>");
}

// Drive D: is the program file alone, as MIRL#CD.EXE, whatever the host file is called:
// the rest of its host folder is not on the drive, and nothing on the drive can change.
TEST(DosFiles, DriveDHoldsTheProgramFileAloneReadOnly) {
  TestPc holder;  // its temporary folder holds the program's folder too
  const fs::path folder = holder.pc.config().drive_c.parent_path() / "elsewhere";
  WriteHostFile(folder / "renamed-issue.bin", "program");
  // A decoy: if D: were looked up by name in the host folder, the read further down would return
  // this text instead of "program".
  WriteHostFile(folder / "MIRL#CD.EXE", "a neighbour of the same name");
  WriteHostFile(folder / "NEIGHBOR.TXT", "neighbour");
  fs::create_directories(folder / "DIR");
  platform::PcConfig config;
  // Both paths are given, so the second PC makes no folders of its own and works in those of the
  // holder, which is declared first and therefore outlives it.
  config.drive_c = holder.pc.config().drive_c;
  config.program_file = folder / "renamed-issue.bin";
  TestPc t(config);
  Dos& dos = t.pc.dos;
  EXPECT_EQ(dos.Create("MIRL#CD.EXE", 0x20).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Create("D:\\NEW.TXT", 0x20).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Open("MIRL#CD.EXE", 1).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Open("D:\\MIRL#CD.EXE", 2).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.MakeDirectory("D:\\NEWDIR"), DosError::kAccessDenied);
  EXPECT_EQ(dos.Delete("MIRL#CD.EXE"), DosError::kAccessDenied);
  EXPECT_EQ(dos.Rename("MIRL#CD.EXE", "OTHER.EXE"), DosError::kAccessDenied);
  EXPECT_EQ(dos.Open("D:\\NEIGHBOR.TXT", 0).error, DosError::kFileNotFound);
  // This is the host file's real name cut to eight letters and three; it must not work as a second
  // way to the program file.
  EXPECT_EQ(dos.Open("D:\\RENAMED-.BIN", 0).error, DosError::kFileNotFound);
  // The folder exists on the host, but D: has no folders, so the path fails before the file name
  // counts.
  EXPECT_EQ(dos.Open("D:\\DIR\\X.TXT", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("D:\\DIR"), DosError::kPathNotFound);
  const DosResult r = dos.Open("mirl#cd.exe", 0);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ReadN(dos, H(r), 20), "program");
  EXPECT_EQ(ReadHostFile(folder / "renamed-issue.bin"), "program");
  // A refused call must not leave anything behind on the host either.
  EXPECT_FALSE(fs::exists(folder / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(folder / "NEWDIR"));
  EXPECT_FALSE(fs::exists(folder / "OTHER.EXE"));
}

// A full disk is no error in DOS: the write succeeds with a smaller count, so a caller has to
// compare the count with what it asked for.
TEST(DosFiles, WriteBudgetGivesShortCountsLikeAFullDisk) {
  TestPc t;
  Dos& dos = t.pc.dos;
  const uint16_t h = H(dos.Create("C:\\MIRL#CD.MOD", 0x20));
  dos.SetWriteBudgetForTest(5);
  const DosResult first = WriteText(dos, h, "12345678");
  EXPECT_TRUE(first.ok());
  // Five of the eight bytes fit and use up the budget, so the next write stores 0 and still
  // reports no error of its own.
  EXPECT_EQ(first.value, 5u);
  EXPECT_EQ(WriteText(dos, h, "9").value, 0u);
  EXPECT_EQ(WriteText(dos, 1, "con").value, 3u);  // the console is no disk
  // -1 lifts the limit. The position moved only past the bytes really stored, so the next two
  // follow "12345" directly.
  dos.SetWriteBudgetForTest(-1);
  EXPECT_EQ(WriteText(dos, h, "AB").value, 2u);
  dos.Close(h);
  EXPECT_EQ(ReadHostFile(t.pc.config().drive_c / "MIRL#CD.MOD"), "12345AB");
}

TEST(DosFiles, DeleteRenameAndMakeDirectory) {
  TestPc t;
  Dos& dos = t.pc.dos;
  const fs::path c = t.pc.config().drive_c;
  // The host names are in lower case while the DOS paths below are in upper case: a path has to
  // match whatever case the host uses.
  WriteHostFile(c / "mirl#cd" / "cikk.027", "old");
  WriteHostFile(c / "B.TXT", "b");
  EXPECT_EQ(dos.MakeDirectory("C:\\MIRL#CD"), DosError::kAccessDenied);  // exists
  EXPECT_EQ(dos.MakeDirectory("C:\\NO\\SUB"), DosError::kPathNotFound);
  EXPECT_EQ(dos.Rename("C:\\MIRL#CD\\CIKK.027", "C:\\MIRL#CD\\CIKK.028"), DosError::kNone);
  EXPECT_EQ(ReadHostFile(c / "mirl#cd" / "CIKK.028"), "old");
  // Rename does not overwrite: a target that exists is refused, and both files stay.
  EXPECT_EQ(dos.Rename("C:\\MIRL#CD\\CIKK.028", "C:\\B.TXT"), DosError::kAccessDenied);
  EXPECT_EQ(dos.Rename("C:\\B.TXT", "D:\\B.TXT"), DosError::kNotSameDevice);
  EXPECT_EQ(dos.Rename("C:\\NONE.TXT", "C:\\X.TXT"), DosError::kFileNotFound);
  EXPECT_EQ(dos.Delete("C:\\MIRL#CD"), DosError::kAccessDenied);  // a directory
  EXPECT_EQ(dos.Delete("C:\\MIRL#CD\\CIKK.028"), DosError::kNone);
  // From here on the name is gone for DOS, whether it is deleted, opened or renamed, although the
  // host file is still there.
  EXPECT_EQ(dos.Delete("C:\\MIRL#CD\\CIKK.028"), DosError::kFileNotFound);
  EXPECT_EQ(dos.Open("C:\\MIRL#CD\\CIKK.028", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(dos.Rename("C:\\MIRL#CD\\CIKK.028", "C:\\X.TXT"), DosError::kFileNotFound);
  // On the host the file goes at the exit (or when a rename takes its name).
  EXPECT_TRUE(fs::exists(c / "mirl#cd" / "CIKK.028"));
  // Exit ends the program by throwing, so the call must be wrapped; the pending removal is done by
  // the time the exception arrives.
  EXPECT_ANY_THROW(dos.Exit(0));
  EXPECT_FALSE(fs::exists(c / "mirl#cd" / "CIKK.028"));
  EXPECT_TRUE(fs::exists(c / "B.TXT"));
}

// The delete-then-rename by which the program replaces a file: the old file keeps its
// name on the host until the new one takes it in one step; a file made anew under a
// deleted name (3Ch) starts empty, as on DOS.
TEST(DosFiles, ADeleteThenRenameReplacesTheFileInOneStep) {
  TestPc t;
  Dos& dos = t.pc.dos;
  const fs::path c = t.pc.config().drive_c;
  WriteHostFile(c / "MIRL#CD" / "MIRL#CD.CFG", "old!");
  WriteHostFile(c / "MIRL#CD" / "CIKK.001", "one");
  // The buffer holds the folder with its closing backslash and gets the new file's name added in
  // place, so it needs room beyond the text; afterwards it serves as the full path for Rename.
  char temp[80] = "C:\\MIRL#CD\\";
  const DosResult made = dos.CreateUniqueFile(temp, sizeof temp, 0x20);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(WriteText(dos, H(made), "new!").value, 4u);
  EXPECT_EQ(dos.Close(H(made)), DosError::kNone);
  EXPECT_EQ(dos.Delete("C:\\MIRL#CD\\MIRL#CD.CFG"), DosError::kNone);
  EXPECT_EQ(ReadHostFile(c / "MIRL#CD" / "MIRL#CD.CFG"), "old!") << "still there on the host";
  EXPECT_EQ(dos.Rename(temp, "C:\\MIRL#CD\\MIRL#CD.CFG"), DosError::kNone);
  EXPECT_EQ(ReadHostFile(c / "MIRL#CD" / "MIRL#CD.CFG"), "new!");
  // The rename moved the unique file rather than copying it, so no temporary name remains.
  EXPECT_EQ(test::NamesEndingIn(c / "MIRL#CD", ".$$$"), std::vector<std::string>{});

  EXPECT_EQ(dos.Delete("C:\\MIRL#CD\\CIKK.001"), DosError::kNone);
  // Creating the name again has to cancel the pending removal, or the exit below would take the
  // new file away with the old one.
  const DosResult created = dos.Create("C:\\MIRL#CD\\CIKK.001", 0x20);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(ReadN(dos, H(created), 10), "");
  EXPECT_EQ(dos.Close(H(created)), DosError::kNone);
  EXPECT_ANY_THROW(dos.Exit(0));
  EXPECT_TRUE(fs::exists(c / "MIRL#CD" / "CIKK.001")) << "made anew after the delete";
}

// Files of 5Ah's naming that no running reader holds were left by a stopped one: the next
// start removes them from the program's folder; one that a running reader is writing stays,
// and so does every file elsewhere on the drive, which may be another program's.
TEST(DosFiles, StrayUniqueFilesGoFromTheProgramsFolderAtTheNextStartOthersStay) {
  // This PC plays the reader that is still running: its unique file is left open on purpose, and
  // it lives until the end of the test.
  TestPc first;
  const fs::path c = first.pc.config().drive_c;
  char temp[80] = "C:\\MIRL#CD\\";
  ASSERT_EQ(first.pc.dos.MakeDirectory("C:\\MIRL#CD"), DosError::kNone);
  ASSERT_TRUE(first.pc.dos.CreateUniqueFile(temp, sizeof temp, 0x20).ok());  // held open
  WriteHostFile(c / "MIRL#CD" / "0123ABCD.$$$", "left by a stopped reader");
  const fs::path others[] = {
      c / "MIRL#CD" / "NOTES.$$$",            // not of the naming
      c / "MIRL#CD" / "0123abcd.$$$",         // nor this
      c / "0123ABCE.$$$",                     // the drive's root
      c / "GAMES" / "0001ABCD.$$$",           // another program's folder
      c / "MIRL#CD" / "SUB" / "0001ABCE.$$$"  // a folder inside the program's
  };
  for (const fs::path& other : others) {
    fs::create_directories(other.parent_path());
    WriteHostFile(other, "someone else's");
  }
  platform::PcConfig config;
  config.drive_c = c;
  config.program_file = first.pc.config().program_file;
  // Names the one folder that is swept; folders inside it are left alone.
  config.temporary_folder = "C:\\MIRL#CD";
  TestPc second(config);
  (void)second.pc.dos.Open("C:\\MIRL#CD\\MIRL#CD.CFG", 0);  // its first file call sweeps
  // The buffer holds the whole DOS path, so the bare file name starts after the last backslash.
  const std::string own = std::string(temp).substr(std::string(temp).rfind('\\') + 1);
  // The stray 0123ABCD.$$$ is the name missing from this list. The file still held open is in it,
  // though its name has the same form.
  EXPECT_EQ(test::NamesEndingIn(c / "MIRL#CD", ".$$$"),
            (std::vector<std::string>{"0123abcd.$$$", own, "NOTES.$$$"}));
  for (const fs::path& other : others) EXPECT_TRUE(fs::exists(other)) << other;
}

// The program's folder is found as DOS finds it, in any case; without one named, nothing is
// swept at all.
TEST(DosFiles, TheSweptFolderIsTheProgramsInAnyCaseAndNoneWithoutOne) {
  for (const bool named : {true, false}) {
    // Each round needs a fresh drive, as the first one removes its stray file.
    TestPc t;
    const fs::path c = t.pc.config().drive_c;
    fs::create_directories(c / "mirl#cd");
    WriteHostFile(c / "mirl#cd" / "0123ABCD.$$$", "stray");
    platform::PcConfig config;
    config.drive_c = c;
    config.program_file = t.pc.config().program_file;
    if (named) config.temporary_folder = "C:\\MIRL#CD";
    TestPc second(config);
    (void)second.pc.dos.Open("C:\\MIRL#CD\\MIRL#CD.CFG", 0);
    // The stray survives exactly when no folder was named.
    EXPECT_EQ(fs::exists(c / "mirl#cd" / "0123ABCD.$$$"), !named);
  }
}

// GoogleTest builds a new fixture object for each test, so console text never carries over from
// one to the next.
class DosConsole : public testing::Test {
 protected:
  TestPc t;
};

TEST_F(DosConsole, PrintStringMirrorsCodePage852AsUtf8UpToTheDollar) {
  // In code page 852 the byte A2 is ó and A0 is á. The literal is split after A0 because b and a
  // are hex digits too and would be read as part of the escape.
  const uint8_t text[] =
      "Nincs XMS Driver a mem\xA2ri\xA0"
      "ban!\r\n$not this";
  t.pc.dos.PrintString(text);
  EXPECT_EQ(t.host.console, "Nincs XMS Driver a memóriában!\r\n");
}

TEST_F(DosConsole, CharactersAndStandardHandles) {
  t.pc.dos.PutChar('.');
  t.pc.dos.PutChar(0x8B);  // ő
  WriteText(t.pc.dos, 1, "out ");
  WriteText(t.pc.dos, 2, "err ");
  EXPECT_EQ(WriteText(t.pc.dos, 4, "printer").value, 7u);  // PRN takes it quietly
  // A text that starts with the dollar prints nothing.
  const uint8_t empty[] = "$";
  t.pc.dos.PrintString(empty);
  EXPECT_EQ(t.host.console,
            ".ő"
            "out err ");
}

// A key without a character takes two calls, first 0 and then the scan code, so three keys here
// need five reads.
TEST(DosKeys, ExtendedKeyGivesZeroThenItsScanCode) {
  TestPc t;
  t.pc.keyboard.Push({scan::kUp, 0});
  t.pc.keyboard.Push(KeyStrokeForCharacter('a'));
  t.pc.keyboard.Push({scan::kF1, 0});
  Dos& dos = t.pc.dos;
  EXPECT_EQ(dos.ReadKeyNoEcho(), 0);
  EXPECT_EQ(dos.ReadKeyNoEcho(), scan::kUp);
  EXPECT_EQ(dos.ReadKeyNoEcho(), 'a');
  EXPECT_EQ(dos.ReadKeyNoEcho(), 0);
  EXPECT_EQ(dos.ReadKeyNoEcho(), scan::kF1);
  EXPECT_TRUE(t.host.console.empty());  // no echo
}

TEST(DosKeys, ReadWaitsForTypedKeys) {
  TestPc t;
  // These keys are not in the buffer yet: the fake host pushes one at each wait, so the first read
  // finds nothing and has to wait.
  t.host.typed = {KeyStrokeForCharacter(0x0D), {scan::kLeft, 0}};
  EXPECT_EQ(t.pc.dos.ReadKeyNoEcho(), 0x0D);
  EXPECT_EQ(t.pc.dos.ReadKeyNoEcho(), 0);
  EXPECT_EQ(t.pc.dos.ReadKeyNoEcho(), scan::kLeft);
  EXPECT_GT(t.host.now_us, 0u);
}

TEST(DosKeys, FlushDiscardsTheTypeAheadAndAHalfReadExtendedKey) {
  TestPc t;
  Dos& dos = t.pc.dos;
  t.pc.keyboard.Push({scan::kDown, 0});
  t.pc.keyboard.Push(KeyStrokeForCharacter('x'));
  t.pc.keyboard.Push(KeyStrokeForCharacter('y'));
  // This takes only the 0 of the Down key and leaves its scan code owed to the next read. If the
  // flush cleared just the keyboard buffer, the last read would return that code instead of 'n'.
  EXPECT_EQ(dos.ReadKeyNoEcho(), 0);
  dos.FlushTypeAhead();
  EXPECT_TRUE(t.pc.keyboard.empty());
  t.pc.keyboard.Push(KeyStrokeForCharacter('n'));
  EXPECT_EQ(dos.ReadKeyNoEcho(), 'n');
}

TEST(DosClock, TimeOfDayIsTheStartPlusElapsedMachineTime) {
  struct Case {
    // Hundredths of a second since midnight: 360000 to the hour and 6000 to the minute.
    uint32_t start_hundredths;
    uint64_t elapsed_us;
    DosTime want;
  };
  // The last row starts at 23:59:59.99; 20000 microseconds are two hundredths, so the clock passes
  // midnight and shows 0:00:00.01.
  const Case cases[] = {
      {12u * 360000u, 0, {12, 0, 0, 0}},
      {12u * 360000u, 3723450000ull, {13, 2, 3, 45}},              // 1 h 2 min 3.45 s
      {12u * 360000u, 9999, {12, 0, 0, 0}},                        // under a hundredth
      {23u * 360000u + 59u * 6000u + 5999u, 20000, {0, 0, 0, 1}},  // past midnight
  };
  for (const Case& c : cases) {
    PcConfig config;
    config.clock_start_hundredths = c.start_hundredths;
    TestPc t(config);
    // The PC was built with the fake clock at 0, so this is the whole time elapsed.
    t.host.now_us = c.elapsed_us;
    const DosTime got = t.pc.dos.GetTime();
    EXPECT_EQ(got.hour, c.want.hour) << c.elapsed_us;
    EXPECT_EQ(got.minute, c.want.minute) << c.elapsed_us;
    EXPECT_EQ(got.second, c.want.second) << c.elapsed_us;
    EXPECT_EQ(got.hundredths, c.want.hundredths) << c.elapsed_us;
  }
}

TEST(DosClock, PollingTheClockLetsTimeRun) {
  TestPc t;
  const DosTime first = t.pc.dos.GetTime();
  DosTime last = first;
  // The fake clock moves only when the PC waits, so a program that spins on the time would hang
  // unless polling itself led to a wait.
  for (int i = 0; i < 100; ++i) last = t.pc.dos.GetTime();
  EXPECT_TRUE(last.hundredths != first.hundredths || last.second != first.second);
}

TEST(DosMemory, TheProgramBlockShrinksAndGrowsWithinTheMemory) {
  PcConfig config;
  config.conventional_free_paragraphs = 0x9000;
  TestPc t(config);
  Dos& dos = t.pc.dos;
  const auto& psp = dos.psp();
  // Bytes 2 and 3 of the PSP hold, low byte first, the segment just past the program's memory.
  const uint16_t top = static_cast<uint16_t>(psp[2] | psp[3] << 8);
  const uint16_t size = static_cast<uint16_t>(top - dos.GetPspSegment());
  // Sizes count paragraphs of 16 bytes: 0xA000 of them are 640 KB.
  EXPECT_EQ(size, 0x1000 + 0x9000);
  uint16_t max = 0;
  // The music start: the size recorded in the PSP less the player's reserve.
  EXPECT_EQ(dos.ResizeMemoryBlock(dos.GetPspSegment(), size - 0x526C, max), DosError::kNone);
  // Shrinking gives memory back and the next call takes it again, up to the full size but not one
  // paragraph more; the refusal reports the largest size possible.
  EXPECT_EQ(dos.ResizeMemoryBlock(dos.GetPspSegment(), 0x100, max), DosError::kNone);
  EXPECT_EQ(dos.ResizeMemoryBlock(dos.GetPspSegment(), size, max), DosError::kNone);
  EXPECT_EQ(dos.ResizeMemoryBlock(dos.GetPspSegment(), size + 1, max),
            DosError::kInsufficientMemory);
  EXPECT_EQ(max, size);
  EXPECT_EQ(dos.ResizeMemoryBlock(0x1234, 0x10, max), DosError::kInvalidMemoryBlock);
}

TEST(DosPsp, CommandTailLengthAndBytes) {
  struct Case {
    std::string tail;
    size_t want_length;
  };
  // A tail of 200 characters is cut to 126, which puts the closing carriage return at 0x81 + 126 =
  // 0xFF, the last byte of the 256-byte PSP.
  const Case cases[] = {{" M", 2}, {"", 0}, {" m", 2}, {" MM", 3}, {std::string(200, 'x'), 126}};
  for (const Case& c : cases) {
    PcConfig config;
    config.command_tail = c.tail;
    TestPc t(config);
    const auto& psp = t.pc.dos.psp();
    // The length byte leaves out the carriage return.
    EXPECT_EQ(psp[0x80], c.want_length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&psp[0x81]), c.want_length),
              c.tail.substr(0, c.want_length));
    EXPECT_EQ(psp[0x81 + c.want_length], 0x0D);
    // CD 20 is the instruction INT 20h, which ends a program that jumps to the start of its PSP.
    EXPECT_EQ(psp[0], 0xCD);
    EXPECT_EQ(psp[1], 0x20);
  }
  PcConfig config;
  config.command_tail = " M";
  TestPc t(config);
  const auto& psp = t.pc.dos.psp();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&psp[0x80]), 4), "\x02 M\r");
  EXPECT_EQ(t.pc.dos.GetPspSegment(), Dos::kPspSegment);
}

TEST(DosExit, ExitThrowsWithTheCode) {
  for (uint8_t code : {0, 3, 8, 255}) {
    TestPc t;
    try {
      t.pc.dos.Exit(code);
      // Without this, an Exit that came back would let the test pass unnoticed.
      ADD_FAILURE() << "Exit returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, code);
    }
  }
}

}  // namespace
}  // namespace mirl::platform
