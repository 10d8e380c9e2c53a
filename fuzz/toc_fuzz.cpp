// A table of contents through BuildTocIndex and DrawTocPage, and the title lines as the
// reader draws them. The packer guarantees the text's structure; the
// reader must take any bytes (no line ends, no closing 0, marks anywhere). Input: the
// number of slots, a flags byte, the text. Unless the flags byte is FFh the text is followed
// by 40 blank lines, so that a column short of line ends stops there instead of drawing
// the rest of the 26,401 bytes (which FFh tries, at the cost of a slow run).

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "text/glyphs.h"
#include "text/toc_pages.h"

namespace mirl::fuzz::toc {

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint16_t slots = static_cast<uint16_t>(in.U16() % (data::kMaxTocLines + 1));
  const bool unpadded = in.U8() == 0xFF;
  std::vector<uint8_t> text = in.Rest();
  if (!unpadded) {
    for (int i = 0; i < 40; ++i) text.insert(text.end(), {' ', '\r', '\n'});
  }

  test::ReaderFixture f;
  f.builder.StartPictureSection();
  f.builder.Picture("A", SmallCel(12, 9));
  f.builder.Picture("MIRL", SmallCel(40, 30));
  SolidFont(f.builder.tables());
  auto& tables = f.builder.tables();
  std::memset(tables.toc_text, 0, sizeof(tables.toc_text));
  if (!text.empty())
    std::memcpy(tables.toc_text, text.data(), std::min(text.size(), sizeof(tables.toc_text)));
  tables.toc_lines = slots;
  Program& p = f.Start();
  UseAdapter(p, 3);

  BuildTocIndex(p);
  const auto& t = p.text;
  if (2u * t.TocLastPage + 1 >= t.TocBlockIndex.size()) Broken("last page past the block index");
  // Pages: the first two and the last one.
  for (uint16_t page = 0; page <= t.TocLastPage; ++page) {
    if (page == 2 && t.TocLastPage > 2) page = t.TocLastPage;
    p.text.TocPage = page;
    DrawTocPage(p);
  }
  // Title lines: the first forty slots and the last one.
  for (uint16_t slot = 0; slot < slots; ++slot) {
    if (slot < 40 || slot + 1 == slots) DrawTitleLine(p, slot);
  }
}

}  // namespace mirl::fuzz::toc

MIRL_FUZZ_ENTRY(toc)
