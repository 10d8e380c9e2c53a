// The converters of mirlpack one by one: PNG reading and palette mapping, the PCX and CEL
// writers, fonts, palettes and the text notation.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "base/error.h"
#include "mirlpack/pack_fixture.h"
#include "source/font.h"
#include "source/markup.h"
#include "source/pictures.h"
#include "source/png_io.h"

namespace mirl::pack {
namespace {

// A PNG of `format` (libpng's simplified formats) from raw samples.
Bytes WritePng(uint32_t width, uint32_t height, uint32_t format, const void* samples) {
  // libpng's two-pass use: with a null buffer the first call only reports the size needed, the
  // second writes and sets `size` to the bytes written, to which the buffer is cut. The version
  // field must be set or libpng refuses the structure. A row stride of 0 means rows without
  // padding.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, samples, 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, samples, 0, nullptr));
  out.resize(size);
  return out;
}

// The order of these three matters: kMenu is computed from kPalette at start-up, and kMatch keeps
// the addresses of both, so they must live as long as any mapping that uses it.
const Palette8 kPalette = testing::TestPalette();
const Palette6 kMenu = ToSixBit(kPalette);
const PaletteMatch kMatch{&kPalette, &kMenu};

// The palette is a flat array of three bytes per entry: index 17 reads the bytes 51, 52 and 53.
// The index must be below 256.
std::array<uint8_t, 3> Colour(unsigned index) {
  return {kPalette[index * 3], kPalette[index * 3 + 1], kPalette[index * 3 + 2]};
}

// The same four palette colours, stored as 8-bit RGB, RGBA and 16-bit RGB, must all lead back to
// the indices they came from, the first and last entry included.
TEST(PngMapping, EveryColourTypeFindsTheSameIndices) {
  const unsigned indices[4] = {0, 17, 130, 255};
  std::vector<uint8_t> rgb, rgba, rgb16;
  for (unsigned index : indices) {
    for (uint8_t c : Colour(index)) {
      rgb.push_back(c);
      rgba.push_back(c);
      rgb16.push_back(c);  // written below as 16-bit c * 257
    }
    rgba.push_back(255);
  }
  std::vector<uint16_t> wide(rgb16.begin(), rgb16.end());
  // Multiplying by 257 repeats the byte in both halves of the word: 200 becomes 0xC8C8 and 255
  // becomes 65535, so the full range is kept.
  for (auto& v : wide) v = static_cast<uint16_t>(v * 257);
  struct Case {
    const char* name;
    Bytes png;
  };
  const Case cases[] = {
      {"rgb", WritePng(4, 1, PNG_FORMAT_RGB, rgb.data())},
      {"rgba", WritePng(4, 1, PNG_FORMAT_RGBA, rgba.data())},
      {"rgb16", WritePng(4, 1, PNG_FORMAT_LINEAR_RGB, wide.data())},
  };
  for (const auto& c : cases) {
    const PngPicture picture = DecodePng(c.png, c.name);
    ASSERT_EQ(picture.width, 4u) << c.name;
    // The last argument turns dithering off, so each pixel is matched for itself.
    const auto mapped = MapToPalette(picture, kMatch, IndexRule::kAll, false);
    EXPECT_EQ(mapped, (std::vector<uint8_t>{0, 17, 130, 255})) << c.name;
  }
}

TEST(PngMapping, GreyPicturesTakeTheNearestColour) {
  const uint8_t grey[3] = {0, 128, 255};
  const PngPicture picture = DecodePng(WritePng(3, 1, PNG_FORMAT_GRAY, grey), "grey");
  // Bytes 4 to 7 are the second pixel: a grey sample is spread over the colour channels, and a
  // picture without alpha comes out opaque.
  EXPECT_EQ(picture.rgba[4], 128);
  EXPECT_EQ(picture.rgba[5], 128);
  EXPECT_EQ(picture.rgba[7], 255);
  const auto mapped = MapToPalette(picture, kMatch, IndexRule::kAll, false);
  for (size_t i = 0; i < 3; ++i) {
    // Brute force: no entry is nearer than the one chosen.
    const auto chosen = Colour(mapped[i]);
    // Squared distance over the three channels. The comparison below is >=, so where several
    // entries are equally near, the mapping may choose any of them.
    auto distance = [&](const std::array<uint8_t, 3>& c) {
      long d = 0;
      for (int k = 0; k < 3; ++k) d += (long{c[k]} - grey[i]) * (long{c[k]} - grey[i]);
      return d;
    };
    for (unsigned j = 0; j < 256; ++j)
      ASSERT_GE(distance(Colour(j)), distance(chosen)) << i << " " << j;
  }
}

TEST(PngMapping, CelPicturesKeepZeroForTransparentPixelsOnly) {
  // Opaque black is entry 0's colour nearly; a CEL may not use 0 for it.
  const uint8_t rgba[] = {0, 0, 28, 255, 0, 0, 28, 0, 200, 10, 10, 0};
  const PngPicture picture = DecodePng(WritePng(3, 1, PNG_FORMAT_RGBA, rgba), "cel");
  const auto cel = MapToPalette(picture, kMatch, IndexRule::kTransparentZero, false);
  EXPECT_NE(cel[0], 0);
  EXPECT_EQ(cel[1], 0);
  EXPECT_EQ(cel[2], 0);
  // With kAll, index 0 is an ordinary colour, so the opaque pixel gets its exact match.
  const auto full = MapToPalette(picture, kMatch, IndexRule::kAll, false);
  EXPECT_EQ(full[0], 0);  // entry 0 is (0, 0, 28)
}

TEST(PngMapping, IndexedWithTheIssuePaletteKeepsIndicesEvenZero) {
  const std::vector<uint8_t> pixels = {0, 1, 2, 0, 255, 9};
  // As given, and as extract writes CEL pictures (the 6-bit palette expanded).
  for (const Palette8& palette : {kPalette, ExpandSixBit(kMenu)}) {
    const Bytes png = EncodeIndexedPng(3, 2, pixels, palette);
    const auto mapped =
        MapToPalette(DecodePng(png, "p"), kMatch, IndexRule::kTransparentZero, false);
    EXPECT_EQ(mapped, pixels);
  }
  // Another palette: mapped by colour (here entry 0 would show entry 5's colour).
  Palette8 other = kPalette;
  // One changed entry is enough to make it a foreign palette. Pixel 0 now shows entry 5's colour
  // and must map to 5, while pixel 1 keeps its colour and so its index.
  std::memcpy(other.data(), &kPalette[5 * 3], 3);
  const auto mapped = MapToPalette(DecodePng(EncodeIndexedPng(3, 2, pixels, other), "p"), kMatch,
                                   IndexRule::kAll, false);
  EXPECT_EQ(mapped[0], 5);
  EXPECT_EQ(mapped[1], 1);
}

TEST(PngMapping, DitheringIsDeterministicAndMixesColours) {
  // A flat colour between entries: without dithering one index, with it several.
  std::vector<uint8_t> rgb(64 * 16 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 130;
    rgb[i + 1] = 45;
    rgb[i + 2] = 77;
  }
  const PngPicture picture = DecodePng(WritePng(64, 16, PNG_FORMAT_RGB, rgb.data()), "flat");
  const auto plain = MapToPalette(picture, kMatch, IndexRule::kAll, false);
  const auto dithered = MapToPalette(picture, kMatch, IndexRule::kAll, true);
  // Without dithering all 1024 pixels share one index, so the count of the first pixel's index
  // equals the size; with dithering it must be smaller.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), plain[0]), static_cast<long>(plain.size()));
  EXPECT_NE(std::count(dithered.begin(), dithered.end(), dithered[0]),
            static_cast<long>(dithered.size()));
  // A second run over the same picture must agree pixel for pixel; random noise without a fixed
  // seed would break reproducible builds.
  EXPECT_EQ(MapToPalette(picture, kMatch, IndexRule::kAll, true), dithered);
  // The average colour stays close to the wanted one.
  long red = 0;
  for (uint8_t index : dithered) red += Colour(index)[0];
  // Only red is averaged: the mean over the 1024 pixels must lie between 126 and 134 for the
  // wanted 130.
  EXPECT_NEAR(static_cast<double>(red) / static_cast<double>(dithered.size()), 130.0, 4.0);
}

TEST(PngMapping, DamagedPngIsAnErrorNamingTheFile) {
  Bytes png = EncodeIndexedPng(2, 2, {1, 2, 3, 4}, kPalette);
  png[png.size() / 2] ^= 0xFF;  // inside the palette or the data: a CRC error
  try {
    DecodePng(png, "pics/x.png");
    FAIL() << "no error";
  } catch (const PackError& error) {
    // rfind with position 0 looks at the start alone, so this demands that the message begins with
    // the file's name; text after the prefix is left open.
    EXPECT_EQ(std::string(error.what()).rfind("pics/x.png: is not a valid PNG file", 0), 0u)
        << error.what();
  }
}

// PCX run-length data of one line, after the 128-byte header and before the trailer.
Bytes PcxRuns(const std::vector<uint8_t>& line) {
  std::vector<uint8_t> pixels(320 * 200, 0x11);
  std::copy(line.begin(), line.end(), pixels.begin());
  const Bytes pcx = EncodePcx(320, 200, pixels, kPalette);
  // The first line's runs end where the second line's (one run of 0x11 * 63 ...) begin;
  // the tests below keep the rest of line 0 as 0x11 too and look at the first bytes.
  return Bytes(pcx.begin() + 128, pcx.begin() + 128 + 12);
}

TEST(PcxWriter, RunsAndSingleHighBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> line;
    std::vector<uint8_t> first_bytes;
  };
  // A byte of C0h or more is a run count, C0h plus 1 to 63, so a single pixel of such a value
  // needs a run of one: C0h is written C1 C0. BFh is the highest value that can stand for itself.
  // Each case ends with FF 11, the first full run of 63 from the filler.
  const Case cases[] = {
      {"single low byte", {0x05}, {0x05, 0xFF, 0x11}},
      {"single C0h", {0xC0}, {0xC1, 0xC0, 0xFF, 0x11}},
      {"single FFh", {0xFF}, {0xC1, 0xFF, 0xFF, 0x11}},
      {"pair", {0x22, 0x22}, {0xC2, 0x22, 0xFF, 0x11}},
      {"BFh stays literal", {0xBF, 0x01}, {0xBF, 0x01, 0xFF, 0x11}},
  };
  for (const auto& c : cases) {
    const Bytes runs = PcxRuns(c.line);
    // Compares as many bytes as the case lists, at most four of the twelve.
    EXPECT_TRUE(std::equal(c.first_bytes.begin(), c.first_bytes.end(), runs.begin())) << c.name;
  }
}

TEST(PcxWriter, HeaderTrailerAndRunsStopAtLineEnds) {
  // C5h is itself in the range of run counts, so a decoder that mixed up counts and values would
  // lose its place here.
  std::vector<uint8_t> pixels(640 * 480, 0xC5);
  const Bytes pcx = EncodePcx(640, 480, pixels, kPalette);
  const uint8_t header[] = {0x0A, 5,    1,    8,    0,    0,    0,    0,
                            0x7F, 0x02, 0xDF, 0x01, 0x80, 0x02, 0xE0, 0x01};
  EXPECT_EQ(0, std::memcmp(pcx.data(), header, sizeof header));
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(pcx[66], 0x80);
  EXPECT_EQ(pcx[67], 0x02);
  // 640 = 10 runs of 63 and one of 10, per line.
  const size_t line_bytes = 11 * 2;
  // 128 + 480 * 22 + 769 = 11457 bytes. The exact size shows that no run crosses a line end: the
  // pixels are all alike, and runs that did cross would give a shorter file.
  ASSERT_EQ(pcx.size(), 128 + 480 * line_bytes + 769);
  EXPECT_EQ(pcx[128 + 18], 0xFF);
  // The eleventh run of the line holds the 10 pixels left over after 630: C0h + 10 = CAh.
  EXPECT_EQ(pcx[128 + 20], 0xCA);
  EXPECT_EQ(pcx[128 + 22], 0xFF);  // the next line starts a run of its own
  EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);
  EXPECT_EQ(0, std::memcmp(&pcx[pcx.size() - 768], kPalette.data(), 768));
  DecodedPicture back;
  std::string problem;
  ASSERT_TRUE(DecodePcx(pcx, back, problem)) << problem;
  EXPECT_EQ(back.pixels, pixels);
}

TEST(CelWriter, HeaderAndSixBitPalette) {
  const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5};
  const Bytes cel = EncodeCel(3, 2, pixels, kMenu);
  // 32 bytes of header, 768 of palette and 3 * 2 pixels.
  ASSERT_EQ(cel.size(), 806u);
  const uint8_t header[16] = {0x19, 0x91, 3, 0, 2, 0, 0, 0, 0, 0, 8, 0, 6, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(cel.data(), header, 16));
  for (size_t i = 16; i < 32; ++i) EXPECT_EQ(cel[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(&cel[32], kMenu.data(), 768));
  DecodedPicture back;
  std::string problem;
  ASSERT_TRUE(DecodeCel(cel.data(), cel.size(), back, problem)) << problem;
  EXPECT_EQ(back.pixels, pixels);
  // One missing pixel byte is enough for the decoder to refuse the picture; it does not fill the
  // gap.
  EXPECT_FALSE(DecodeCel(cel.data(), cel.size() - 1, back, problem));
}

Bytes Gzip(const Bytes& data) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
  // format.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The extra 1024 bytes leave room for data that does not shrink, so one call with Z_FINISH can
  // end the stream; with too little room it would not return Z_STREAM_END.
  Bytes out(data.size() + 1024);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(FontReader, RawPsf1Psf2AndGzip) {
  Bytes glyphs(512 * 16);
  // The term i >> 8 changes the pattern from one block of 256 bytes to the next. Without it the
  // bytes would repeat every 256, and a reader starting a whole block too late would still seem
  // right.
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  // Of the 512 glyphs the font keeps the first 256, at 16 rows each: 4096 bytes.
  const Font8x16 expected = [&] {
    Font8x16 font{};
    std::copy(glyphs.begin(), glyphs.begin() + 4096, font.begin());
    return font;
  }();
  // Mode bit 0 of PSF1 announces 512 glyphs, and the last header byte is the glyph height.
  Bytes psf1 = {0x36, 0x04, 0x01, 16};
  psf1.insert(psf1.end(), glyphs.begin(), glyphs.end());
  // PSF2 uses little-endian 32-bit fields: a header size of 32, then from byte 16 the glyph count
  // 0x200 = 512, 16 bytes per glyph, height 16 and width 8. The width is at byte 28, which the
  // `wide` case changes.
  Bytes psf2 = {0x72, 0xB5, 0x4A, 0x86, 0,  0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                0,    2,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
  psf2.insert(psf2.end(), glyphs.begin(), glyphs.end());
  const Bytes raw(glyphs.begin(), glyphs.begin() + 4096);
  for (const Bytes& file : {raw, psf1, psf2, Gzip(psf1), Gzip(psf2), Gzip(raw)}) {
    EXPECT_EQ(ParseFont(file, "f"), expected);
  }
  Bytes tall = psf1;
  tall[3] = 14;
  Bytes wide = psf2;
  wide[28] = 9;
  Bytes few = psf1;
  // The header still announces 512 glyphs, but the data end after 100.
  few.resize(4 + 100 * 16);
  Bytes broken_gzip = Gzip(raw);
  broken_gzip.resize(broken_gzip.size() / 2);
  for (const auto& [file, message] :
       std::vector<std::pair<Bytes, std::string>>{{tall, "14-row glyphs"},
                                                  {wide, "9x16 glyphs"},
                                                  {few, "fewer than 256 glyphs"},
                                                  {broken_gzip, "gzip"}}) {
    try {
      ParseFont(file, "font.psf");
      // ADD_FAILURE records the failure and goes on, so the remaining files are tried as well.
      ADD_FAILURE() << message;
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(JascPalette, ReadsEntriesAndFillsTheRestBlack) {
  const Palette8 palette = ParseJascPalette("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n255 0 7\r\n", "p");
  EXPECT_EQ(palette[0], 1);
  // Byte 5 is the blue of the second entry; byte 6 starts the third, which the file with its count
  // of 2 does not have.
  EXPECT_EQ(palette[5], 7);
  EXPECT_EQ(palette[6], 0);
  EXPECT_EQ(ParseJascPalette(testing::JascText(kPalette), "p"), kPalette);
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"JASC-PAL\n0200\n1\n0 0 0\n", "p:2: expected the version line 0100"},
           {"JASC-PAL\n0100\n257\n", "p:3: the entry count must be"},
           {"JASC-PAL\n0100\n1\n0 0\n", "p:4: an entry must be three numbers"},
           {"JASC-PAL\n0100\n1\n0 0 0\n1 1 1\n", "p:5: more entries than the count says"}}) {
    try {
      ParseJascPalette(text, "p");
      ADD_FAILURE() << message;
    } catch (const PackError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
    }
  }
}

TEST(TextNotation, MarkupBytesOfEachKindOfText) {
  struct Case {
    TextKind kind;
    std::string source;
    Bytes bytes;
  };
  // A picture name without an extension gets .CEL, one with an extension keeps it; both LF and CR
  // LF become CR LF. In the table of contents ACh and ADh are the letters Č and ş, while in an
  // article they are the markup {n} and {em}, so the kind decides how the same bytes read.
  const Case cases[] = {
      {TextKind::kArticle, "{hl}a{n}b{em}c", {0xAB, 'a', 0xAC, 'b', 0xAD, 'c'}},
      {TextKind::kArticle,
       "{pic A1}{pic B.PCX}",
       {0xFD, 'A', '1', '.', 'C', 'E', 'L', 0xFD, 'B', '.', 'P', 'C', 'X'}},
      {TextKind::kArticle, "{{x}}\r\ny\n{eof}", {'{', 'x', '}', 0x0D, 0x0A, 'y', 0x0D, 0x0A, 0x1A}},
      {TextKind::kArticle, "{x07}{xfd}{x1A}", {0x07, 0xFD, 0x1A}},
      {TextKind::kTableOfContents, "{hl}Č ş{x1A}", {0xAB, 0xAC, ' ', 0xAD, 0x1A}},
  };
  for (const auto& c : cases) {
    const ConvertedText text = ConvertText(c.source, c.kind, "t");
    EXPECT_EQ(text.bytes, c.bytes) << c.source;
    const std::string back = TextToSource(c.bytes.data(), c.bytes.size(), c.kind);
    // The way back is judged by its bytes, not its spelling: {pic A1} and {pic A1.CEL} mean the
    // same, so the source text need not return unchanged.
    EXPECT_EQ(ConvertText(back, c.kind, "t").bytes, c.bytes) << back;
  }
}

TEST(TextNotation, PicturePenPositionsCountGlyphsNotMarkup) {
  const ConvertedText text =
      ConvertText("line 0\n{hl}ab{n}{pic P}cd{pic Q}\n\n{x0D}{pic R}", TextKind::kArticle, "t");
  ASSERT_EQ(text.pictures.size(), 3u);
  EXPECT_EQ(text.pictures[0].name, "P");
  // Text lines count from 0, source lines and columns from 1. The first picture follows {hl}ab{n},
  // nine characters of source but two glyphs: source column 10, glyph column 2.
  EXPECT_EQ(text.pictures[0].text_line, 1u);
  EXPECT_EQ(text.pictures[0].glyph_column, 2u);
  EXPECT_EQ(text.pictures[0].source_line, 2u);
  EXPECT_EQ(text.pictures[0].source_column, 10u);
  EXPECT_EQ(text.pictures[1].glyph_column, 4u);
  EXPECT_EQ(text.pictures[2].text_line, 4u);  // a bare CR is a line end for the reader
}

}  // namespace
}  // namespace mirl::pack
