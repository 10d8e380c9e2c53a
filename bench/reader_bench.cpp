// The reader's costs on the sample issue, on the virtual PC (ET4000, 640x480x256, XMS
// screen store filled, mouse driver present) with a host of virtual time:
//   - explode of each item kind of the sample issue (the raw streams read from the built
//     program file through the issue tables, exploded from memory), beside zlib's inflate
//     of the same unpacked bytes (deflated at level 9 once, in the set-up);
//   - UnpackArticle of the longest article;
//   - a reader page turn (RestoreScreenBand + DrawReaderPage) of the page with the most
//     pictures and of a text-only page;
//   - the menu's return from the reader (the redraw sequence of OpenEntry after
//     ReadArticle);
//   - a hover move of the highlight (EraseHighlight + DrawHighlight) and one DrawPointer.
//
//   build/bench/reader_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/archive.h"
#include "content/screen_store.h"
#include "control/article_reader.h"
#include "control/menu.h"
#include "data/issue_tables.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/pointer.h"
#include "platform/pc.h"
#include "state/program.h"
#include "text/glyphs.h"
#include "text/toc_pages.h"
#include "xms/xms.h"

#ifndef MIRL_SAMPLE_DIR
#error "MIRL_SAMPLE_DIR names the build folder that holds MIRL#CD.EXE"
#endif

namespace {

using mirl::Program;
namespace dcl = mirl::dcl;
namespace platform = mirl::platform;

// ---------------------------------------------------------------------------------------
// The items of the sample issue, as raw streams.

struct Item {
  std::vector<uint8_t> packed;    // the imploded stream, exactly as stored
  std::vector<uint8_t> unpacked;  // what it explodes to
  std::vector<uint8_t> deflated;  // the unpacked bytes, zlib level 9
};

enum Kind { kArticle, kCel, kBackdrop, kTitle, kModule, kKindCount };
const char* const kKindNames[kKindCount] = {"article", "cel", "backdrop_pcx", "title_pcx",
                                            "module"};

struct MemoryStream {
  const uint8_t* input;
  size_t size;
  size_t at;
  std::vector<uint8_t>* grow;  // set: append the output here
  uint8_t* out;                // otherwise: copy the output here
};

int MemorySource(void* context, uint8_t* buffer, unsigned requested) {
  auto& s = *static_cast<MemoryStream*>(context);
  const size_t give = std::min<size_t>(requested, s.size - s.at);
  std::memcpy(buffer, s.input + s.at, give);
  s.at += give;
  return static_cast<int>(give);
}

int MemorySink(void* context, const uint8_t* data, unsigned length) {
  auto& s = *static_cast<MemoryStream*>(context);
  if (s.grow != nullptr) {
    s.grow->insert(s.grow->end(), data, data + length);
  } else {
    std::memcpy(s.out, data, length);
    s.out += length;
  }
  return 0;
}

dcl::ExplodeWorkArea g_work;

std::vector<uint8_t> ReadProgramFile() {
  const auto path = std::filesystem::path(MIRL_SAMPLE_DIR) / "MIRL#CD.EXE";
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream that starts `offset` bytes into the archive: its length is what explode
// consumes of the rest of the file.
Item LoadItem(const std::vector<uint8_t>& file, uint32_t offset) {
  const auto& index = mirl::data::kIssueTables.archive_index;
  const size_t start =
      file.size() - static_cast<size_t>(-static_cast<int64_t>(index.negatedSize)) + offset;
  Item item;
  MemoryStream probe{file.data() + start, file.size() - start, 0, &item.unpacked, nullptr};
  const auto result = dcl::Explode(MemorySource, &probe, MemorySink, &probe, g_work);
  if (result.status != dcl::ExplodeStatus::kOk) {
    std::fprintf(stderr, "item at archive offset %u: %s\n", offset,
                 dcl::ExplodeStatusText(result.status));
    std::exit(1);
  }
  item.packed.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                     file.begin() + static_cast<std::ptrdiff_t>(start + result.input_offset));
  uLongf size = compressBound(item.unpacked.size());
  item.deflated.resize(size);
  compress2(item.deflated.data(), &size, item.unpacked.data(), item.unpacked.size(), 9);
  item.deflated.resize(size);
  return item;
}

const std::vector<Item>& ItemsOf(int kind) {
  static const std::vector<std::vector<Item>> all = [] {
    const auto file = ReadProgramFile();
    const auto& t = mirl::data::kIssueTables;
    std::vector<std::vector<Item>> items(kKindCount);
    for (uint32_t slot = 0; slot < t.toc_lines; ++slot) {
      if (t.toc_slot_kinds[slot] == 1)
        items[kArticle].push_back(LoadItem(file, t.toc_slot_offsets[slot]));
    }
    for (uint32_t e = 0; e < t.picture_count; ++e) {
      items[kCel].push_back(
          LoadItem(file, t.archive_index.pictureSectionOffset + t.picture_directory[e].offset));
    }
    items[kBackdrop].push_back(LoadItem(file, t.archive_index.menuPictureOffset));
    items[kTitle].push_back(LoadItem(file, t.archive_index.titlePictureOffset));
    items[kModule].push_back(LoadItem(file, t.archive_index.moduleOffset));
    return items;
  }();
  return all[static_cast<size_t>(kind)];
}

void Totals(const std::vector<Item>& items, benchmark::State& state, bool deflated) {
  size_t unpacked = 0, packed = 0;
  for (const auto& item : items) {
    unpacked += item.unpacked.size();
    packed += deflated ? item.deflated.size() : item.packed.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * unpacked));
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["unpacked"] = static_cast<double>(unpacked);
  state.counters["packed"] = static_cast<double>(packed);
  state.SetLabel(kKindNames[state.range(0)]);
}

// Every item of the kind exploded from memory into memory, per iteration.
void BM_ExplodeItems(benchmark::State& state) {
  const auto& items = ItemsOf(static_cast<int>(state.range(0)));
  std::vector<std::vector<uint8_t>> out;
  for (const auto& item : items) out.emplace_back(item.unpacked.size() + dcl::kSinkChunk);
  for (auto _ : state) {
    for (size_t i = 0; i < items.size(); ++i) {
      MemoryStream s{items[i].packed.data(), items[i].packed.size(), 0, nullptr, out[i].data()};
      const auto result = dcl::Explode(MemorySource, &s, MemorySink, &s, g_work);
      if (result.status != dcl::ExplodeStatus::kOk) state.SkipWithError("explode failed");
      benchmark::DoNotOptimize(out[i].data());
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (std::memcmp(out[i].data(), items[i].unpacked.data(), items[i].unpacked.size()) != 0) {
      state.SkipWithError("bad output");
    }
  }
  Totals(items, state, false);
}

// The same unpacked bytes through zlib's inflate.
void BM_InflateItems(benchmark::State& state) {
  const auto& items = ItemsOf(static_cast<int>(state.range(0)));
  std::vector<std::vector<uint8_t>> out;
  for (const auto& item : items) out.emplace_back(item.unpacked.size());
  for (auto _ : state) {
    for (size_t i = 0; i < items.size(); ++i) {
      uLongf size = out[i].size();
      if (uncompress(out[i].data(), &size, items[i].deflated.data(), items[i].deflated.size()) !=
          Z_OK) {
        state.SkipWithError("inflate failed");
      }
      benchmark::DoNotOptimize(out[i].data());
    }
  }
  Totals(items, state, true);
}

void Kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind");
  for (int k = 0; k < kKindCount; ++k) b->Arg(k);
}

BENCHMARK(BM_ExplodeItems)->Apply(Kinds);
BENCHMARK(BM_InflateItems)->Apply(Kinds);

// Every item of the kind imploded with binary literals and 4 KB at the default level (as
// `dcl implode` packs by default) and at the best level, and as the packer does it (the
// best level, each item's header chosen: header 1).
void BM_ImplodeItems(benchmark::State& state) {
  const auto& items = ItemsOf(static_cast<int>(state.range(0)));
  const dcl::ImplodeOptions options =
      state.range(2) != 0
          ? dcl::kSmallestStream
          : dcl::ImplodeOptions{dcl::LiteralMode::kBinary, 4, static_cast<int>(state.range(1))};
  size_t unpacked = 0, packed = 0;
  for (auto _ : state) {
    unpacked = packed = 0;
    for (const auto& item : items) {
      const auto stream = dcl::Implode(item.unpacked, options);
      unpacked += item.unpacked.size();
      packed += stream.size();
      benchmark::DoNotOptimize(stream.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * unpacked));
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["unpacked"] = static_cast<double>(unpacked);
  state.counters["packed"] = static_cast<double>(packed);
  state.SetLabel(kKindNames[state.range(0)]);
}

void KindsAndLevels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "level", "header"});
  for (int k = 0; k < kKindCount; ++k) {
    b->Args({k, dcl::ImplodeOptions{}.level, 0});
    b->Args({k, dcl::kBestLevel, 0});
    b->Args({k, dcl::kBestLevel, 1});
  }
}
BENCHMARK(BM_ImplodeItems)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);

// The packer's share of building the issue: all 78 items imploded as it packs them (the
// best level, each item's header chosen), one core.
void BM_PackIssue(benchmark::State& state) {
  size_t packed = 0, count = 0;
  for (auto _ : state) {
    packed = count = 0;
    for (int kind = 0; kind < kKindCount; ++kind) {
      for (const auto& item : ItemsOf(kind)) {
        packed += dcl::Implode(item.unpacked, dcl::kSmallestStream).size();
        ++count;
      }
    }
  }
  state.counters["items"] = static_cast<double>(count);
  state.counters["packed"] = static_cast<double>(packed);
}
BENCHMARK(BM_PackIssue)->Unit(benchmark::kMillisecond);

// The floor the format allows for the sample's items, for the packed size to be measured
// against: each item packed with the exact parse (the best level with its header fixed)
// under each of the six headers in turn, the smallest kept. This does not go through the
// packer's choice of header, which prices the six at once. Also the floor with binary
// literals and 4 KB on every item (the header every stream of the original issue has).
void BM_ExactOptimum(benchmark::State& state) {
  size_t optimum = 0, usual = 0;
  for (auto _ : state) {
    optimum = usual = 0;
    for (int kind = 0; kind < kKindCount; ++kind) {
      for (const auto& item : ItemsOf(kind)) {
        size_t smallest = SIZE_MAX;
        for (const auto literals : {dcl::LiteralMode::kBinary, dcl::LiteralMode::kAscii}) {
          for (const unsigned dictionary_kb : {1u, 2u, 4u}) {
            const size_t size =
                dcl::Implode(item.unpacked, {literals, dictionary_kb, dcl::kBestLevel}).size();
            smallest = std::min(smallest, size);
            if (literals == dcl::LiteralMode::kBinary && dictionary_kb == 4) usual += size;
          }
        }
        optimum += smallest;
      }
    }
  }
  state.counters["optimum"] = static_cast<double>(optimum);
  state.counters["optimum_00_06"] = static_cast<double>(usual);
}
BENCHMARK(BM_ExactOptimum)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------------
// The reader on the virtual PC.

// Virtual time: a wait moves the clock to its deadline at once; no input ever arrives.
class VirtualHost : public platform::HostPort {
 public:
  uint64_t NowUs() override { return now_us_; }
  void WaitUntil(platform::Pc&, uint64_t deadline_us, platform::WaitReason) override {
    if (deadline_us > now_us_) now_us_ = deadline_us;
  }
  void ConsoleOutput(std::string_view) override {}

 private:
  uint64_t now_us_ = 0;
};

struct Reader {
  Reader() : drive_c(MakeDriveC()), pc(Config(drive_c), host) {
    program = std::make_unique<Program>(pc, mirl::data::kIssueTables);
    Program& p = *program;
    // The program's own set-up as the start-up leaves it: the ET4000 and its mode, the
    // store filled, the mouse driver set, the table-of-contents index, the menu palette.
    p.control.AdapterId = 3;
    p.control.ModeWord = 0x2E;
    mirl::SetVideoMode(p);
    mirl::XmsDetect(p);
    mirl::BuildScreenStore(p);
    mirl::MouseSetup(p);
    mirl::RestoreScreen(p);
    mirl::BuildTocIndex(p);
  }
  ~Reader() {
    std::error_code ec;
    std::filesystem::remove_all(drive_c, ec);
  }
  static std::filesystem::path MakeDriveC() {
    auto c = std::filesystem::temp_directory_path() / ("mirl-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(c);
    return c;
  }
  static platform::PcConfig Config(const std::filesystem::path& c) {
    platform::PcConfig config;
    config.drive_c = c;
    config.program_file = std::filesystem::path(MIRL_SAMPLE_DIR) / "MIRL#CD.EXE";
    return config;
  }

  std::filesystem::path drive_c;
  VirtualHost host;
  platform::Pc pc;
  std::unique_ptr<Program> program;
};

Program& TheReader() {
  static Reader reader;
  return *reader.program;
}

// Bytes of the page that `page` of the unpacked article shows: from its start to the next
// page's start (or the text's end).
struct PageSpan {
  uint16_t slot = 0;
  uint16_t page = 0;
  int pictures = 0;
  int glyphs = 0;
};

PageSpan Survey(Program& p, bool most_pictures) {
  const auto& t = p.issue;
  PageSpan best;
  bool found = false;
  for (uint16_t slot = 0; slot < t.toc_lines; ++slot) {
    if (t.toc_slot_kinds[slot] != 1) continue;
    mirl::UnpackArticle(p, t.toc_slot_offsets[slot]);
    const auto& c = p.content;
    size_t end = 0;
    while (c.ArticleBuffer[end] != 0) ++end;
    for (uint16_t page = 0; page <= c.ArticleLastPage; ++page) {
      const size_t from = c.ArticlePageStarts[page];
      const size_t to = page < c.ArticleLastPage ? c.ArticlePageStarts[page + 1] : end;
      PageSpan span{slot, page, 0, 0};
      for (size_t i = from; i < to; ++i) {
        const uint8_t b = c.ArticleBuffer[i];
        if (b == mirl::MarkPicture) ++span.pictures;
        else if (b >= 0x20 && b < mirl::MarkHighlight) ++span.glyphs;
      }
      const bool better = most_pictures
                              ? span.pictures > best.pictures
                              : span.pictures == 0 && (!found || span.glyphs > best.glyphs);
      if (better) {
        best = span;
        found = true;
      }
    }
  }
  return best;
}

void OpenPage(Program& p, const PageSpan& span) {
  p.control.CurrentSlot = span.slot;
  mirl::UnpackArticle(p, p.issue.toc_slot_offsets[span.slot]);
  p.text.ArticlePage = span.page;
}

void PageTurn(benchmark::State& state, bool most_pictures) {
  Program& p = TheReader();
  const PageSpan span = Survey(p, most_pictures);
  OpenPage(p, span);
  for (auto _ : state) {
    mirl::RestoreScreenBand(p);
    mirl::DrawReaderPage(p);
  }
  state.counters["slot"] = span.slot;
  state.counters["page"] = span.page + 1;
  state.counters["pictures"] = span.pictures;
  state.counters["glyphs"] = span.glyphs;
}

void BM_PageTurnMostPictures(benchmark::State& state) { PageTurn(state, true); }

// The yardstick for the text page turn: the same page's 20 lines drawn by a linear glyph
// blitter into a flat 640x480 buffer (each glyph row one 8-byte word: the set pixels from
// the row's mask, the others as they were; the pen and colours as the reader moves them),
// with no banks, no clipping, no band restore and no virtual card.
constexpr auto kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned column = 0; column < 8; ++column) {
      if ((bits & (0x80u >> column)) != 0) masks[bits] |= uint64_t{0xFF} << (8 * column);
    }
  }
  return masks;
}();

void BM_LinearBlitTextPage(benchmark::State& state) {
  Program& p = TheReader();
  const PageSpan span = Survey(p, false);
  OpenPage(p, span);
  const uint8_t* text = p.content.ArticleBuffer.data() + p.content.ArticlePageStarts[span.page];
  const uint8_t* font = p.issue.font;
  static std::vector<uint8_t> screen(640 * 480);
  for (auto _ : state) {
    unsigned x = 10, y = 100, lines = 0;
    uint8_t colour = p.text.TextColour;
    uint64_t fill = uint64_t{0x0101010101010101} * colour;
    for (const uint8_t* at = text; *at != 0 && *at != 0x1A; ++at) {
      const uint8_t b = *at;
      if (b == 0x0A) continue;
      if (b == mirl::MarkHighlight || b == mirl::MarkEmphasis || b == mirl::MarkNormal) {
        colour = b == mirl::MarkNormal      ? p.text.TextColour
                 : b == mirl::MarkHighlight ? mirl::kHighlightColour
                                            : mirl::kEmphasisColour;
        fill = uint64_t{0x0101010101010101} * colour;
        continue;
      }
      if (b == 0x0D) {
        if (++lines == 20) break;
        x = 10;
        y += 15;
        continue;
      }
      if (x <= 632) {
        uint8_t* row = screen.data() + 640 * y + x;
        for (int r = 0; r < 16; ++r, row += 640) {
          const uint64_t mask = kRowMasks[font[16 * b + r]];
          uint64_t pixels;
          std::memcpy(&pixels, row, sizeof pixels);
          pixels = (pixels & ~mask) | (fill & mask);
          std::memcpy(row, &pixels, sizeof pixels);
        }
      }
      x += 8;
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["slot"] = span.slot;
  state.counters["page"] = span.page + 1;
  state.counters["glyphs"] = span.glyphs;
}
BENCHMARK(BM_LinearBlitTextPage)->Unit(benchmark::kMicrosecond);
void BM_PageTurnTextOnly(benchmark::State& state) { PageTurn(state, false); }
BENCHMARK(BM_PageTurnMostPictures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTurnTextOnly)->Unit(benchmark::kMicrosecond);

// UnpackArticle of the longest article: slot 70.
void BM_UnpackLongestArticle(benchmark::State& state) {
  Program& p = TheReader();
  constexpr uint16_t kSlot = 70;
  uint32_t lines = 0;
  for (auto _ : state) {
    mirl::UnpackArticle(p, p.issue.toc_slot_offsets[kSlot]);
    benchmark::DoNotOptimize(p.content.ArticleBuffer.data());
  }
  for (uint32_t i = 0; i < p.content.article_write_position; ++i)
    lines += p.content.ArticleBuffer[i] == 0x0D;
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * p.content.article_write_position));
  state.counters["bytes"] = p.content.article_write_position;
  state.counters["lines"] = lines;
  state.counters["pages"] = p.content.ArticleLastPage + 1;
}
BENCHMARK(BM_UnpackLongestArticle)->Unit(benchmark::kMicrosecond);

// The menu on page 1 with an article of it selected, as ReadArticle leaves it.
void MenuWithArticleSelected(Program& p) {
  p.text.TocPage = 0;
  p.control.CurrentSlot = 27;
  mirl::RestoreScreenBand(p);
  mirl::DrawTocPage(p);
  mirl::DrawHighlight(p);
}

// OpenEntry after ReadArticle has returned: the whole redraw of the menu.
void BM_MenuReturn(benchmark::State& state) {
  Program& p = TheReader();
  MenuWithArticleSelected(p);
  for (auto _ : state) {
    mirl::ScreenOff(p);
    mirl::CapturePointerBackground(p);
    mirl::RestoreScreenBand(p);
    mirl::DrawTocPage(p);
    mirl::CapturePointerBackground(p);
    mirl::DrawHighlight(p);
    mirl::CapturePointerBackground(p);
    mirl::HidePointer(p);
    mirl::DrawPageButtons(p);
    mirl::ScreenOn(p);
  }
}
BENCHMARK(BM_MenuReturn)->Unit(benchmark::kMicrosecond);

// The highlight moves from one entry to its neighbour and back.
void BM_HoverMove(benchmark::State& state) {
  Program& p = TheReader();
  MenuWithArticleSelected(p);
  uint16_t next = 28;
  for (auto _ : state) {
    mirl::EraseHighlight(p);
    p.control.CurrentSlot = next;
    mirl::DrawHighlight(p);
    next = next == 28 ? 27 : 28;
  }
}
BENCHMARK(BM_HoverMove)->Unit(benchmark::kMicrosecond);

// One pointer update: the arrow moves by a few pixels over the table of contents.
void BM_DrawPointer(benchmark::State& state) {
  Program& p = TheReader();
  MenuWithArticleSelected(p);
  bool odd = false;
  for (auto _ : state) {
    mirl::DrawPointer(p, odd ? 303 : 300, odd ? 202 : 200, mirl::ArrowPointer);
    odd = !odd;
  }
}
BENCHMARK(BM_DrawPointer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
