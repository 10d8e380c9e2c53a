// mirlpack on program files that were cut, lengthened, bit-rotted or crafted: one clear
// line for a file of the wrong length, damaged streams named by their items, and work and
// memory bounded by the input whatever its tables say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dcl/implode.h"
#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;

using testing::TestProgram;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A built program file cut short (inside the archive, into the image so that its section
// headers went too) or with bytes added: list, verify and extract each say so in one line,
// with the number of bytes, and extract writes nothing.
TEST(ProgramFileLength, ACutOrLengthenedFileIsOneLineSayingByHowMuch) {
  ASSERT_TRUE(fs::exists(TestProgram())) << TestProgram() << " is missing (built with the tests)";
  const Bytes whole = testing::ReadBytes(TestProgram());
  const ProgramFile program = LoadProgram(TestProgram());
  const size_t archive = whole.size() - program.archive_offset;
  // Where the build puts the tables decides whether a cut into the image leaves room behind
  // them for the archive; the message is the same either way.
  const size_t behind_tables = program.record_offset + sizeof(data::IssueTables) + 100;
  struct Case {
    const char* name;
    long change;  // bytes added (negative: cut)
    const char* expected;
  };
  const Case cases[] = {
      {"cut by 10", -10, "the file is 10 bytes shorter than its tables describe"},
      {"cut into the image", -static_cast<long>(archive + 10000),
       "bytes shorter than its tables describe"},
      {"cut just behind the tables", -static_cast<long>(whole.size() - behind_tables),
       "bytes shorter than its tables describe"},
      {"3 bytes added", 3, "the file is 3 bytes longer than its tables describe"},
  };
  testing::TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = whole;
    if (c.change < 0) bytes.resize(bytes.size() - static_cast<size_t>(-c.change));
    if (c.change > 0) bytes.insert(bytes.end(), static_cast<size_t>(c.change), 0x1A);
    const fs::path path = temp.path() / "CHANGED.EXE";
    testing::WriteBytes(path, bytes);
    for (const char* command : {"list", "verify", "extract"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> arguments = {command, path.string()};
      if (std::string(command) == "extract") arguments.push_back((temp.path() / "out").string());
      const auto run = testing::RunMirlpack(arguments);
      EXPECT_EQ(run.status, 1);
      const auto lines = Lines(run.out + run.err);
      ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
      EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
    }
    EXPECT_FALSE(fs::exists(temp.path() / "out"));
  }
}

// extract --source makes its folder beside the one named and puts it in its place: also
// when the name ends in a slash, and with nothing left beside it.
TEST(ProgramFileLength, ExtractSourceTakesTheNamedFolderWithOrWithoutASlash) {
  ASSERT_TRUE(fs::exists(TestProgram())) << TestProgram() << " is missing (built with the tests)";
  testing::TempDir temp;
  for (const std::string name : {"plain", "slashed/"}) {
    SCOPED_TRACE(name);
    const auto run = testing::RunMirlpack(
        {"extract", TestProgram().string(), (temp.path() / name).string(), "--source"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(temp.path() / name / "issue.txt"));
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "slashed"}));
}

// One small issue for the crafted files below.
class CraftedProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    testing::WriteIssue(dir_->path() / "issue", testing::SmallIssue());
    BuiltIssue issue = BuildIssue(dir_->path() / "issue");
    archive_ = issue.archive;
    tables_ = issue.tables.release();
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete tables_;
  }
  static fs::path Write(const data::IssueTables& tables, const Bytes& archive,
                        const std::string& name) {
    const fs::path path = dir_->path() / name;
    testing::WriteBytes(path, testing::SyntheticProgram(TablesBytes(tables), archive));
    return path;
  }
  // The small issue with `stream` appended to its archive (behind `filler` bytes that no
  // item points at) and all 800 slots of kind `kind` pointing at it.
  static fs::path Crafted(const Bytes& stream, uint8_t kind, size_t filler,
                          const std::string& name) {
    Bytes archive = archive_;
    for (size_t i = 0; i < filler; ++i)
      archive.push_back(static_cast<uint8_t>(i * 2654435761u >> 13));
    const auto at = static_cast<uint32_t>(archive.size());
    const Bytes packed = dcl::Implode(stream);
    archive.insert(archive.end(), packed.begin(), packed.end());
    auto tables = std::make_unique<data::IssueTables>(*tables_);
    tables->archive_index.negatedSize = -static_cast<int32_t>(archive.size());
    tables->toc_lines = data::kMaxTocLines;
    tables->toc_text_bytes = data::kMaxTocTextBytes;
    for (size_t line = 0; line < data::kMaxTocLines; ++line) {
      uint8_t* text = tables->toc_text + line * data::kTocLineBytes;
      std::fill(text, text + data::kTocLineGlyphs, ' ');
      text[data::kTocLineGlyphs] = 0x0D;
      text[data::kTocLineGlyphs + 1] = 0x0A;
    }
    tables->toc_text[data::kMaxTocTextBytes - 1] = 0;
    for (size_t slot = 0; slot < data::kMaxTocLines; ++slot) {
      tables->toc_slot_kinds[slot] = kind;
      tables->toc_slot_offsets[slot] = at;
    }
    return Write(*tables, archive, name);
  }
  static inline testing::TempDir* dir_ = nullptr;
  static inline Bytes archive_;
  static inline data::IssueTables* tables_ = nullptr;
};

// A stream whose header is damaged is named by its item in verify and in list; list still
// lists the items that unpack.
TEST_F(CraftedProgram, DamagedStreamsAreNamedByTheirItems) {
  Bytes archive = archive_;
  const uint32_t start = tables_->toc_slot_offsets[25];
  archive[start + 1] = 0x09;  // no dictionary size of the format
  const fs::path path = Write(*tables_, archive, "ROTTEN.EXE");
  const std::string expected =
      "CIKK.025 at archive offset " + std::to_string(start) + ": stream does not unpack";
  const auto verify = testing::RunMirlpack({"verify", path.string()});
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.out.find(expected), std::string::npos) << verify.out;
  const auto list = testing::RunMirlpack({"list", path.string()});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find(expected), std::string::npos) << list.err;
  EXPECT_NE(list.out.find("CIKK.005"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("MIRL#CD.MOD"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("CIKK.025"), std::string::npos) << list.out;
}

// Tables whose 800 slots all point at one stream appended to the archive: a stream of 8 MB
// of text, or a PCX picture whose window claims 65,535 x 65,535 pixels. list, verify and
// extract stay within 256 MB of memory (where the build has no address sanitizer, which
// sets aside more than that for itself), each stream is unpacked once, and extract refuses
// to write 800 copies: nothing is written (nor by extract --source).
TEST_F(CraftedProgram, TablesPointingManyTimesAtOneStreamCostNoMoreThanTheStream) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limits;
#else
  const std::string limits = "ulimit -v 262144";
#endif
  Bytes big_text(size_t{8} << 20, 'a');
  Bytes huge_pcx(128 + 769 + 64, 0);
  huge_pcx[0] = 0x0A;
  huge_pcx[2] = 1;
  huge_pcx[3] = 8;
  for (size_t at : {8, 9, 10, 11, 66, 67})
    huge_pcx[at] = 0xFF;  // window and line bytes near 65,535
  huge_pcx[8] = huge_pcx[10] = 0xFE;
  huge_pcx[65] = 1;
  huge_pcx[128 + 64] = 0x0C;
  struct Case {
    const char* name;
    uint8_t kind;
    const Bytes* stream;
    const char* verify_says;
  };
  const Case cases[] = {
      {"text", data::kArticleEntry, &big_text,
       "CIKK.000, CIKK.001, CIKK.002 and 797 more at archive offset"},
      {"picture", data::kPictureEntry, &huge_pcx,
       "PCX run-length data ends before the picture is complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Crafted(*c.stream, c.kind, 0, std::string("CRAFTED-") + c.name);

    const auto verify = testing::RunMirlpack({"verify", path.string()}, limits);
    EXPECT_EQ(verify.status, 1) << verify.err;
    EXPECT_NE(verify.out.find(c.verify_says), std::string::npos)
        << verify.out.substr(0, 2000) << verify.err;
    EXPECT_LT(Lines(verify.out).size(), 20u) << "one problem for the stream, not one per slot";

    const auto list = testing::RunMirlpack({"list", path.string()}, limits);
    EXPECT_EQ(list.status, 0) << list.err;
    // The identity line, then one line per item: the 800 slots and the five others.
    EXPECT_EQ(Lines(list.out).size(), 1 + data::kMaxTocLines + 5) << list.err;

    const fs::path out = dir_->path() / (std::string("out-") + c.name);
    const auto extract =
        testing::RunMirlpack({"extract", path.string(), out.string(), "--png"}, limits);
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(
        extract.err.find(c.kind == data::kArticleEntry ? "times the archive's" : "PCX run-length"),
        std::string::npos)
        << extract.err;
    EXPECT_FALSE(fs::exists(out));

    // extract --source holds the items it writes: within the same allowance.
    const fs::path source = dir_->path() / (std::string("source-") + c.name);
    const auto from =
        testing::RunMirlpack({"extract", path.string(), source.string(), "--source"}, limits);
    EXPECT_EQ(from.status, 1);
    EXPECT_NE(from.err.find(c.kind == data::kArticleEntry ? "would unpack to more than"
                                                          : "PCX run-length"),
              std::string::npos)
        << from.err;
    EXPECT_FALSE(fs::exists(source));
  }
}

// extract --source with an archive of 4 MB (an allowance of 64 x 4 MB) and 800 articles of
// 8 MB each: refused by the allowance before anything is written, within 256 MB of memory
// (it holds one item at a time), and its staging folder beside OUT_DIR is gone.
TEST_F(CraftedProgram, ExtractSourceStaysWithinTheAllowanceAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limits;
#else
  const std::string limits = "ulimit -v 262144";
#endif
  const fs::path path =
      Crafted(Bytes(size_t{8} << 20, 'a'), data::kArticleEntry, size_t{4} << 20, "CRAFTED-BIG");
  const fs::path parent = dir_->path() / "source-parent";
  const fs::path out = parent / "issue";
  const auto run =
      testing::RunMirlpack({"extract", path.string(), out.string(), "--source"}, limits);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bytes together, too much for an archive of"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(out));
  if (fs::exists(parent)) {
    EXPECT_TRUE(fs::is_empty(parent)) << "no staging folder left";
  }
}

// Tables that describe more items than the archive's bytes could hold streams for (each
// stream takes at least 4 bytes) are refused before anything is unpacked.
TEST_F(CraftedProgram, TablesWithMoreItemsThanTheArchiveHoldsAreRefused) {
  Bytes archive(100, 0);
  archive[0] = 'T';
  archive[1] = 'N';
  auto tables = std::make_unique<data::IssueTables>(*tables_);
  tables->archive_index = {-100, 2, 2, 2, 2};
  tables->picture_count = 0;
  for (size_t slot = 0; slot < tables->toc_lines; ++slot) {
    tables->toc_slot_kinds[slot] = data::kArticleEntry;
    tables->toc_slot_offsets[slot] = 2;
  }
  const fs::path path = Write(*tables, archive, "CROWDED.EXE");
  const std::string expected = "the tables describe " + std::to_string(tables->toc_lines + 3) +
                               " items, more than an archive of 100 bytes can hold";
  for (const char* command : {"list", "verify"}) {
    const auto run = testing::RunMirlpack({command, path.string()});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find(expected), std::string::npos) << command << ": " << run.err;
  }
}

// A picture entry whose stream is no picture is found only when its file is made, after
// other files of the folder were written: the folder never appears, and nothing is left.
TEST_F(CraftedProgram, ExtractSourceThatFailsLateLeavesNothing) {
  auto tables = std::make_unique<data::IssueTables>(*tables_);
  tables->toc_slot_kinds[25] = data::kPictureEntry;
  const fs::path path = Write(*tables, archive_, "LATE.EXE");
  const fs::path parent = dir_->path() / "late-parent";
  fs::create_directories(parent / "issue");  // an empty folder may be given
  const auto run =
      testing::RunMirlpack({"extract", path.string(), (parent / "issue").string(), "--source"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("MIRL0025.PCX: too short for a PCX picture"), std::string::npos)
      << run.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(parent))
    left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{(parent / "issue").string()})
      << "only the empty folder given";
}

}  // namespace
}  // namespace mirl::pack
