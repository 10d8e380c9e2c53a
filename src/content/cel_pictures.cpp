#include "content/cel_pictures.h"

#include <algorithm>

#include "content/archive.h"
#include "data/issue_format.h"
#include "display/modes.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

constexpr unsigned kCelHeaderBytes = data::kCelHeaderBytes;
constexpr uint32_t kVideoMemoryBytes = 1u << 20;

uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

}  // namespace

void DrawArchivePicture(Program& p, uint16_t x, uint16_t y, uint32_t entry) {
  auto& s = p.content.cel;
  s = CelSinkState{};
  s.x = x;
  s.y = y;
  s.header_pending = 1;
  UnpackItem(p, p.issue.archive_index.pictureSectionOffset, p.issue.picture_directory[entry].offset,
             &CelScreenSink);
}

int CelScreenSink(void* program, const uint8_t* chunk, unsigned length) {
  auto& p = *static_cast<Program*>(program);
  auto& s = p.content.cel;
  unsigned i = 0;
  // 1. The header: the position's bank and offset, width and height; skip header and palette.
  if (s.header_pending) {
    s.header_pending = 0;
    if (length < 6) {
      s.rows_left = 0;  // no header: nothing to draw
      return 0;
    }
    s.address = 640u * s.y + s.x;
    s.bank = static_cast<uint8_t>(s.address >> 16);
    s.window_offset = static_cast<uint16_t>(s.address);
    s.width = Le16(chunk + 2);
    s.rows_left = Le16(chunk + 4);
    s.row_in_progress = 0;
    s.header_bytes_left = kCelHeaderBytes;
  }
  const unsigned skip = std::min<unsigned>(s.header_bytes_left, length);
  s.header_bytes_left = static_cast<uint16_t>(s.header_bytes_left - skip);
  i = skip;
  if (s.rows_left == 0 || s.width == 0 || i >= length) return 0;
  // 2. The state's bank.
  WindowWalk walk(p, (uint32_t{s.bank} << 16) | s.window_offset);
  // 3. Continue a row in progress, or begin one.
  if (!s.row_in_progress) s.pixels_left_in_row = s.width;
  while (i < length && s.rows_left != 0) {
    // 4. Pixels: 0 is transparent.
    const uint8_t v = chunk[i++];
    // BUGFIX: rows that would run past the end of video memory write nothing there (fixed).
    if (v != 0 && s.address < kVideoMemoryBytes) *walk.here() = v;
    ++s.address;
    walk.Step();
    if (--s.pixels_left_in_row != 0) continue;
    // 5. The row's end: on to the next row.
    const uint16_t step = static_cast<uint16_t>(640 - s.width);
    walk.Skip(step);
    s.address += step;
    --s.rows_left;
    s.pixels_left_in_row = s.width;
  }
  s.bank = walk.bank();
  s.window_offset = walk.offset();
  // 6. The chunk ran out inside a row, or at a row's end.
  s.row_in_progress = s.pixels_left_in_row != s.width;
  return 0;
}

void DrawIcon(Program& p, uint16_t x, uint16_t y, uint32_t icon_offset) {
  const uint8_t* icon = p.issue.icon_set + icon_offset;
  uint32_t a = 640u * y + x;
  WindowWalk walk(p, a);
  const uint16_t width = Le16(icon + 2);
  const uint16_t height = Le16(icon + 4);
  const uint8_t* pixel = icon + kCelHeaderBytes;
  // The icons lie inside IconSet; a header that claims more than the icon set holds stops
  // at its end.
  const uint8_t* end = p.issue.icon_set + sizeof(p.issue.icon_set);
  for (uint16_t row = 0; row < height; ++row) {
    for (uint16_t col = 0; col < width && pixel < end; ++col, ++a) {
      if (a < kVideoMemoryBytes) *walk.here() = *pixel;
      ++pixel;
      walk.Step();
    }
    walk.Skip(static_cast<uint16_t>(640 - width));
    a += 640u - width;
  }
}

}  // namespace mirl
