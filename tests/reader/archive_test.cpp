// Unpacking items from the archive: articles with their page index, the picture lookup,
// and what a damaged or missing program file does.

#include <gtest/gtest.h>

#include "content/archive.h"
#include "reader_fixture.h"

namespace mirl {
namespace {

using test::Bytes;

// An article of `lines` lines of text, each "line n" + CR LF, then `tail`.
std::vector<uint8_t> Article(int lines, const std::string& tail = "\x1A") {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "line " + std::to_string(i) + "\r\n";
  return Bytes(s + tail);
}

TEST(UnpackArticle, PageIndexCountsTwentyLineEndsAPage) {
  struct Case {
    int lines;
    int last_page;
  };
  const Case cases[] = {{0, 0}, {19, 0}, {20, 1}, {21, 1}, {40, 2}, {815, 40}};
  for (const auto& c : cases) {
    test::ReaderFixture f;
    f.builder.Article(27, Article(c.lines));
    Program& p = f.Start();
    UnpackArticle(p, p.issue.toc_slot_offsets[27]);
    const auto text = Article(c.lines);
    EXPECT_EQ(p.content.ArticleLastPage, c.last_page) << c.lines;
    EXPECT_EQ(std::memcmp(p.content.ArticleBuffer.data(), text.data(), text.size()), 0);
    EXPECT_EQ(p.content.ArticleBuffer[text.size()], 0) << "the 0 byte behind the text";
    EXPECT_EQ(p.content.ArticlePageStarts[0], 0);
    for (int page = 1; page <= c.last_page; ++page) {
      // The page starts behind the LF of the 20*page-th line end.
      size_t pos = 0;
      for (int crs = 0; crs < 20 * page; ++pos)
        if (text[pos] == '\r') ++crs;
      EXPECT_EQ(p.content.ArticlePageStarts[page], pos + 1) << c.lines << " page " << page;
    }
    for (size_t k = static_cast<size_t>(c.last_page) + 1; k < 100; ++k)
      EXPECT_EQ(p.content.ArticlePageStarts[k], 0);
    if (c.lines % 20 == 0 && c.lines > 0) {
      // The last page holds only the end-of-file byte.
      EXPECT_EQ(p.content.ArticleBuffer[p.content.ArticlePageStarts[c.last_page]], 0x1A);
    }
  }
}

TEST(UnpackArticle, OverlongArticlesAreCutAndPagesBeyondTheHundredthNotIndexed) {
  test::ReaderFixture f;
  // 2,100 lines of 33 bytes: 69,300 bytes, more than the buffer and more than 100 pages.
  std::string s;
  for (int i = 0; i < 2100; ++i) s += "0123456789012345678901234567890\r\n";
  f.builder.Article(27, Bytes(s));
  f.builder.Article(28, Article(3));
  Program& p = f.Start();
  UnpackArticle(p, p.issue.toc_slot_offsets[27]);
  EXPECT_EQ(p.content.article_write_position, 65535u);
  EXPECT_EQ(p.content.ArticleBuffer[65535], 0);
  EXPECT_EQ(p.content.ArticleLastPage, 99);
  EXPECT_NE(p.content.ArticlePageStarts[99], 0);
  // The next article starts clean.
  UnpackArticle(p, p.issue.toc_slot_offsets[28]);
  EXPECT_EQ(p.content.ArticleLastPage, 0);
  EXPECT_EQ(p.content.article_write_position, Article(3).size());
}

TEST(UnpackArticle, DamagedStreamOrMissingProgramFileGivesAnEmptyArticle) {
  test::ReaderFixture f;
  f.builder.Article(27, Article(45));
  Program& p = f.Start();
  // Truncate the program file in the middle of the article's stream.
  const auto file = f.t.config_.program_file;
  const auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, size - 20);
  UnpackArticle(p, p.issue.toc_slot_offsets[27]);
  EXPECT_EQ(p.content.ArticleBuffer[0], 0);
  EXPECT_EQ(p.content.ArticleLastPage, 0);
  std::filesystem::remove(file);
  UnpackArticle(p, p.issue.toc_slot_offsets[27]);
  EXPECT_EQ(p.content.ArticleBuffer[0], 0);
}

TEST(FindPicture, LooksUpPaddedNamesCaseSensitivelyAndStepsOverTheName) {
  test::ReaderFixture f;
  f.builder.StartPictureSection();
  f.builder.Picture("A", test::MakeCel(1, 1, {5}));
  f.builder.Picture("ABCDEFGH", test::MakeCel(1, 1, {6}));
  f.builder.Picture("MIRL", test::MakeCel(1, 1, {7}));
  Program& p = f.Start();
  struct Case {
    std::string text;
    int entry;
    size_t end;  // position behind the reference
  };
  const Case cases[] = {
      {"A.CEL rest", 0, 5},
      {"ABCDEFGH.CEL", 1, 12},
      {"MIRL.PCX", 2, 8},         // another extension is looked up as .CEL
      {"mirl.CEL", -1, 8},        // case matters
      {"NOPE.CEL x", -1, 8},      // not in the directory: found nothing, name stepped over
      {"ABCDEFGHIJ.CEL", 1, 14},  // a name over 8 characters: its first 8 are compared
      {"MIRL", 2, 4},             // the text ends: nothing past it is read
  };
  for (const auto& c : cases) {
    const auto text = Bytes(c.text);
    size_t pos = 0;
    EXPECT_EQ(FindPicture(p, text.data(), text.size(), pos), c.entry) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
    EXPECT_EQ(std::string(p.content.PictureNameTemplate.data() + 8, 4), ".CEL");
  }
}

}  // namespace
}  // namespace mirl
