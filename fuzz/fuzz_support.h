#pragma once
// Shared pieces of the fuzz targets: the bytes of an input taken from the front, a reader on
// a fresh virtual PC (the tests' ReaderFixture) set up for one run, and the small items the
// targets put beside the fuzzed one. Every target is a FuzzOne function, called by its
// libFuzzer entry and by the regression test of the ordinary test suite.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "display/modes.h"
#include "fuzz_targets.h"
#include "reader_fixture.h"

namespace mirl::fuzz {

// A broken invariant: says which and stops, as a sanitizer would.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

// Values from the front of the input; an input that runs out gives zeros.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    const uint8_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  std::vector<uint8_t> Rest() {
    std::vector<uint8_t> rest(data_ + pos_, data_ + size_);
    pos_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The adapter of a run: ids 0 to 22 are the families, the emulated card the same one; 23 and
// more stand for a damaged settings file (the card is an ET4000).
inline platform::PcConfig ConfigForAdapter(uint8_t adapter_id) {
  platform::PcConfig config;
  config.adapter = adapter_id < platform::kAdapterFamilyCount
                       ? static_cast<platform::AdapterFamily>(adapter_id)
                       : platform::AdapterFamily::kEt4000;
  return config;
}

// The program's adapter choice as the settings would give it, and the family's mode set.
inline void UseAdapter(Program& p, uint8_t adapter_id) {
  p.control.AdapterId = adapter_id;
  p.control.ModeWord = adapter_id < ModeTable.size() ? ModeTable[adapter_id] : 0x0013;
  SetVideoMode(p);
}

// A font whose glyphs set every pixel of their cell, so that every drawn glyph writes.
inline void SolidFont(data::IssueTables& tables) {
  std::memset(tables.font, 0xFF, sizeof(tables.font));
}

// A small CEL picture: w x h pixels of a pattern with transparent holes.
inline std::vector<uint8_t> SmallCel(uint16_t w, uint16_t h) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 1 + i % 200);
  return test::MakeCel(w, h, pixels);
}

// A 640-wide PCX: `rows` rows of runs and single bytes, then the palette.
inline std::vector<uint8_t> SmallPcx(unsigned rows, uint16_t hres = 640) {
  std::vector<uint8_t> rle;
  for (unsigned r = 0; r < rows; ++r) {
    for (int i = 0; i < 10; ++i) {
      rle.push_back(0xFF);  // a run of 63
      rle.push_back(static_cast<uint8_t>(r + i));
    }
    for (int i = 0; i < 10; ++i) rle.push_back(static_cast<uint8_t>(i * 3));  // literals
  }
  std::vector<uint8_t> palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i);
  return test::MakePcx(rle, palette, hres);
}

// Chunk lengths for feeding a sink directly: `pattern` 0 gives the explode routine's 4,096
// bytes; others give lengths from 1 to 4,096 that change from chunk to chunk.
class ChunkSplitter {
 public:
  explicit ChunkSplitter(uint8_t pattern) : state_(pattern) {}
  unsigned Next() {
    if (state_ == 0) return 4096;
    state_ = static_cast<uint8_t>(state_ * 37 + 11);
    return 1u + (state_ & 0x80 ? state_ * 16u : state_ % 29u);
  }

 private:
  uint8_t state_;
};

template <typename Sink>
void FeedInChunks(Program& p, const std::vector<uint8_t>& item, uint8_t pattern, Sink sink) {
  ChunkSplitter split(pattern);
  size_t pos = 0;
  while (pos < item.size()) {
    const size_t n = std::min<size_t>(split.Next(), item.size() - pos);
    if (sink(&p, item.data() + pos, static_cast<unsigned>(n)) != 0) return;
    pos += n;
  }
}

// The bytes of a host file, or empty.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string s = test::ReadHostFile(path);
  return {s.begin(), s.end()};
}

// Explodes a stream held in memory; false when it does not decode whole.
bool ExplodeBytes(std::span<const uint8_t> packed, std::vector<uint8_t>& out);

}  // namespace mirl::fuzz
