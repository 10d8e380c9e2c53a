// The reader's own tables record, damaged in a copy of the program file: the host checks it
// once before the reader starts and refuses one that would lead the reader past its
// arrays or its archive; items of the archive that cannot be unpacked are named on
// standard error while the reader runs as the DOS program did.

#include <algorithm>
#include <cstring>
#include <functional>

#include "data/issue_tables.h"
#include "hostile_support.h"

namespace mirl::hostile {
namespace {

std::string Bytes(const fs::path& path) { return test::ReadHostFile(path); }

size_t RecordOffset(const std::string& program) {
  const size_t at =
      program.find(std::string(data::kIssueTablesSignature, sizeof data::kIssueTablesSignature));
  EXPECT_NE(at, std::string::npos);
  return at;
}

void Put32(std::string& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

// A copy of the sample program changed by `change` (the bytes and the record's offset),
// run headless with an empty script.
test::RunResult RunChanged(const fs::path& dir,
                           const std::function<void(std::string&, size_t)>& change) {
  std::string program = Bytes(Reader());
  change(program, RecordOffset(program));
  const fs::path copy = dir / "CHANGED.EXE";
  test::WriteHostFile(copy, program);
  fs::permissions(copy, fs::perms::owner_all);
  fs::create_directories(dir / "c");
  test::WriteHostFile(dir / "s.txt", "frames 2\n");
  return test::RunProgram(
      copy, {"--headless", "--drive-c", (dir / "c").string(), "--script", "s.txt"}, dir);
}

TEST(TablesRecord, ARecordBeyondItsLayoutOrItsFileStopsTheHostBeforeTheReaderStarts) {
  using data::layout::kArchiveIndex;
  using data::layout::kTocSlotOffsets;
  struct Case {
    const char* name;
    std::function<void(std::string&, size_t)> change;
    const char* message;
  };
  const Case cases[] = {
      {"picture count", [](std::string& b, size_t r) { Put32(b, r + 24, 300); },
       "picture count 300 out of range (0 to 256)"},
      {"line count", [](std::string& b, size_t r) { Put32(b, r + 20, 801); },
       "table of contents line count 801 out of range"},
      {"text length", [](std::string& b, size_t r) { Put32(b, r + 28, Get32(b, r + 28) + 33); },
       "table of contents text length"},
      {"archive larger than the file",
       [](std::string& b, size_t r) {
         Put32(b, r + kArchiveIndex, static_cast<uint32_t>(-static_cast<int32_t>(b.size())));
       },
       "does not fit the"},
      {"slot outside the archive",
       [](std::string& b, size_t r) { Put32(b, r + kTocSlotOffsets + 27 * 4, 0x7FFFFFF0); },
       "slot 27 points at archive offset 2147483632"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test::FreshFolder("hostile-tables");
    const auto r = RunChanged(dir, c.change);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.output, "") << "the reader never started";
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_NE(r.errors.find("the issue tables are damaged: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

// One damaged stream: the host names its item once; the reader runs and exits as usual.
TEST(TablesRecord, AnItemThatCannotBeUnpackedIsNamedOnStandardError) {
  const fs::path dir = test::FreshFolder("hostile-item");
  uint32_t offset = 0;
  const auto r = RunChanged(dir, [&](std::string& b, size_t record) {
    const auto archive = static_cast<uint32_t>(
        -static_cast<int32_t>(Get32(b, record + data::layout::kArchiveIndex)));
    offset = Get32(b, record + data::layout::kTocSlotOffsets + 30 * 4);
    b[b.size() - archive + offset + 1] = 0x09;  // no dictionary size of the format
  });
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.errors, "MIRL#CD.EXE: CIKK.030 at archive offset " + std::to_string(offset) +
                          ": cannot be unpacked: bad header (literal mode or dictionary size)\n");
}

// A picture whose name carries a terminal escape and whose stream is damaged: the line that
// names it shows the escape's bytes escaped.
TEST(TablesRecord, ANameWithControlBytesIsShownEscaped) {
  const fs::path dir = test::FreshFolder("hostile-escape");
  const auto r = RunChanged(dir, [&](std::string& b, size_t record) {
    const auto archive = static_cast<uint32_t>(
        -static_cast<int32_t>(Get32(b, record + data::layout::kArchiveIndex)));
    const uint32_t section = Get32(b, record + data::layout::kArchiveIndex + 8);
    const size_t entry = record + data::layout::kPictureDirectory;
    b.replace(entry, 8, std::string("M\x1B[8m\0RL", 8));
    const uint32_t offset = section + Get32(b, entry + 12);
    b[b.size() - archive + offset + 1] = 0x09;  // no dictionary size of the format
  });
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.errors.find("MIRL#CD.EXE: M\\x1B[8m\\x00RL.CEL at archive offset "),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.errors.find('\x1B'), std::string::npos);
}

// Names the reader's own messages carry from its command line (a program file or a script
// that is not there) hand the terminal no escape, no carriage return.
TEST(TablesRecord, AFileNameWithControlBytesIsShownEscapedInTheReadersMessages) {
  const fs::path dir = test::FreshFolder("hostile-escape-name");
  fs::create_directories(dir / "c");
  const std::string evil = "no\x1B]0;T\x07\x1B[2J\rFAKE";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--issue", evil, "--headless"},
        std::vector<std::string>{"--headless", "--drive-c", (dir / "c").string(), "--script",
                                 evil}}) {
    const auto r = test::RunProgram(Reader(), args, dir);
    EXPECT_NE(r.exit_code, 0) << r.errors;
    EXPECT_NE(r.errors.find("no\\x1B]0;T\\x07\\x1B[2J\\x0DFAKE"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\x1B'), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\r'), std::string::npos) << r.errors;
  }
}

}  // namespace
}  // namespace mirl::hostile
