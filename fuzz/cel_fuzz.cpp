// A CEL item at a fuzzed position: through DrawArchivePicture (the item imploded into the
// picture section), then straight into CelScreenSink in chunks of fuzzed lengths. On the
// ET4000, whose banks cover all of video memory, nothing may change outside the span from
// the picture's first to its last pixel. Input: adapter id, x, y, chunk pattern, the item.

#include "content/cel_pictures.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace mirl::fuzz::cel {

namespace {

constexpr uint32_t kVideoBytes = 1u << 20;

void ClearVideoMemory(test::ReaderFixture& f) {
  std::memset(f.t.pc.vga.video_memory(), 0, kVideoBytes);
}

// Every non-zero byte of video memory lies in [first, end).
void CheckSpan(const test::ReaderFixture& f, uint64_t first, uint64_t end) {
  const uint8_t* vram = f.t.pc.vga.video_memory();
  for (uint32_t a = 0; a < kVideoBytes; ++a) {
    if (vram[a] != 0 && (a < first || a >= end)) Broken("CEL pixel outside the picture's span");
  }
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t adapter_id = static_cast<uint8_t>(in.U8() % 26);
  const uint16_t x = in.U16();
  const uint16_t y = in.U16();
  const uint8_t pattern = in.U8();
  const std::vector<uint8_t> item = in.Rest();

  test::ReaderFixture f(ConfigForAdapter(adapter_id));
  f.builder.StartPictureSection();
  f.builder.Picture("FUZZ", item);
  Program& p = f.Start();
  UseAdapter(p, adapter_id);

  // The span the picture may cover: rows of at most 640 pixels step through memory row by
  // row (a wider row's step wraps, as on the DOS machine, and is not checked).
  uint64_t first = 0, end = 0;
  bool check = adapter_id == 3;
  if (item.size() >= 6) {
    const uint32_t w = item[2] | (item[3] << 8);
    const uint32_t h = item[4] | (item[5] << 8);
    first = 640ull * y + x;
    end = h == 0 || w == 0 ? first : first + 640ull * (h - 1) + w;
    check = check && w <= 640;
  }

  ClearVideoMemory(f);
  DrawArchivePicture(p, x, y, 0);
  if (check) CheckSpan(f, first, end);

  // The same bytes straight into the sink, prepared as DrawArchivePicture prepares it.
  ClearVideoMemory(f);
  p.content.cel = CelSinkState{};
  p.content.cel.x = x;
  p.content.cel.y = y;
  p.content.cel.header_pending = 1;
  FeedInChunks(p, item, pattern, &CelScreenSink);
  // A first chunk shorter than the header's six bytes draws nothing.
  if (std::min<size_t>(ChunkSplitter(pattern).Next(), item.size()) < 6) first = end = 0;
  if (check) CheckSpan(f, first, end);
}

}  // namespace mirl::fuzz::cel

MIRL_FUZZ_ENTRY(cel)
