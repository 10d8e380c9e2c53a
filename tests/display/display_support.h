#pragma once
// Helpers of the display, picture and text tests: a reader on a chosen SuperVGA family,
// an independent PCX decoder and glyph painter to compare screens with, and the sample
// issue (its own tables and program file) run in the test's process.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/modes.h"
#include "platform/pc.h"
#include "reader_fixture.h"
#include "state/program.h"
#include "support/run_program.h"

namespace mirl::test {

inline constexpr uint32_t kScreenBytes = 640u * 480u;

inline platform::PcConfig CardConfig(platform::AdapterFamily family, uint32_t xms_kb = 16384) {
  platform::PcConfig c;
  c.adapter = family;
  c.xms_free_kb = xms_kb;
  return c;
}

// The settings a first run would write for `family`: its AdapterId and its ModeTable word;
// then the 640x480x256 mode is set as at start-up.
inline void UseFamily(Program& p, platform::AdapterFamily family) {
  p.control.AdapterId = static_cast<uint8_t>(family);
  p.control.ModeWord = ModeTable[static_cast<size_t>(family)];
  SetVideoMode(p);
}

inline std::string FamilyName(platform::AdapterFamily family) {
  return std::string(platform::AdapterFamilyName(family));
}

// A PCX file decoded the plain way: every byte after the 128-byte header through the run
// rules into linear memory (the trailer too), and the last 768 bytes as the palette.
struct DecodedPcx {
  uint16_t hres = 0;
  std::vector<uint8_t> memory;
  std::array<uint8_t, 768> palette{};
};

inline DecodedPcx DecodePcxIndependently(const std::vector<uint8_t>& file) {
  DecodedPcx d;
  if (file.size() < 128 + 768) return d;
  d.hres = static_cast<uint16_t>(file[12] | (file[13] << 8));
  for (size_t i = 128; i < file.size();) {
    const uint8_t b = file[i++];
    if (b < 0xC0) {
      d.memory.push_back(b);
    } else if (i < file.size()) {
      const size_t count = (b & 0x3F) == 0 ? 1 : (b & 0x3F);
      d.memory.insert(d.memory.end(), count, file[i++]);
    }
  }
  std::memcpy(d.palette.data(), file.data() + file.size() - 768, 768);
  return d;
}

// A font in which every glyph has its own bit pattern (0 and 20h blank, as the issue's).
inline void FillDistinctFont(uint8_t* font) {
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 16; ++r)
      font[16 * c + r] =
          (c == 0 || c == 0x20) ? 0 : static_cast<uint8_t>((c * 37 + r * 73 + 0x5A) ^ (r << 4));
}

// Paints a glyph into a 640x480 (or larger) linear image as the reader's DrawGlyph does:
// the set bits of the 8x16 cell in `colour`, the cell clipped to the screen.
inline void PaintGlyph(std::vector<uint8_t>& screen, const uint8_t* font, uint8_t code,
                       uint8_t colour, int x, int y) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c)
      if ((font[16 * code + r] >> (7 - c)) & 1)
        if (x + c < 640 && y + r < 480) screen[static_cast<size_t>(640 * (y + r) + x + c)] = colour;
}

inline std::vector<uint8_t> ScreenCopy(const platform::Pc& pc) {
  return {pc.vga.video_memory(), pc.vga.video_memory() + kScreenBytes};
}

// Index of the first differing byte of two screens in a rectangle, or -1.
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            int x0 = 0, int y0 = 0, int x1 = 640, int y1 = 480) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t n = static_cast<size_t>(640 * y + x);
      if (a[n] != b[n]) return static_cast<long>(n);
    }
  return -1;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The built sample program file.
inline std::filesystem::path SampleProgramFile() { return BinaryDir() / "MIRL#CD.EXE"; }

// An item of the sample issue as `mirlpack extract` writes it (the build extracts them once).
inline std::vector<uint8_t> SampleItem(const std::string& name) {
  const auto path = SampleItemsDir() / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return ReadBytes(path);
}

}  // namespace mirl::test

#ifdef MIRL_HAVE_SAMPLE_ISSUE
namespace mirl::test {

// The reader with the sample issue's own tables, its program file on drive D:, on a
// fresh PC of `config`'s family, in the family's 640x480x256 mode.
struct SampleReader {
  explicit SampleReader(platform::PcConfig config = {}) : t(std::move(config)) {
    std::filesystem::copy_file(SampleProgramFile(), t.config_.program_file,
                               std::filesystem::copy_options::overwrite_existing);
    program = std::make_unique<Program>(t.pc, data::kIssueTables);
    UseFamily(*program, t.config_.adapter);
  }
  Program& p() { return *program; }
  TestPc t;
  std::unique_ptr<Program> program;
};

}  // namespace mirl::test
#endif
