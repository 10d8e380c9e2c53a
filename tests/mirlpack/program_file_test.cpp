// mirlpack list, verify and extract on program files: a sound one, and damaged or foreign
// ones, which must end with status 1 and a message saying what is wrong and where.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;

// One built program file for the whole suite (building it takes a moment).
class ProgramFileTest : public ::testing::Test {
 protected:
  // DamagedProgram inherits this pair of functions, so googletest runs them again for that suite:
  // the issue is built once more and the statics are assigned anew. Tests within a suite share
  // them and must copy before changing anything.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    testing::WriteIssue(dir_->path() / "issue", testing::SmallIssue());
    BuiltIssue issue = BuildIssue(dir_->path() / "issue");
    // Must come before the release below, which leaves issue.tables null.
    record_ = TablesBytes(*issue.tables);
    archive_ = issue.archive;
    // Ownership passes from the unique_ptr to the raw static, which TearDownTestSuite deletes.
    tables_ = issue.tables.release();
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete tables_;
  }

  // Returns fresh bytes at each call, so a test can damage its copy without touching the others.
  static Bytes Program() { return testing::SyntheticProgram(record_, archive_); }
  // The archive is the tail of the program, so its start is the total size less the archive's
  // size. Offsets stored in the tables count from here, not from the start of the file.
  static size_t ArchiveStart() { return Program().size() - archive_.size(); }
  // Calls without a name write to the same path in the suite's folder; a test that needs two files
  // at once has to name them.
  fs::path Write(const Bytes& bytes, const std::string& name = "MIRL#CD.EXE") {
    const fs::path path = dir_->path() / name;
    testing::WriteBytes(path, bytes);
    return path;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline Bytes record_;
  static inline Bytes archive_;
  static inline data::IssueTables* tables_ = nullptr;
};

TEST_F(ProgramFileTest, ListShowsEveryItemInArchiveOrder) {
  const auto run = testing::RunMirlpack({"list", Write(Program()).string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline gives an empty string between two adjacent tabs but nothing after a final tab. Empty
    // inner columns, as in the identity line, are therefore counted, while an empty last column
    // would leave four fields and fail here.
    ASSERT_EQ(fields.size(), 5u) << line;
    rows.push_back(fields);
  }
  // First the issue's identity (none here: empty fields and the fallback key).
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"issue", "", "", "", data::IssueKey(*tables_)}));
  // With the identity row gone, rows[i], expected[i] and offsets[i] speak of the same item.
  rows.erase(rows.begin());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"article", "CIKK.005"}, {"article", "CIKK.025"}, {"pcx", "MENU.PCX"},   {"cel", "MIRL.CEL"},
      {"cel", "SVGA1.CEL"},    {"pcx", "TITLE.PCX"},    {"mod", "MIRL#CD.MOD"}};
  ASSERT_EQ(rows.size(), expected.size()) << run.out;
  const auto& t = *tables_;
  // Listed in archive order, because the packed size of an item is worked out from its successor's
  // offset. Directory entries count from the start of the picture section, so that section's
  // offset is added to them; the other values count from the archive's start.
  const uint32_t offsets[] = {t.toc_slot_offsets[5],
                              t.toc_slot_offsets[25],
                              t.archive_index.menuPictureOffset,
                              t.archive_index.pictureSectionOffset + t.picture_directory[0].offset,
                              t.archive_index.pictureSectionOffset + t.picture_directory[1].offset,
                              t.archive_index.titlePictureOffset,
                              t.archive_index.moduleOffset};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], expected[i].first);
    EXPECT_EQ(rows[i][1], expected[i].second);
    EXPECT_EQ(rows[i][2], std::to_string(offsets[i]));
    // Packed: up to the next item, the menu picture up to the picture section's "TN".
    const uint32_t next = i + 1 < rows.size()
                              ? (i == 2 ? t.archive_index.pictureSectionOffset : offsets[i + 1])
                              : static_cast<uint32_t>(archive_.size());
    // The subtraction is unsigned: offsets out of order would wrap to a huge number and fail the
    // comparison.
    EXPECT_EQ(rows[i][3], std::to_string(next - offsets[i])) << rows[i][1];
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // The stream gets the whole rest of the archive, not its packed length, so unpacking has to
    // find the end by itself.
    const UnpackedStream stream =
        UnpackStream(archive_.data() + offsets[i], archive_.size() - offsets[i]);
    ASSERT_TRUE(stream.ok);
    EXPECT_EQ(rows[i][4], std::to_string(stream.data.size())) << rows[i][1];
  }
  // Fixed sizes for the two CEL rows, 800 + 1280 = 2080 and 800 + 480 = 1280 bytes, and the
  // module's source size after them. They do not depend on UnpackStream, so a mistake that list
  // and the loop above have in common still shows.
  EXPECT_EQ(rows[3][4], std::to_string(800 + 40 * 32));
  EXPECT_EQ(rows[4][4], std::to_string(800 + 16 * 30));
  EXPECT_EQ(rows[6][4], std::to_string(testing::SmallIssue().at("music/test.mod").size()));
}

TEST_F(ProgramFileTest, VerifySaysOkForASoundFile) {
  const auto run = testing::RunMirlpack({"verify", Write(Program()).string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(run.out.rfind("OK", 0), 0u) << run.out;
}

struct Damage {
  // Serves as the test's name suffix and as part of the file names, so it must be unique and hold
  // only letters, digits or underscores.
  const char* name;
  // Changes the program in place; the two numbers are file offsets taken from the undamaged
  // program.
  std::function<void(Bytes&, size_t archive_start, size_t record_start)> change;
  const char* message;
};

// WrongRecordSize flips a bit just behind the 16 signature bytes, so the record is still found and
// its size is what fails. In ArchiveLargerThanFile, 0x80 in byte 2 of a little-endian number
// weighs 0x800000 = 8388608. BadStreamHeader hits the second byte of the first stream, since slot
// 5 starts at archive offset 2.
const Damage kDamages[] = {
    {"Truncated", [](Bytes& b, size_t, size_t) { b.resize(b.size() - 10); }, "offset "},
    {"ForeignFile", [](Bytes& b, size_t, size_t) { b.assign(5000, 'Z'); }, "no issue tables found"},
    {"Empty", [](Bytes& b, size_t, size_t) { b.clear(); }, "no issue tables found"},
    {"CutInsideTables", [](Bytes& b, size_t, size_t record) { b.resize(record + 100); },
     "tables record cut off"},
    {"WrongRecordSize", [](Bytes& b, size_t, size_t record) { b[record + 16] ^= 0x40; },
     "offset 1000: tables record says"},
    {"ArchiveLargerThanFile",
     [](Bytes& b, size_t, size_t record) { b[record + data::layout::kArchiveIndex + 2] ^= 0x80; },
     "offset 1000: archive size"},
    {"SlotOutsideArchive",
     [](Bytes& b, size_t, size_t record) {
       // Slot 5 has the four bytes from 5 * 4 = 20 on; byte 23 is the highest in little-endian
       // order. Setting it to 0x70 gives an offset of at least 0x70000000, far past the end of
       // this small archive.
       b[record + data::layout::kTocSlotOffsets + 5 * 4 + 3] = 0x70;
     },
     "slot 5 points at archive offset"},
    {"BadStreamHeader", [](Bytes& b, size_t archive, size_t) { b[archive + 3] = 0x09; },
     "does not unpack"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Damage;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedProgram : public ProgramFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedProgram, ListVerifyAndExtractFailWithAMessage) {
  const Damage& damage = GetParam();
  Bytes bytes = Program();
  const size_t record = 1000;  // where SyntheticProgram puts the tables
  // Guards the constant above: if the record moved, the changes would hit other bytes and the
  // cases would test something else.
  ASSERT_EQ(0, std::memcmp(bytes.data() + record, data::kIssueTablesSignature, 16));
  damage.change(bytes, ArchiveStart(), record);
  const fs::path path = Write(bytes, std::string("damaged-") + damage.name);
  const fs::path out = dir_->path() / (std::string("out-") + damage.name);
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"list", path.string()},
                                             {"verify", path.string()},
                                             {"extract", path.string(), out.string()}}) {
    const auto run = testing::RunMirlpack(arguments);
    EXPECT_EQ(run.status, 1) << arguments[0] << ": " << run.out << run.err;
    // The message may come on either stream, as the commands differ in where they report.
    EXPECT_NE((run.out + run.err).find(damage.message), std::string::npos)
        << arguments[0] << ": " << run.out << run.err;
  }
  // The extract run must fail before it creates its output folder.
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedProgram, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param_info) {
                           return param_info.param.name;
                         });

// A flipped last byte of a stream, where its end code lies: the stream no longer ends
// where the next item starts (or does not unpack at all); verify names its offset. (A
// flip inside a literal only changes the unpacked bytes, which no checksum guards.)
TEST_F(ProgramFileTest, VerifyFindsADamagedEndCode) {
  const auto& t = *tables_;
  // The third offset is there only as the end of the second stream; the loop damages the first
  // two.
  const uint32_t starts[] = {t.toc_slot_offsets[5], t.toc_slot_offsets[25],
                             t.archive_index.menuPictureOffset};
  for (size_t i = 0; i < 2; ++i) {
    Bytes bytes = Program();
    // The byte before the next item's start is the last of stream i, and the XOR with 0xFF is sure
    // to change it. The report names the stream's start, not this byte.
    bytes[ArchiveStart() + starts[i + 1] - 1] ^= 0xFF;
    const auto run = testing::RunMirlpack({"verify", Write(bytes, "flipped").string()});
    EXPECT_EQ(run.status, 1) << i << ": " << run.out;
    EXPECT_NE(run.out.find("archive offset " + std::to_string(starts[i]) + ": stream"),
              std::string::npos)
        << i << ": " << run.out;
  }
}

// Damage that list and extract cannot see but verify must report.
TEST_F(ProgramFileTest, VerifyFindsWhatTheTablesGetWrong) {
  struct Case {
    const char* name;
    std::function<void(data::IssueTables&)> change;
    const char* message;
  };
  // Each change keeps the record readable, so ParseProgram accepts it and the fault is left to
  // VerifyProgram. Patched names keep the rest of their 12 bytes: '../x' over 'MIRL' gives '../x
  // .CEL'. In the table of contents the patched letter is at index 3 * 33 + 1 = 100, while the
  // problem is reported at byte 99, one before the name.
  const Case cases[] = {
      {"slot not at a stream start", [](data::IssueTables& t) { t.toc_slot_offsets[25] += 1; },
       "stream ends at"},
      {"kind without entry", [](data::IssueTables& t) { t.toc_slot_offsets[7] = 2; },
       "slot 7: kind 0 (no entry) but offset 2"},
      {"article marked as picture", [](data::IssueTables& t) { t.toc_slot_kinds[5] = 2; },
       "MIRL0005.PCX at archive offset 2: too short for a PCX picture"},
      {"picture missing from directory",
       [](data::IssueTables& t) { std::memcpy(t.picture_directory[1].name, "SVGA2", 5); },
       "CIKK.005: byte "},
      {"toc picture missing", [](data::IssueTables& t) { t.toc_text[3 * 33 + 1] = 'X'; },
       "the table of contents: byte 99: picture 'XIRL' is not in the picture directory"},
      {"icon damaged", [](data::IssueTables& t) { t.icon_set[3201 * 2] = 0; },
       "icon 2: no CEL signature"},
      {"odd picture name",
       [](data::IssueTables& t) { std::memcpy(t.picture_directory[0].name, "../x", 4); },
       "picture entry 0 has the name '../x    .CEL', listed as PIC000"},
      {"control bytes in a picture name",
       [](data::IssueTables& t) { std::memcpy(t.picture_directory[0].name, "MIRL\x1B[8m", 8); },
       "picture entry 0 has the name 'MIRL\\x1B[8m.CEL', listed as PIC000"},
      {"a NUL in a picture name",
       [](data::IssueTables& t) { std::memcpy(t.picture_directory[0].name, "MI\0L", 4); },
       "picture entry 0 has the name 'MI\\x00L    .CEL', listed as PIC000"},
  };
  for (const auto& c : cases) {
    // A copy for each case keeps one change from leaking into the next or into the suite's tables.
    auto tables = std::make_unique<data::IssueTables>(*tables_);
    c.change(*tables);
    const ProgramFile program =
        ParseProgram(testing::SyntheticProgram(TablesBytes(*tables), archive_), "P");
    const auto problems = VerifyProgram(program);
    std::string all;
    for (const auto& problem : problems) all += problem + "\n";
    // One change can cause several problems, so the expected text is looked for among them all.
    EXPECT_NE(all.find(c.message), std::string::npos) << c.name << ":\n" << all;
  }
}

TEST_F(ProgramFileTest, ExtractKeepsItemNamesInsideTheFolder) {
  struct Case {
    const char* first_name;  // 12 bytes for directory entry 0
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"../../ev.CEL", {"PIC000.CEL", "SVGA1.CEL"}},  // a path: replaced
      {"SVGA1   .CEL", {"SVGA1.CEL", "PIC001.CEL"}},  // the second of two equal names
      {"MIR/    .CEL", {"PIC000.CEL", "SVGA1.CEL"}},
      // Device names on Windows, under any extension.
      {"CON     .CEL", {"PIC000.CEL", "SVGA1.CEL"}},
      {"LPT1    .CEL", {"PIC000.CEL", "SVGA1.CEL"}},
      {"NUL     .CEL", {"PIC000.CEL", "SVGA1.CEL"}},
  };
  int run_number = 0;
  for (const auto& c : cases) {
    auto tables = std::make_unique<data::IssueTables>(*tables_);
    // Exactly 12 bytes, without the literal's terminator: the name field is padded with spaces,
    // not ended by a NUL.
    std::memcpy(tables->picture_directory[0].name, c.first_name, 12);
    const std::string tag = std::to_string(run_number++);
    const fs::path path =
        Write(testing::SyntheticProgram(TablesBytes(*tables), archive_), "odd" + tag);
    // Two levels deep, so that '../../ev.CEL' would land in the suite's own folder, where the
    // check after the loop looks for it.
    const fs::path out = dir_->path() / "nest" / ("odd-out" + tag);
    const auto run = testing::RunMirlpack({"extract", path.string(), out.string(), "--png"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& name : c.expected) {
      EXPECT_TRUE(fs::is_regular_file(out / name)) << c.first_name << ": " << name;
      EXPECT_TRUE(fs::is_regular_file(out / (name + ".png"))) << c.first_name << ": " << name;
    }
    size_t cel_files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
      // Adds 1 for a match. The pictures' PNG copies end in '.CEL.png' and so do not count.
      cel_files += entry.path().extension() == ".CEL";
    }
    // Catches a picture lost by overwriting one of the same name, as well as a stray extra file.
    EXPECT_EQ(cel_files, 2u) << c.first_name;
  }
  EXPECT_FALSE(fs::exists(dir_->path() / "ev.CEL"));
  EXPECT_FALSE(fs::exists(dir_->path() / "nest" / "ev.CEL"));
}

// A picture name patched with a terminal escape and a NUL: list, verify and extract name it
// with the bytes escaped, and nothing they print holds a control byte.
TEST_F(ProgramFileTest, ListingsAndNotesShowControlBytesEscaped) {
  auto tables = std::make_unique<data::IssueTables>(*tables_);
  std::memcpy(tables->picture_directory[0].name, "M\0RL\x1B[8m", 8);
  // Ten bytes of name and the literal's NUL as the eleventh, which ends the name there.
  std::memcpy(tables->identity.name, "Mirl\x1B]0;x\x07", 11);  // the issue's name, listed first
  const fs::path path = Write(testing::SyntheticProgram(TablesBytes(*tables), archive_), "esc");
  const fs::path out = dir_->path() / "esc-out";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", path.string()},
                                               {"verify", path.string()},
                                               {"extract", path.string(), out.string()}}) {
    SCOPED_TRACE(args[0]);
    const auto run = testing::RunMirlpack(args);
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find("'M\\x00RL\\x1B[8m.CEL', listed as PIC000"), std::string::npos) << all;
    if (args[0] == "list") {
      EXPECT_EQ(all.rfind("issue\tMirl\\x1B]0;x\\x07\t", 0), 0u) << all;
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // control bytes.
    for (char byte : all) {
      EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 && byte != '\n' && byte != '\t')
          << "a control byte reaches the terminal";
    }
  }
}

TEST_F(ProgramFileTest, AppendChecksThatImageAndArchiveBelongTogether) {
  Bytes image = {'M', 'Z'};
  image.reserve(500 + record_.size());
  // Zeros fill the image up to 500, so the record starts there and not at 1000 as in
  // SyntheticProgram.
  image.resize(500, 0);
  image.insert(image.end(), record_.begin(), record_.end());
  const fs::path image_path = Write(image, "image");
  const fs::path archive_path = Write(archive_, "archive.bin");
  const fs::path out = dir_->path() / "APPENDED#.EXE";
  auto run =
      testing::RunMirlpack({"append", image_path.string(), archive_path.string(), out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Append adds no padding or header: the output is the image followed directly by the archive.
  Bytes expected = image;
  expected.insert(expected.end(), archive_.begin(), archive_.end());
  EXPECT_EQ(testing::ReadBytes(out), expected);

  // A single missing byte is enough, as the archive size in the image's tables must match the
  // given file.
  Bytes short_archive(archive_.begin(), archive_.end() - 1);
  const fs::path other = Write(short_archive, "short.bin");
  const fs::path out2 = dir_->path() / "never.exe";
  run = testing::RunMirlpack({"append", image_path.string(), other.string(), out2.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("describe an archive of"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out2));
}

}  // namespace
}  // namespace mirl::pack
