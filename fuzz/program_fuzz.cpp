// A whole program file: the tables of a valid issue built here, the fuzzed bytes as the
// archive appended to the program. Every entry is opened as the reader opens it: the
// table of contents page by page, the backdrop and the title, every article page by page,
// every full-screen picture, every CEL picture, the module unpacked to drive C:, and one
// article and one picture exported. A saved file is either exactly what its stream decodes
// to or not there at all, and no temporary file is left.

#include "reference_issue.h"

#include "content/archive.h"
#include "content/cel_pictures.h"
#include "content/export.h"
#include "content/pcx_pictures.h"
#include "control/article_reader.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "text/toc_pages.h"

namespace mirl::fuzz::program {

namespace {

// The saved file `dos_name` is what the stream at archive offset `offset` of `file` decodes
// to, or is missing when the stream does not decode whole.
void CheckSaved(Program& p, const char* dos_name, const std::vector<uint8_t>& file,
                uint32_t offset) {
  const auto path = p.pc.dos.ResolveForTest(dos_name);
  if (path.empty()) Broken("C:\\MIRL#CD is gone");
  const int64_t start =
      static_cast<int64_t>(file.size()) + TheReferenceIssue().tables->archive_index.negatedSize;
  std::vector<uint8_t> expected;
  const bool decodes =
      start >= 0 && start + offset <= static_cast<int64_t>(file.size()) &&
      ExplodeBytes(std::span(file).subspan(static_cast<size_t>(start + offset)), expected);
  if (!decodes) {
    if (std::filesystem::exists(path)) Broken("a file saved from a stream that does not decode");
    return;
  }
  if (!std::filesystem::exists(path)) Broken("a stream that decodes was not saved");
  if (ReadBytes(path) != expected) Broken("a saved file differs from its stream");
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  const ReferenceIssue& ref = TheReferenceIssue();
  test::ReaderFixture f;
  std::vector<uint8_t> file(ReferenceIssue::kImageBytes + size, 'X');
  if (size != 0) std::memcpy(file.data() + ReferenceIssue::kImageBytes, data, size);
  test::WriteHostFile(f.t.config_.program_file, std::string(file.begin(), file.end()));
  std::filesystem::create_directories(f.t.config_.drive_c / "MIRL#CD");
  f.tables = std::make_unique<data::IssueTables>(*ref.tables);
  SolidFont(*f.tables);
  f.program = std::make_unique<Program>(f.t.pc, *f.tables);
  Program& p = *f.program;
  const data::IssueTables& issue = *f.tables;
  UseAdapter(p, 3);

  BuildTocIndex(p);
  for (uint16_t page = 0; page <= p.text.TocLastPage; ++page) {
    p.text.TocPage = page;
    DrawTocPage(p);
  }
  ShowPcxItem(p, issue.archive_index.menuPictureOffset);
  ShowPcxItem(p, issue.archive_index.titlePictureOffset);
  UseAdapter(p, 3);  // a 320-wide title leaves mode 13h behind
  for (uint16_t slot = 0; slot < issue.toc_lines; ++slot) {
    p.control.CurrentSlot = slot;
    if (issue.toc_slot_kinds[slot] == 1) {
      UnpackArticle(p, issue.toc_slot_offsets[slot]);
      for (unsigned page = 0; page <= p.content.ArticleLastPage; ++page) {
        p.text.ArticlePage = static_cast<uint16_t>(page);
        DrawReaderPage(p);
      }
    } else if (issue.toc_slot_kinds[slot] == 2) {
      ShowPcxItem(p, issue.toc_slot_offsets[slot]);
      UseAdapter(p, 3);
    }
  }
  for (uint32_t e = 0; e < issue.picture_count; ++e)
    DrawArchivePicture(p, static_cast<uint16_t>(600 - 40 * e), static_cast<uint16_t>(100 + 120 * e),
                       e);

  UnpackModuleToDisk(p);
  CheckSaved(p, "C:\\MIRL#CD\\MIRL#CD.MOD", file, issue.archive_index.moduleOffset);
  p.control.CurrentSlot = 2;
  ExportArticle(p, 2);
  CheckSaved(p, "C:\\MIRL#CD\\CIKK.002", file, issue.toc_slot_offsets[2]);
  p.control.CurrentSlot = 4;
  ExportPicture(p, 4);
  CheckSaved(p, "C:\\MIRL#CD\\MIRL0004.PCX", file, issue.toc_slot_offsets[4]);
  for (const auto& e :
       std::filesystem::directory_iterator(p.pc.dos.ResolveForTest("C:\\MIRL#CD"))) {
    if (e.path().extension() == ".$$$") Broken("temporary file left");
  }
}

}  // namespace mirl::fuzz::program

MIRL_FUZZ_ENTRY(program)
