// PCX pictures: PcxScreenSink fed with hand-cut chunks, and ShowPcxItem on imploded items
// whose length puts the chunk boundaries where a case needs them.

#include <gtest/gtest.h>

#include "content/pcx_pictures.h"
#include "display/palette.h"
#include "display_support.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

std::array<uint8_t, 768> TestPalette() {
  std::array<uint8_t, 768> pal{};
  for (size_t i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i * 5 + 3);
  return pal;
}

// Header, run-length data, then a trailer of `marker` and the palette.
std::vector<uint8_t> Pcx(const std::vector<uint8_t>& rle, uint16_t hres = 640,
                         uint8_t marker = 0x0C) {
  const auto pal = TestPalette();
  auto file = MakePcx(rle, {pal.begin(), pal.end()}, hres);
  file[128 + rle.size()] = marker;
  return file;
}

// Literal pixels (all below C0h) to pad run-length data to `n` bytes.
std::vector<uint8_t> Literals(size_t n, size_t seed = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i + seed) * 11 % 0xC0);
  return v;
}

// The sink's state and the screen as ShowPcxItem prepares them.
void PrepareSink(Program& p) {
  p.content.pcx = PcxSinkState{};
  p.content.pcx.header_pending = 1;
  p.content.pcx.bank_selected_last = 0;
  p.display.LowResPictureFlag = 0;
  BlackPalette(p);
  ClearScreen(p);
  SelectBank(p, 0);
}

// Feeds `stream` to the sink cut at the positions `cuts` (ascending).
void Feed(Program& p, const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts) {
  size_t from = 0;
  for (size_t cut : cuts) {
    PcxScreenSink(&p, stream.data() + from, static_cast<unsigned>(cut - from));
    from = cut;
  }
  PcxScreenSink(&p, stream.data() + from, static_cast<unsigned>(stream.size() - from));
}

// Cuts every `step` bytes from `first` on. The explode routine's first chunk always holds
// the whole header (4,096 bytes, or the whole item), so the cases never cut inside it.
std::vector<size_t> Every(size_t step, size_t size, size_t first = 0) {
  std::vector<size_t> cuts;
  for (size_t c = first + step; c < size; c += step) cuts.push_back(c);
  return cuts;
}

void ExpectDecoded(ReaderFixture& fx, const std::vector<uint8_t>& file) {
  const auto d = DecodePcxIndependently(file);
  const uint8_t* vram = fx.t.pc.vga.video_memory();
  for (size_t n = 0; n < d.memory.size(); ++n) ASSERT_EQ(vram[n], d.memory[n]) << "byte " << n;
  EXPECT_EQ(vram[d.memory.size()], 0) << "one byte too many";
}

TEST(PcxScreenSink, DecodesTheSameWhereverTheChunksAreCut) {
  std::vector<uint8_t> bank_run = Literals(65530);
  bank_run.insert(bank_run.end(), {0xD4, 0x99, 0x11});  // 20 bytes over the boundary at 65,536
  struct Case {
    const char* name;
    std::vector<uint8_t> rle;
    std::vector<size_t> cuts;  // positions in the file
  };
  const std::vector<Case> cases = {
      {"run count is the chunk's last byte", {0x01, 0xC5, 0x21, 0x05}, {130}},
      {"count and value in one chunk", {0x01, 0xC5, 0x21, 0x05}, {}},
      {"C0h with a value", {0xC0, 0x33, 0x07}, {129}},
      {"a count of 63 cut before its value", {0xFF, 0x44, 0x02}, {128 + 1}},
      {"header cut off in its own chunk", {0x09, 0xC2, 0x08}, {128}},
      {"byte by byte",
       {0x01, 0xC3, 0x30, 0xC0, 0x31, 0x02, 0xFF, 0x40, 0x03},
       Every(1, 128 + 9 + 769, 128)},
      {"run across a bank boundary", bank_run, Every(4096, 128 + bank_run.size() + 769)},
      {"run across a bank boundary, cut at its count", bank_run, {128 + 65530 + 1}},
  };
  for (F family : {F::kEt4000, F::kVesa, F::kS3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(FamilyName(family) + ": " + c.name);
      ReaderFixture fx(CardConfig(family));
      Program& p = fx.Start();
      UseFamily(p, family);
      const auto file = Pcx(c.rle);
      PrepareSink(p);
      Feed(p, file, c.cuts);
      ExpectDecoded(fx, file);
      EXPECT_EQ(p.display.LowResPictureFlag, 0);
    }
  }
}

TEST(PcxScreenSink, SpecialRunsAndTheBankBoundary) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  std::vector<uint8_t> rle = {0xC0, 0x33, 0xC5, 0x21};
  auto pad = Literals(65530 - 6);
  rle.insert(rle.end(), pad.begin(), pad.end());
  rle.insert(rle.end(), {0xD4, 0x99, 0x11});
  const auto file = Pcx(rle);
  PrepareSink(p);
  Feed(p, file, {128 + 3, 128 + 4 + pad.size() + 1});
  const uint8_t* vram = fx.t.pc.vga.video_memory();
  EXPECT_EQ(vram[0], 0x33);  // C0h: once
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(vram[i], 0x21);
  EXPECT_EQ(vram[6], pad[0]);
  for (uint32_t n = 65530; n < 65550; ++n) EXPECT_EQ(vram[n], 0x99) << n;
  EXPECT_EQ(vram[65529], pad.back());
  EXPECT_EQ(vram[65550], 0x11);
}

TEST(PcxScreenSink, AnEmptyLastChunkDecodesNothing) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  const auto file = Pcx({0xC3, 0x10, 0x20});
  PrepareSink(p);
  Feed(p, file, {});
  PcxScreenSink(&p, file.data() + file.size(), 0);
  ExpectDecoded(fx, file);
}

TEST(PcxScreenSink, NothingIsWrittenPastTheEndOfVideoMemory) {
  // 1 MB of 11h and then more: the extra bytes must not come round over bank 0.
  std::vector<uint8_t> rle;
  const size_t runs = (1u << 20) / 63;
  for (size_t i = 0; i < runs; ++i) rle.insert(rle.end(), {0xFF, 0x11});
  rle.insert(rle.end(), (1u << 20) - runs * 63, 0x11);
  for (int i = 0; i < 200; ++i) rle.insert(rle.end(), {0xFF, 0x22});
  const auto file = Pcx(rle);
  for (F family : {F::kEt4000, F::kS3, F::kVesa}) {
    SCOPED_TRACE(FamilyName(family));
    ReaderFixture fx(CardConfig(family));
    Program& p = fx.Start();
    UseFamily(p, family);
    PrepareSink(p);
    Feed(p, file, Every(4096, file.size()));
    const uint8_t* vram = fx.t.pc.vga.video_memory();
    for (uint32_t n = 0; n < (1u << 20); ++n) ASSERT_EQ(vram[n], 0x11) << "byte " << n;
  }
}

// ShowPcxItem on imploded items: the explode routine cuts the stream every 4,096 bytes.
struct ShowCase {
  const char* name;
  size_t file_bytes;        // whole file: 128 + run-length data + 769
  size_t run_count_at = 0;  // a run count byte at this file offset (0: none)
  uint8_t marker = 0x0C;
};

std::vector<uint8_t> SizedPcx(const ShowCase& c) {
  auto rle = Literals(c.file_bytes - 128 - 769, 7);
  if (c.run_count_at != 0) {
    rle[c.run_count_at - 128] = 0xCA;  // ten of the next byte
    rle[c.run_count_at - 128 + 1] = 0x5B;
  }
  return Pcx(rle, 640, c.marker);
}

TEST(ShowPcxItem, ThePaletteIsTheLast768BytesWhereverTheyLie) {
  const std::vector<ShowCase> cases = {
      {"palette inside the last chunk", 2 * 4096 + 1000},
      {"palette fills the last chunk", 2 * 4096 + 768},
      {"last chunk one byte short of the palette", 2 * 4096 + 767},
      {"palette over the last two chunks", 2 * 4096 + 100},
      {"an empty last chunk", 3 * 4096},
      {"a run count as the first chunk's last byte", 2 * 4096 + 1000, 4095},
      {"a trailer not starting with 0Ch", 2 * 4096 + 1000, 0, 0x77},
      {"a trailer not starting with 0Ch over two chunks", 2 * 4096 + 10, 0, 0x00},
  };
  const auto pal = TestPalette();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderFixture fx(CardConfig(F::kEt4000));
    const auto file = SizedPcx(c);
    ASSERT_EQ(file.size(), c.file_bytes);
    const uint32_t offset = fx.builder.Add(file);
    Program& p = fx.Start();
    UseFamily(p, F::kEt4000);
    ShowPcxItem(p, offset);
    for (size_t i = 0; i < 768; ++i)
      ASSERT_EQ(fx.t.pc.vga.dac()[i], pal[i] >> 2) << "DAC byte " << i;
    ExpectDecoded(fx, file);
    EXPECT_EQ(p.display.LowResPictureFlag, 0);
    EXPECT_EQ(fx.t.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
  }
}

TEST(ShowPcxItem, AHeaderOtherThan640SwitchesTo320x200First) {
  for (uint16_t hres : {320, 0, 641}) {
    SCOPED_TRACE("horizontal resolution " + std::to_string(hres));
    ReaderFixture fx(CardConfig(F::kVesa));
    auto rle = Literals(64000 - 3);
    rle.insert(rle.begin(), {0xC3, 0x2A});  // three pixels of 2Ah first
    const auto file = Pcx(rle, hres);
    const uint32_t offset = fx.builder.Add(file);
    Program& p = fx.Start();
    UseFamily(p, F::kVesa);
    std::memset(fx.t.pc.vga.video_memory(), 0xEE, 1u << 20);
    ShowPcxItem(p, offset);
    EXPECT_EQ(fx.t.pc.vga.mode(), platform::VideoMode::kVga320x200x256);
    EXPECT_EQ(p.display.LowResPictureFlag, 1);
    // Decoded linearly from the first byte of video memory.
    const auto d = DecodePcxIndependently(file);
    const uint8_t* vram = fx.t.pc.vga.video_memory();
    for (size_t n = 0; n < 64000; ++n) ASSERT_EQ(vram[n], d.memory[n]) << "byte " << n;
    platform::Frame frame;
    fx.t.pc.vga.Render(frame);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.pixels[0], 0x2A);
    EXPECT_EQ(frame.pixels[321], d.memory[321]);
    const auto pal = TestPalette();
    for (size_t i = 0; i < 768; ++i)
      ASSERT_EQ(fx.t.pc.vga.dac()[i], pal[i] >> 2) << "DAC byte " << i;
  }
}

TEST(ShowPcxItem, ADamagedPictureKeepsTheBlackPalette) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  const uint32_t offset = fx.builder.Add(Pcx(Literals(5000)));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  std::array<uint8_t, 768> pal{};
  pal.fill(40);
  LoadPalette(p, pal.data());
  // One byte into the stream its dictionary byte is read as the literal mode: a bad header.
  ShowPcxItem(p, offset + 1);
  EXPECT_EQ(fx.t.pc.vga.dac(), (std::array<uint8_t, 768>{}));
}

TEST(ShowPcxItem, ALaterPictureAt640ClearsTheFlag) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  const uint32_t low = fx.builder.Add(Pcx(Literals(100), 320));
  const uint32_t high = fx.builder.Add(Pcx(Literals(100), 640));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  ShowPcxItem(p, low);
  EXPECT_EQ(p.display.LowResPictureFlag, 1);
  SetVideoMode(p);
  ShowPcxItem(p, high);
  EXPECT_EQ(p.display.LowResPictureFlag, 0);
  EXPECT_EQ(fx.t.pc.vga.mode(), platform::VideoMode::kSvga640x480x256);
}

}  // namespace
}  // namespace mirl::test
