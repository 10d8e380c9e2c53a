// An article through UnpackArticle and DrawReaderPage for every page, with two pictures in
// the directory for its picture marks. Input: a flags byte (text colour; one in eight
// sixteen inputs repeats the text past 65,535 bytes), the article's bytes. Articles of more
// than ten pages draw their first five and last five.

#include "content/archive.h"
#include "control/article_reader.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "text/glyphs.h"

namespace mirl::fuzz::article {

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t flags = in.U8();
  std::vector<uint8_t> text = in.Rest();
  if ((flags & 0x0F) == 0 && !text.empty()) {
    const std::vector<uint8_t> once = text;
    while (text.size() <= 70000) text.insert(text.end(), once.begin(), once.end());
  }

  test::ReaderFixture f;
  f.builder.Toc({"  Fuzzed article", "", "Second line"});
  f.builder.Article(0, text);
  f.builder.StartPictureSection();
  f.builder.Picture("A", SmallCel(12, 9));
  f.builder.Picture("LOGO", SmallCel(700, 2));
  SolidFont(f.builder.tables());
  Program& p = f.Start();
  UseAdapter(p, 3);
  for (int i = 0; i < (flags >> 4) % 4; ++i) NextTextColour(p);

  p.control.CurrentSlot = 0;
  UnpackArticle(p, f.tables->toc_slot_offsets[0]);
  const auto& c = p.content;
  if (c.article_write_position >= c.ArticleBuffer.size()) Broken("article past its buffer");
  if (c.ArticleBuffer[c.article_write_position] != 0) Broken("article not closed by a 0 byte");
  if (c.ArticleLastPage >= c.ArticlePageStarts.size()) Broken("page index past its table");
  for (unsigned page = 1; page <= c.ArticleLastPage; ++page) {
    if (c.ArticlePageStarts[page] < c.ArticlePageStarts[page - 1]) Broken("pages out of order");
    if (c.ArticlePageStarts[page] > c.article_write_position) Broken("page starts behind the text");
  }
  for (unsigned page = 0; page <= c.ArticleLastPage; ++page) {
    if (c.ArticleLastPage >= 10 && page == 5) page = c.ArticleLastPage - 4u;
    p.text.ArticlePage = static_cast<uint16_t>(page);
    DrawReaderPage(p);
  }
}

}  // namespace mirl::fuzz::article

MIRL_FUZZ_ENTRY(article)
