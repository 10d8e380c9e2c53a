// Export of items to "C:\MIRL#CD": names from CurrentSlot, exact contents, replacement, and
// nothing partial left behind when the disk fails.

#include <gtest/gtest.h>

#include <fstream>

#include "content/export.h"
#include "reader_fixture.h"

namespace mirl {
namespace {

std::vector<uint8_t> Module(size_t bytes) {
  std::vector<uint8_t> m(bytes);
  for (size_t i = 0; i < bytes; ++i) m[i] = static_cast<uint8_t>(i * 7 + i / 300);
  return m;
}

struct ExportFixture : test::ReaderFixture {
  ExportFixture() {
    builder.Article(5, test::Bytes("five\r\n\x1A"));
    builder.Article(73, test::Bytes("seventy-three\r\n\x1A"));
    builder.Article(74, test::MakePcx({0xC3, 9}, std::vector<uint8_t>(768, 1)), 2);
    builder.StartPictureSection();
    builder.Module(Module(3 * 4096));
    Start();
    std::filesystem::create_directories(dir());
  }
  std::filesystem::path dir() { return t.config_.drive_c / "MIRL#CD"; }
};

TEST(Export, NamesTakeTheDigitsOfCurrentSlotAndContentsAreExact) {
  ExportFixture f;
  Program& p = *f.program;
  p.control.CurrentSlot = 5;
  ExportArticle(p, 5);
  p.control.CurrentSlot = 73;
  ExportArticle(p, 73);
  p.control.CurrentSlot = 74;
  ExportPicture(p, 74);
  EXPECT_EQ(test::ReadHostFile(f.dir() / "CIKK.005"), "five\r\n\x1A");
  EXPECT_EQ(test::ReadHostFile(f.dir() / "CIKK.073"), "seventy-three\r\n\x1A");
  const auto pcx = test::MakePcx({0xC3, 9}, std::vector<uint8_t>(768, 1));
  EXPECT_EQ(test::ReadHostFile(f.dir() / "MIRL0074.PCX"), std::string(pcx.begin(), pcx.end()));
  // The number in the name is CurrentSlot's, whatever slot's item is saved.
  p.control.CurrentSlot = 9;
  ExportArticle(p, 5);
  EXPECT_EQ(test::ReadHostFile(f.dir() / "CIKK.009"), "five\r\n\x1A");
  // Nothing else was left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir())) ++files;
  EXPECT_EQ(files, 4);
}

// The names the browser edition offers as downloads: what an export of the slot writes.
TEST(Export, ExportFileNameIsTheNameTheExportWrites) {
  EXPECT_EQ(ExportFileName(0, false), "CIKK.000");
  EXPECT_EQ(ExportFileName(27, false), "CIKK.027");
  EXPECT_EQ(ExportFileName(107, true), "MIRL0107.PCX");
  EXPECT_EQ(ExportFileName(799, true), "MIRL0799.PCX");
  ExportFixture f;
  Program& p = *f.program;
  p.control.CurrentSlot = 73;
  ExportArticle(p, 73);
  p.control.CurrentSlot = 74;
  ExportPicture(p, 74);
  EXPECT_TRUE(std::filesystem::exists(f.dir() / ExportFileName(73, false)));
  EXPECT_TRUE(std::filesystem::exists(f.dir() / ExportFileName(74, true)));
}

TEST(Export, SavingTwiceReplacesTheFile) {
  ExportFixture f;
  Program& p = *f.program;
  {
    std::ofstream old(f.dir() / "CIKK.005");
    old << "an older, longer file that must go away completely";
  }
  p.control.CurrentSlot = 5;
  ExportArticle(p, 5);
  ExportArticle(p, 5);
  EXPECT_EQ(test::ReadHostFile(f.dir() / "CIKK.005"), "five\r\n\x1A");
}

TEST(Export, ModuleGetsOneDotPerChunkAndAnEmptyLastChunkStillPrintsOne) {
  ExportFixture f;
  UnpackModuleToDisk(*f.program);
  const auto m = Module(3 * 4096);
  EXPECT_EQ(test::ReadHostFile(f.dir() / "MIRL#CD.MOD"), std::string(m.begin(), m.end()));
  EXPECT_EQ(f.t.host.console, "....");  // three full chunks and the empty last one
}

TEST(Export, AFullDiskOrAMissingFolderLeavesNoFile) {
  {
    ExportFixture f;
    f.t.pc.dos.SetWriteBudgetForTest(5000);
    UnpackModuleToDisk(*f.program);
    EXPECT_FALSE(std::filesystem::exists(f.dir() / "MIRL#CD.MOD"));
    EXPECT_TRUE(std::filesystem::is_empty(f.dir()));
  }
  {
    // The option "M" before the first ordinary start: no "C:\MIRL#CD" yet.
    ExportFixture f;
    std::filesystem::remove_all(f.dir());
    UnpackModuleToDisk(*f.program);
    EXPECT_TRUE(std::filesystem::is_empty(f.t.config_.drive_c));
  }
  {
    // A damaged stream: no file under the final name, the old one kept.
    ExportFixture f;
    {
      std::ofstream old(f.dir() / "CIKK.073");
      old << "kept";
    }
    const auto file = f.t.config_.program_file;
    // Cut the program file in the middle of the article's stream (the image is 1,000 bytes).
    std::filesystem::resize_file(file, 1000 + f.program->issue.toc_slot_offsets[73] + 4);
    f.program->control.CurrentSlot = 73;
    ExportArticle(*f.program, 73);
    EXPECT_EQ(test::ReadHostFile(f.dir() / "CIKK.073"), "kept");
    EXPECT_TRUE(test::NamesEndingIn(f.dir(), "$$$").empty());
  }
}

}  // namespace
}  // namespace mirl
