#include "content/archive.h"

#include <algorithm>
#include <cstring>

#include "data/picture_reference.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {
constexpr char kProgramFile[] = "MIRL#CD.EXE";
}  // namespace

bool UnpackItem(Program& p, uint32_t offset, uint32_t picture_offset, dcl::ExplodeSink sink) {
  auto& dos = p.pc.dos;
  // 1. Open the program file by its bare name, in the current directory.
  const auto opened = dos.Open(kProgramFile, 0);
  // BUGFIX: a program file that cannot be opened gives the item up (fixed).
  if (!opened.ok()) return false;
  p.content.input_handle = static_cast<uint16_t>(opened.value);
  // 2. From the end of the file back to the archive's first byte; 3. forward to the item.
  const auto& index = p.issue.archive_index;
  bool ok = dos.Seek(p.content.input_handle, 2, index.negatedSize).ok() &&
            dos.Seek(p.content.input_handle, 1, static_cast<int32_t>(offset)).ok();
  if (ok && picture_offset != 0)
    ok = dos.Seek(p.content.input_handle, 1, static_cast<int32_t>(picture_offset)).ok();
  // 5. The explode routine with UnpackSource and the sink.
  if (ok) {
    const auto result = dcl::Explode(&UnpackSource, &p, sink, &p, p.content.UnpackWorkArea);
    ok = result.status == dcl::ExplodeStatus::kOk;
  }
  // 6. Close the input handle.
  dos.Close(p.content.input_handle);
  return ok;
}

int UnpackSource(void* program, uint8_t* buffer, unsigned requested) {
  auto& p = *static_cast<Program*>(program);
  const auto r = p.pc.dos.Read(p.content.input_handle, buffer, static_cast<uint16_t>(requested));
  // BUGFIX: a read error ends the item instead of feeding garbage to the decoder (fixed).
  return r.ok() ? static_cast<int>(r.value) : -1;
}

int ArticleSink(void* program, const uint8_t* chunk, unsigned length) {
  auto& c = static_cast<Program*>(program)->content;
  // BUGFIX: an article longer than 65,535 bytes is cut at the buffer's end, keeping room for
  // the 0 byte behind it, instead of overrunning ArticleBuffer (fixed).
  const uint32_t room =
      static_cast<uint32_t>(c.ArticleBuffer.size() - 1) - c.article_write_position;
  const uint32_t n = std::min<uint32_t>(length, room);
  std::memcpy(c.ArticleBuffer.data() + c.article_write_position, chunk, n);
  c.article_write_position += n;
  c.ArticleBuffer[c.article_write_position] = 0;
  return 0;
}

int FileSink(void* program, const uint8_t* chunk, unsigned length) {
  auto& p = *static_cast<Program*>(program);
  if (length == 0) return 0;
  const auto r = p.pc.dos.Write(p.content.output_handle, chunk, static_cast<uint16_t>(length));
  // BUGFIX: a write that fails or comes up short (disk full) stops the item, and the caller
  // removes the partial file (fixed).
  if (!r.ok() || r.value != length) {
    p.content.output_failed = true;
    return 1;
  }
  return 0;
}

int ProgressFileSink(void* program, const uint8_t* chunk, unsigned length) {
  if (FileSink(program, chunk, length) != 0) return 1;
  static_cast<Program*>(program)->pc.dos.PutChar('.');  // DOS function 02h
  return 0;
}

void UnpackArticle(Program& p, uint32_t offset) {
  auto& c = p.content;
  c.ArticlePageStarts.fill(0);
  c.article_write_position = 0;
  c.ArticleBuffer[0] = 0;
  if (!UnpackItem(p, offset, 0, &ArticleSink)) {
    // BUGFIX: a damaged article shows nothing rather than the garbage decoded before the
    // damage was found (fixed).
    c.article_write_position = 0;
    c.ArticleBuffer[0] = 0;
  }
  BuildArticlePageIndex(p);
}

void BuildArticlePageIndex(Program& p) {
  auto& c = p.content;
  c.ArticlePageStarts.fill(0);
  uint32_t lines = 0;
  uint32_t breaks = 0;
  uint32_t end = 0;
  while (c.ArticleBuffer[end] != 0) ++end;  // the 0 byte behind the text always exists
  for (uint32_t pos = 0; pos < end; ++pos) {
    if (c.ArticleBuffer[pos] != 0x0D) continue;
    if (++lines < data::kArticlePageLines) continue;
    lines = 0;
    // BUGFIX: pages beyond the hundredth are not indexed, instead of writing past
    // ArticlePageStarts (fixed).
    if (breaks + 1 >= c.ArticlePageStarts.size()) break;
    ++breaks;
    // The page starts two bytes behind the CR, stepping over its LF; a CR at the very end
    // of the text starts the page at the text's end (fixed: never behind the 0 byte).
    c.ArticlePageStarts[breaks] = static_cast<uint16_t>(std::min(pos + 2, end));
  }
  c.ArticleLastPage = static_cast<uint8_t>(breaks);
}

int FindPicture(Program& p, const uint8_t* text, size_t size, size_t& pos) {
  auto& name = p.content.PictureNameTemplate;
  // BUGFIX: at most eight characters of the name are copied (a longer name would overwrite
  // ".CEL" and run on), and the reading stops at the text's end (fixed).
  const data::PictureReference ref = data::ReadPictureReference(text, size, pos);
  // 1. Eight blanks; the last four bytes stay ".CEL".
  std::fill(name.begin(), name.begin() + data::kPictureNameChars, ' ');
  // 2. The text's characters up to the first '.'.
  std::copy(text + ref.name, text + ref.name + ref.KeptBytes(), name.begin());
  // 4. Past the '.' and the three-character extension, which is not compared.
  pos = ref.end;
  // 3. The first directory entry whose 12-byte name is equal, case mattering.
  for (uint32_t e = 0; e < p.issue.picture_count; ++e) {
    if (std::memcmp(p.issue.picture_directory[e].name, name.data(), data::kPictureEntryNameBytes) ==
        0)
      return static_cast<int>(e);
  }
  return -1;
}

void FlushKeyboard(Program& p) { p.pc.dos.FlushTypeAhead(); }

}  // namespace mirl
