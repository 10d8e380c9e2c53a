// mirlpack build: the archive's layout, the tables, round trips through extract, and
// reproducible output.

#include <gtest/gtest.h>

#include <cstring>

#include "base/error.h"
#include "dcl/explode.h"
#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/program_file.h"
#include "source/markup.h"
#include "source/pictures.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::TempDir;

using testing::BuildFiles;

// Builds the small fixture issue in memory, unpacks its archive without help from the tables, then
// holds the tables against what the walk found. The asserts guard the later indexing: seven starts
// are required before starts[6] or items[6] is read.
TEST(MirlpackBuild, ArchiveHasTheLayoutAndTheTablesPointAtEachStream) {
  TempDir temp;
  const BuiltIssue issue = BuildFiles(testing::SmallIssue(), temp.path() / "issue");
  const auto& t = *issue.tables;
  const Bytes& archive = issue.archive;
  ASSERT_GE(archive.size(), 4u);
  EXPECT_EQ(archive[0], 'T');
  EXPECT_EQ(archive[1], 'N');
  // The size is stored negated, so a reader of the whole program file can count back from its end
  // to the archive. Widening to 64 bits before the minus keeps the negation from overflowing.
  EXPECT_EQ(-int64_t{t.archive_index.negatedSize}, static_cast<int64_t>(archive.size()));

  // An independent walk: explode the streams one after the other from offset 2 and
  // compare each start with what the tables say.
  std::vector<uint32_t> starts;
  std::vector<Bytes> items;
  uint32_t at = 2;
  const uint32_t section = t.archive_index.pictureSectionOffset;
  while (at < archive.size()) {
    // The pictures form a section with a "TN" mark of its own, which is no stream; the walk has to
    // step over these two bytes or it would take 'T' for a literal mode.
    if (at == section) {
      EXPECT_EQ(archive[at], 'T');
      EXPECT_EQ(archive[at + 1], 'N');
      at += 2;
      continue;
    }
    // Each stream carries the header that packs it smallest: binary (0) or coded (1)
    // literals, a 1, 2 or 4 KB dictionary (4, 5, 6).
    ASSERT_LE(archive[at], 0x01) << "literal mode at " << at;
    ASSERT_GE(archive[at + 1], 0x04) << "dictionary at " << at;
    ASSERT_LE(archive[at + 1], 0x06) << "dictionary at " << at;
    // The call gets all the remaining bytes, since no length is stored before a stream; `consumed`
    // then gives the start of the next one. A count off by one would make the next header check or
    // the final size check fail.
    const UnpackedStream stream = UnpackStream(archive.data() + at, archive.size() - at);
    ASSERT_TRUE(stream.ok) << stream.problem << " at " << at;
    starts.push_back(at);
    items.push_back(stream.data);
    at += static_cast<uint32_t>(stream.consumed);
  }
  // The last stream ends exactly where the archive does: no padding and no trailing bytes.
  EXPECT_EQ(at, archive.size());
  // Slots 5 and 25, the backdrop, MIRL, SVGA1, the title, the module.
  ASSERT_EQ(starts.size(), 7u);
  EXPECT_EQ(t.toc_slot_offsets[5], starts[0]);
  EXPECT_EQ(t.toc_slot_offsets[25], starts[1]);
  EXPECT_EQ(t.archive_index.menuPictureOffset, starts[2]);
  // Directory offsets count from the section's mark, not from the archive's start, so the first
  // picture is at 2 in the directory and at section + 2 in the archive. The slot, menu, title and
  // module offsets count from the archive's start.
  EXPECT_EQ(starts[3], section + 2);
  EXPECT_EQ(t.picture_directory[0].offset, 2u);
  EXPECT_EQ(section + t.picture_directory[1].offset, starts[4]);
  EXPECT_EQ(t.archive_index.titlePictureOffset, starts[5]);
  EXPECT_EQ(t.archive_index.moduleOffset, starts[6]);
  // Names are fixed fields, eight characters padded with blanks and then the extension, so the
  // length 12 is given instead of relying on a closing 0.
  EXPECT_EQ(std::string(t.picture_directory[0].name, 12), "MIRL    .CEL");
  EXPECT_EQ(std::string(t.picture_directory[1].name, 12), "SVGA1   .CEL");
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    // A line without an entry has kind 0 and offset 0. Offset 0 can't be mistaken for a stream, as
    // the archive's mark is there.
    EXPECT_EQ(t.toc_slot_kinds[slot], slot == 5 || slot == 25 ? 1 : 0) << slot;
    if (slot != 5 && slot != 25) {
      EXPECT_EQ(t.toc_slot_offsets[slot], 0u) << slot;
    }
  }
  EXPECT_EQ(t.toc_lines, 40u);
  EXPECT_EQ(t.picture_count, 2u);
  EXPECT_EQ(t.record_bytes, sizeof(data::IssueTables));
  EXPECT_EQ(0, std::memcmp(t.signature, data::kIssueTablesSignature, 16));

  // The items: the module as is; PCX header fields; CEL header.
  const Files files = testing::SmallIssue();
  EXPECT_EQ(std::string(items[6].begin(), items[6].end()), files.at("music/test.mod"));
  const Bytes& menu = items[2];
  // Little-endian words: the last column 0x027F = 639 and last row 0x01DF = 479, then 0x0280 = 640
  // and 0x01E0 = 480 in the resolution fields, which here repeat the picture's size.
  const uint8_t pcx_header[] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x7F, 2, 0xDF, 1, 0x80, 2, 0xE0, 1};
  EXPECT_EQ(0, std::memcmp(menu.data(), pcx_header, sizeof pcx_header));
  EXPECT_EQ(menu[65], 1);
  EXPECT_EQ(menu[66] | menu[67] << 8, 640);
  // The trailer is the last 769 bytes: the marker 0Ch and 256 colours of three bytes each.
  EXPECT_EQ(menu[menu.size() - 769], 0x0C);
  const Bytes& mirl = items[3];
  EXPECT_EQ(mirl[0] | mirl[1] << 8, 0x9119);
  EXPECT_EQ(mirl[2] | mirl[3] << 8, 40);
  EXPECT_EQ(mirl[4] | mirl[5] << 8, 32);
  // A CEL holds its pixels unpacked: 32 bytes of header + 768 of palette = 800, then 40 * 32 =
  // 1280 pixels, 2080 bytes in all.
  EXPECT_EQ(mirl.size(), 800u + 40 * 32);
  const Palette8 palette = testing::TestPalette();
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(mirl[32 + i], palette[i] >> 2) << i;

  // The first article: markup bytes, CR LF, the closing 1Ah.
  const std::string a5(items[0].begin(), items[0].end());
  // Twelve bytes: the highlight byte, seven letters, 8Bh for ő, the byte that ends the highlight,
  // a blank and 82h for é. The literal is split because a hex escape would swallow following
  // letters such as "Be" as further digits.
  EXPECT_EQ(a5.substr(0, 12),
            "\xAB"
            "Bevezet\x8B\xAC"
            " \x82");
  EXPECT_NE(a5.find("\r\n          \xFDSVGA1.CEL\r\n"), std::string::npos);
  EXPECT_EQ(a5.back(), '\x1A');
  // The second article ends in a plain line end, so the build does not append 1Ah to whatever text
  // it is given.
  EXPECT_EQ(items[1].back(), '\n');

  // MenuPalette: the issue palette / 4 with the override of entry 46.
  for (size_t i = 0; i < 768; ++i) {
    // Entry 46 covers the bytes 138 to 140; each must be 6 whatever the issue palette says there.
    const uint8_t expected = i / 3 == 46 ? 6 : palette[i] >> 2;
    ASSERT_EQ(t.menu_palette[i], expected) << i;
  }
  // TocText: 31 bytes padded with blanks, CR LF, and the closing 0.
  EXPECT_EQ(t.toc_text_bytes, 40u * 33 + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.toc_text) + 3 * 33, 33),
            "\xFDMIRL.CEL                      \r\n");
  EXPECT_EQ(t.toc_text[40 * 33], 0);
}

// A picture (or article) named by many entries is converted and stored once: the slots
// share one stream, the archive is as large as with one entry, and the program verifies.
TEST(MirlpackBuild, AFileNamedByManyEntriesIsStoredOnce) {
  TempDir temp;
  const size_t lines[] = {8, 9, 10, 11, 12, 15, 16, 17};
  Files many = testing::SmallIssue();
  for (size_t line : lines) {
    testing::SetTocLine(many, line,
                        "Kép " + std::to_string(line) + " {entry picture art/title.png}");
  }
  testing::SetTocLine(many, 18, "Újra {entry article articles/a25.txt}");
  // The issue to compare with names the title picture in one slot. If the seven further picture
  // entries or the second use of a25.txt stored another stream, the archive sizes below would
  // differ.
  Files one = testing::SmallIssue();
  testing::SetTocLine(one, 8, "Kép 8 {entry picture art/title.png}");
  const BuiltIssue shared = BuildFiles(many, temp.path() / "many");
  const BuiltIssue single = BuildFiles(one, temp.path() / "one");
  EXPECT_EQ(shared.archive.size(), single.archive.size());
  for (size_t line : lines) {
    EXPECT_EQ(shared.tables->toc_slot_offsets[line], shared.tables->toc_slot_offsets[8]) << line;
    // Kind 2 marks a picture, kind 1 an article. Sharing a stream leaves each slot with a kind of
    // its own.
    EXPECT_EQ(shared.tables->toc_slot_kinds[line], 2) << line;
  }
  EXPECT_EQ(shared.tables->toc_slot_offsets[18], shared.tables->toc_slot_offsets[25]);
  EXPECT_EQ(shared.tables->toc_slot_kinds[18], 1);
  const ProgramFile program = ParseProgram(RecordAndArchive(shared), "shared");
  // The verifier returns its findings as a list; comparing with an empty one makes a failure print
  // them.
  EXPECT_EQ(VerifyProgram(program), std::vector<std::string>{});
  // A slot's own checks still hold for every entry naming the file.
  testing::SetTocLine(many, 13, "{entry picture art/title.png}");
  try {
    BuildFiles(many, temp.path() / "blank");
    FAIL() << "no error";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find("toc.txt:14:1: entry 13: the line is blank"),
              std::string::npos)
        << error.what();
  }
}

// Runs the program twice into two folders, so a time, an unordered container or the output path
// leaking into either file would show as a difference.
TEST(MirlpackBuild, SameSourcesGiveTheSameBytes) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", testing::SmallIssue());
  const auto first = testing::RunMirlpack(
      {"build", (temp.path() / "issue").string(), (temp.path() / "one").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto second = testing::RunMirlpack(
      {"build", (temp.path() / "issue").string(), (temp.path() / "two").string()});
  ASSERT_EQ(second.status, 0) << second.err;
  for (const char* name : {"archive.bin", "issue_tables.cpp"}) {
    const Bytes one = testing::ReadBytes(temp.path() / "one" / name);
    // Two empty files would compare equal as well, so emptiness is ruled out first.
    EXPECT_FALSE(one.empty()) << name;
    EXPECT_EQ(one, testing::ReadBytes(temp.path() / "two" / name)) << name;
  }
}

TEST(MirlpackBuild, GeneratedSourceHoldsEveryTable) {
  TempDir temp;
  const BuiltIssue issue = BuildFiles(testing::SmallIssue(), temp.path() / "issue");
  const std::string source = TablesSource(*issue.tables);
  EXPECT_NE(source.find("const mirl::data::IssueTables mirl::data::kIssueTables = {"),
            std::string::npos);
  // The size appears in the source as a decimal number with its minus sign, just as the record
  // holds it.
  EXPECT_NE(source.find(std::to_string(issue.tables->archive_index.negatedSize)),
            std::string::npos);
  EXPECT_NE(source.find("{77, 73, 82, 76, 35, 67, 68, 32, 84, 65, 66, 76, 69, 83, 26, 1}"),
            std::string::npos);
}

// Build, make a program file, extract with --png --utf8, rebuild from what came out: the
// same archive and tables.
TEST(MirlpackBuild, ExtractedSourcesBuildTheSameIssue) {
  TempDir temp;
  const Files files = testing::SmallIssue();
  const BuiltIssue issue = BuildFiles(files, temp.path() / "issue");
  const fs::path program = temp.path() / "MIRL#CD.EXE";
  testing::WriteBytes(program,
                      testing::SyntheticProgram(TablesBytes(*issue.tables), issue.archive));
  const fs::path out = temp.path() / "out";
  const auto run =
      testing::RunMirlpack({"extract", program.string(), out.string(), "--png", "--utf8"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"CIKK.005", "CIKK.025", "MENU.PCX", "MIRL.CEL", "SVGA1.CEL", "TITLE.PCX",
                           "MIRL#CD.MOD", "CIKK.005.txt", "TOC.txt", "MENU.PCX.png", "MIRL.CEL.png",
                           "TITLE.PCX.png", "ICON00.png", "ICON13.png"}) {
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  }
  EXPECT_EQ(testing::ReadText(out / "MIRL#CD.MOD"), files.at("music/test.mod"));
  // The article's UTF-8 text is its source, character for character.
  EXPECT_EQ(testing::ReadText(out / "CIKK.005.txt"), files.at("articles/a5.txt"));
  EXPECT_EQ(testing::ReadText(out / "CIKK.025.txt"), files.at("articles/a25.txt"));
  EXPECT_EQ(testing::ReadText(out / "TOC.txt"), files.at("toc.txt"));

  // Starts from a copy, so whatever is not replaced below, such as issue.txt and the module, stays
  // as it was. The PNG files go through ReadText too, because Files maps names to strings of raw
  // bytes.
  Files again = files;
  again["articles/a5.txt"] = testing::ReadText(out / "CIKK.005.txt");
  again["articles/a25.txt"] = testing::ReadText(out / "CIKK.025.txt");
  again["toc.txt"] = testing::ReadText(out / "TOC.txt");
  again["art/menu.png"] = testing::ReadText(out / "MENU.PCX.png");
  again["art/title.png"] = testing::ReadText(out / "TITLE.PCX.png");
  again["pictures/mirl.png"] = testing::ReadText(out / "MIRL.CEL.png");
  again["pictures/svga1.png"] = testing::ReadText(out / "SVGA1.CEL.png");
  for (int i = 0; i < 14; ++i) {
    // Extract numbers icons with two digits while the sources use plain numbers: 7 is read from
    // ICON07.png, 12 from ICON12.png.
    again["icons/" + std::to_string(i) + ".png"] =
        testing::ReadText(out / ((i < 10 ? "ICON0" : "ICON") + std::to_string(i) + ".png"));
  }
  const BuiltIssue rebuilt = BuildFiles(again, temp.path() / "again");
  // Equal bytes need more than equal looks: the extracted PNGs must map back to the same palette
  // indices, and the packer must choose the same headers and matches again.
  EXPECT_EQ(rebuilt.archive, issue.archive);
  EXPECT_EQ(TablesBytes(*rebuilt.tables), TablesBytes(*issue.tables));
}

// Every byte value of an article survives build and extract: the notation has a form for
// each, and the way back gives the same bytes.
TEST(MirlpackBuild, EveryArticleByteRoundTrips) {
  Bytes text;
  for (int byte = 1; byte < 256; ++byte) {
    // CR and LF have a meaning as line ends, so they are left out of the run of single bytes. The
    // pairs put in after each multiple of 16 and the tail below cover them.
    if (byte == 0x0D || byte == 0x0A) continue;
    text.push_back(static_cast<uint8_t>(byte));
    if (byte % 16 == 0) text.insert(text.end(), {0x0D, 0x0A});
  }
  // The awkward cases: a CR and an LF standing alone, a picture byte with a name after it, a
  // picture byte followed by "q", which is no picture file name, and a closing 1Ah.
  text.insert(text.end(), {0x0D, 'x', 0x0A, 0xFD, 'A', '.', 'C', 'E', 'L', 0xFD, 'q', 0x1A});
  const std::string source = TextToSource(text.data(), text.size(), TextKind::kArticle);
  const ConvertedText back = ConvertText(source, TextKind::kArticle, "t");
  EXPECT_EQ(back.bytes, text) << source;
}

TEST(MirlpackBuild, HungarianLettersBecomeCodePage852) {
  // Each letter takes two bytes in UTF-8 and one in the code page, so nine letters, a blank and
  // nine letters give 19 bytes.
  const ConvertedText text = ConvertText("áéíóöőúüű ÁÉÍÓÖŐÚÜŰ", TextKind::kArticle, "t");
  const Bytes expected = {0xA0, 0x82, 0xA1, 0xA2, 0x94, 0x8B, 0xA3, 0x81, 0xFB, ' ',
                          0xB5, 0x90, 0xD6, 0xE0, 0x99, 0x8A, 0xE9, 0x9A, 0xEB};
  EXPECT_EQ(text.bytes, expected);
}

TEST(MirlpackBuild, FullScreenPictureEntryIsAPcxOfKindTwo) {
  TempDir temp;
  Files files = testing::SmallIssue();
  // The cast wraps at 256: columns 256 to 319 repeat the indices 0 to 63, so the picture uses all
  // 256 colours.
  files["art/full.png"] =
      testing::IndexedPng(320, 200, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x); });
  testing::SetTocLine(files, 7, "Teljes kép");
  // This entry is given by a line of issue.txt, not by an {entry ...} directive in the table of
  // contents as in the test of shared files.
  files["issue.txt"] += "entry 7 picture art/full.png\n";
  const BuiltIssue issue = BuildFiles(files, temp.path() / "issue");
  const auto& t = *issue.tables;
  EXPECT_EQ(t.toc_slot_kinds[7], 2);
  // Slot order: 5, 7, 25.
  EXPECT_LT(t.toc_slot_offsets[5], t.toc_slot_offsets[7]);
  EXPECT_LT(t.toc_slot_offsets[7], t.toc_slot_offsets[25]);
  const UnpackedStream stream = UnpackStream(issue.archive.data() + t.toc_slot_offsets[7],
                                             issue.archive.size() - t.toc_slot_offsets[7]);
  ASSERT_TRUE(stream.ok);
  EXPECT_EQ(stream.data[12] | stream.data[13] << 8, 320);  // the reader's mode switch
  const ProgramFile program =
      ParseProgram(testing::SyntheticProgram(TablesBytes(t), issue.archive), "P");
  EXPECT_TRUE(VerifyProgram(program).empty());
  bool found = false;
  // The item's name is made from its slot, 7 as four digits. Name and kind must match on the same
  // item.
  for (const auto& item : program.items)
    found |= item.name == "MIRL0007.PCX" && item.kind == ItemKind::kPcx;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace mirl::pack
