// The disc's program file recognised by its structure: DOS program files made from the
// sample issue (its tables at shuffled places among decoys, or laid out to the documented
// issue's figures), and each way such a file can fail to be one.

#include "data/disc_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/issue_file.h"
#include "dcl/explode.h"
#include "support/disc_program_maker.h"
#include "support/run_program.h"

namespace mirl::data {
namespace {

using test::DiscBytes;
using test::DiscLayout;
using test::DiscTable;

// Write callback for the explode routine. The context is a pair of output vector and byte limit.
// The limit is tested before anything is appended, so the vector never grows past it. With a limit
// of 10,000 and chunks of 4,096, two chunks fit (8,192); a third would make 12,288, so it returns
// 1 and the vector stays at 8,192.
int Keep(void* context, const uint8_t* data, unsigned length) {
  auto* out = static_cast<std::pair<std::vector<uint8_t>*, size_t>*>(context);
  if (out->first->size() + length > out->second) return 1;
  out->first->insert(out->first->end(), data, data + length);
  return 0;
}

// The unpacker handed to RecogniseDiscProgram and ReadIssueFile. It is true only for status kOk;
// after a failure `out` may still hold the part unpacked so far.
const StreamUnpacker kExplode = [](const uint8_t* stream, size_t bytes, size_t limit,
                                   std::vector<uint8_t>& out) {
  // A fresh work area for each call, so that no state passes from one stream to the next.
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  dcl::MemorySource source{stream, bytes};
  std::pair<std::vector<uint8_t>*, size_t> sink{&out, limit};
  // Must come before Explode: Keep appends, and counts what is already in the vector against the
  // limit.
  out.clear();
  return dcl::Explode(dcl::ReadMemory, &source, Keep, &sink, *work).status ==
         dcl::ExplodeStatus::kOk;
};

// Built from the program file on the first call and then shared by all tests through a const
// reference. A test that needs other tables changes a copy.
const test::DiscIssue& Sample() {
  static const test::DiscIssue issue = test::IssueOfProgramFile(test::BinaryDir() / "MIRL#CD.EXE");
  return issue;
}

struct Recognised {
  DiscProgram program;
  // Held by pointer, so returning a Recognised by value moves the pointer and leaves the tables
  // where they are.
  std::unique_ptr<IssueTables> tables = std::make_unique<IssueTables>();
};
// Callers check program.ok before they rely on the tables.
Recognised Recognise(const DiscBytes& file) {
  Recognised r;
  r.program = RecogniseDiscProgram(file.data(), file.size(), kExplode, *r.tables);
  return r;
}

// The tables found are the sample's, field by field (a disc file has no identity).
void ExpectSampleTables(const IssueTables& t) {
  // The sizes are those of the whole arrays, so entries beyond toc_lines and picture_count have to
  // agree as well.
  const IssueTables& s = *Sample().tables;
  EXPECT_EQ(t.toc_lines, s.toc_lines);
  EXPECT_EQ(t.picture_count, s.picture_count);
  EXPECT_EQ(t.toc_text_bytes, s.toc_text_bytes);
  EXPECT_EQ(std::memcmp(&t.archive_index, &s.archive_index, sizeof s.archive_index), 0);
  EXPECT_EQ(std::memcmp(t.toc_slot_offsets, s.toc_slot_offsets, sizeof s.toc_slot_offsets), 0);
  EXPECT_EQ(std::memcmp(t.toc_slot_kinds, s.toc_slot_kinds, sizeof s.toc_slot_kinds), 0);
  EXPECT_EQ(std::memcmp(t.picture_directory, s.picture_directory, sizeof s.picture_directory), 0);
  EXPECT_EQ(std::memcmp(t.toc_text, s.toc_text, sizeof s.toc_text), 0);
  EXPECT_EQ(std::memcmp(t.icon_set, s.icon_set, sizeof s.icon_set), 0);
  EXPECT_EQ(std::memcmp(t.font, s.font, sizeof s.font), 0);
  EXPECT_EQ(std::memcmp(t.menu_palette, s.menu_palette, sizeof s.menu_palette), 0);
  EXPECT_EQ(IssueName(t.identity), "");
}

TEST(DiscProgram, EveryShuffleAmongDecoysIsFound) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    // Names the seed in a failure, which is enough to build the same shuffle again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    DiscLayout layout;
    layout.seed = seed;
    const DiscBytes file = test::MakeDiscProgram(*Sample().tables, Sample().archive, layout);
    const Recognised r = Recognise(file);
    ASSERT_TRUE(r.program.ok) << r.program.error;
    EXPECT_TRUE(r.program.notes.empty());
    EXPECT_EQ(r.program.archive_bytes, Sample().archive.size());
    // The archive is the tail of the file, and the next check wants the image to end exactly where
    // it starts, with no gap between them.
    EXPECT_EQ(r.program.archive_offset, file.size() - Sample().archive.size());
    EXPECT_EQ(r.program.image_bytes, r.program.archive_offset);
    ExpectSampleTables(*r.tables);
  }
}

TEST(DiscProgram, TheDocumentedIssuesLayoutIsFound) {
  const DiscBytes file = test::MakeDocumentedDiscProgram(*Sample().tables);
  ASSERT_EQ(file.size(), 176408u + 1320750u);
  const Recognised r = Recognise(file);
  ASSERT_TRUE(r.program.ok) << r.program.error;
  EXPECT_EQ(r.program.image_bytes, 176408u);
  EXPECT_EQ(r.program.archive_bytes, 1320750u);
  const ArchiveIndexRecord& a = r.tables->archive_index;
  // The index stores the archive's length negated: 1,320,750 is 14272Eh, and its 32-bit two's
  // complement is FFEBD8D2h, the bit pattern checked next.
  EXPECT_EQ(a.negatedSize, -1320750);
  EXPECT_EQ(static_cast<uint32_t>(a.negatedSize), 0xFFEBD8D2u);
  EXPECT_EQ(a.menuPictureOffset, 0xE4C5u);
  EXPECT_EQ(a.pictureSectionOffset, 0x10C55u);
  EXPECT_EQ(a.titlePictureOffset, 0xEC305u);
  EXPECT_EQ(a.moduleOffset, 0x10C27Au);
  ASSERT_EQ(r.tables->toc_lines, 82u);
  // Slots that the documented list does not mention stay 0. For those the loop expects offset 0
  // and kind 0, and for the listed ones a kind other than 0.
  uint32_t expected[82] = {};
  for (const auto& [slot, offset] : test::kDocumentedSlotOffsets) expected[slot] = offset;
  for (unsigned slot = 0; slot < 82; ++slot) {
    EXPECT_EQ(r.tables->toc_slot_offsets[slot], expected[slot]) << "slot " << slot;
    EXPECT_EQ(r.tables->toc_slot_kinds[slot] != 0, expected[slot] != 0) << "slot " << slot;
  }
  EXPECT_EQ(r.tables->picture_count, 53u);
  EXPECT_EQ(r.tables->picture_directory[0].offset, 2u);
  EXPECT_EQ(std::memcmp(r.tables->menu_palette, Sample().tables->menu_palette, 768), 0);
}

TEST(DiscProgram, EachTableMissingOrDoubledIsNamed) {
  for (const DiscTable table : test::kAllDiscTables) {
    const std::string name = test::DiscTableName(table);
    for (const bool doubled : {false, true}) {
      SCOPED_TRACE(name + (doubled ? " doubled" : " missing"));
      DiscLayout layout;
      // One fixed seed, so the cases differ only in the table that is missing or doubled.
      layout.seed = 3;
      (doubled ? layout.doubled : layout.missing) = table;
      const Recognised r =
          Recognise(test::MakeDiscProgram(*Sample().tables, Sample().archive, layout));
      // A missing menu palette is the one case that still succeeds. A doubled one goes on to the
      // refusal below, like every other table.
      if (table == DiscTable::kMenuPalette && !doubled) {
        // The backdrop's palette by the menu palette's rule stands for it, and says so.
        ASSERT_TRUE(r.program.ok) << r.program.error;
        ASSERT_EQ(r.program.notes.size(), 1u);
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // The other message checks use the same form.
        EXPECT_EQ(r.program.notes[0].rfind("MenuPalette: not found in the program image; the "
                                           "menu backdrop's own palette stands for it",
                                           0),
                  0u)
            << r.program.notes[0];
        ExpectSampleTables(*r.tables);
        continue;
      }
      ASSERT_FALSE(r.program.ok);
      const std::string expected =
          name + (doubled ? ": found more than once in the program image (at file offsets "
                          : ": not found in the program image: looked for ");
      EXPECT_EQ(r.program.error.rfind(expected, 0), 0u) << r.program.error;
      // The prefix for a doubled table does not contain these words, so they are checked
      // separately.
      EXPECT_NE(r.program.error.find("looked for"), std::string::npos);
    }
  }
}

// The program's own menu palette wins over the backdrop's, where they differ in a few
// entries; one that differs in many is no menu palette of this backdrop's.
TEST(DiscProgram, TheProgramsOwnMenuPaletteIsTakenWhenFound) {
  for (const int changed : {3, 40}) {
    SCOPED_TRACE(std::to_string(changed) + " entries changed");
    auto tables = std::make_unique<IssueTables>(*Sample().tables);
    // Flips the lowest bit of the first of an entry's three bytes. With 40 changes these are
    // entries 100 to 139, at byte offsets 300 to 417.
    for (int e = 0; e < changed; ++e) tables->menu_palette[3 * (100 + e)] ^= 0x01;
    const Recognised r = Recognise(test::MakeDiscProgram(*tables, Sample().archive));
    ASSERT_TRUE(r.program.ok) << r.program.error;
    // The 8 merely tells the two test values 3 and 40 apart; it does not state the recogniser's
    // limit. With 40 changes the result must be the sample's palette, because the archive and its
    // backdrop are unchanged, and a note must say so.
    const bool own = changed < 8;
    EXPECT_EQ(r.program.notes.empty(), own);
    EXPECT_EQ(std::memcmp(r.tables->menu_palette, (own ? *tables : *Sample().tables).menu_palette,
                          kPaletteBytes),
              0);
  }
}

TEST(DiscProgram, DamagedFilesAreRefusedWithWhatToDo) {
  const IssueTables& t = *Sample().tables;
  const DiscBytes& archive = Sample().archive;
  DiscBytes cut = test::MakeDiscProgram(t, archive);
  // The archive lies last, so the missing bytes come off its end and the image stays whole.
  cut.resize(cut.size() - 5000);
  DiscLayout signed_packed, dense_packed;
  signed_packed.packed = test::PackedImage::kWithSignature;
  dense_packed.packed = test::PackedImage::kDenseOnly;
  DiscBytes no_archive = test::MakeDiscProgram(t, {});
  DiscBytes no_marker = test::MakeDiscProgram(t, archive);
  // This position is the archive's first byte, so the "T" of the marker is overwritten.
  no_marker[no_marker.size() - archive.size()] = 'X';
  DiscBytes short_image = test::MakeDiscProgram(t, {});
  // With no archive behind it, the cut goes into the image itself, which then falls short of the
  // length in its MZ header.
  short_image.resize(short_image.size() - 100);
  // `says` is only the beginning of the expected message; figures such as file offsets may follow
  // it.
  const struct {
    const char* what;
    DiscBytes file;
    const char* says;
  } cases[] = {
      {"cut archive", cut,
       "EmbeddedArchive: the file is cut short: its ArchiveIndex (file offset "},
      {"packed, signed", test::MakeDiscProgram(t, archive, signed_packed),
       "the program image is compressed by an executable packer (LZEXE signature), so its "
       "tables cannot be found in it: unpack the program with LZEXE's own tool first"},
      {"packed, dense", test::MakeDiscProgram(t, archive, dense_packed),
       "the program image is compressed by an executable packer (its bytes are as dense as "
       "packed data)"},
      {"no archive", no_archive, "EmbeddedArchive: nothing follows the program image"},
      {"no TN", no_marker, "EmbeddedArchive: no \"TN\" at the end of the program image"},
      {"image cut", short_image, "the file is cut short: the MZ header gives a program image of"},
      {"no MZ", DiscBytes(archive.begin(), archive.end()), "not a DOS program: no MZ header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Recognised r = Recognise(c.file);
    EXPECT_FALSE(r.program.ok);
    EXPECT_EQ(r.program.error.rfind(c.says, 0), 0u) << r.program.error;
  }
}

TEST(DiscProgram, OneReadingTakesOurProgramFilesAndTheDiscs) {
  const DiscBytes ours = test::ReadDiscBytes(test::BinaryDir() / "MIRL#CD.EXE");
  // One set of tables serves every reading below, so checks on a file's tables must come before
  // the next ReadIssueFile call.
  auto t = std::make_unique<IssueTables>();
  const IssueFile own = ReadIssueFile(ours.data(), ours.size(), kExplode, *t);
  ASSERT_TRUE(own.ok) << own.error;
  EXPECT_EQ(own.kind, IssueFileKind::kOurs);
  EXPECT_EQ(own.archive_bytes, static_cast<uint64_t>(ArchiveBytes(*t)));
  EXPECT_EQ(own.archive_offset + own.archive_bytes, ours.size());
  const DiscBytes disc = test::MakeDiscProgram(*Sample().tables, Sample().archive);
  const IssueFile theirs = ReadIssueFile(disc.data(), disc.size(), kExplode, *t);
  ASSERT_TRUE(theirs.ok) << theirs.error;
  EXPECT_EQ(theirs.kind, IssueFileKind::kDisc);
  EXPECT_EQ(theirs.archive_offset, disc.size() - Sample().archive.size());
  // A disc file has no name: its key is its table of contents'.
  EXPECT_EQ(IssueKey(*t).rfind("issue-", 0), 0u);
  // A program file of ours that is itself a DOS program (as a DOS or Windows build of the
  // reader would be) is still read by its tables record.
  DiscBytes ours_as_dos = ours;
  // Only the first two bytes change. The tables record is still there and has to decide the kind,
  // although the file now begins like a DOS program.
  ours_as_dos[0] = 'M';
  ours_as_dos[1] = 'Z';
  const IssueFile dos_own = ReadIssueFile(ours_as_dos.data(), ours_as_dos.size(), kExplode, *t);
  ASSERT_TRUE(dos_own.ok) << dos_own.error;
  EXPECT_EQ(dos_own.kind, IssueFileKind::kOurs);
  // 5,000 equal bytes hold neither a tables record nor an MZ header, so both readings fail.
  const DiscBytes neither(5000, 0x90);
  const IssueFile none = ReadIssueFile(neither.data(), neither.size(), kExplode, *t);
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("no DOS program (no MZ header)"), std::string::npos) << none.error;
}

}  // namespace
}  // namespace mirl::data
