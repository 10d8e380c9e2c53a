/*
 * Turns the bytes of a font file into the fixed 4096-byte glyph table. ParseFont unpacks gzip
 * input first, then tells the PSF formats by their leading bytes and falls back to a raw font,
 * accepted by its exact size. Whatever does not fit goes to Fail with the shown name.
 */
#include "source/font.h"

#include <zlib.h>

#include <cstring>

#include "base/error.h"

namespace mirl::pack {

namespace {

// 4 MiB: keeps a small gzip file from growing without bound in memory.
inline constexpr size_t kMaxUnpackedFont = size_t{4} << 20;

Bytes Gunzip(const Bytes& file, const std::string& shown_name) {
  z_stream stream{};
  // Adding 16 makes zlib expect a gzip header instead of its own.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) Fail(shown_name, "cannot be unpacked");
  Bytes out;
  stream.next_in = const_cast<Bytef*>(file.data());
  stream.avail_in = static_cast<uInt>(file.size());
  int status = Z_OK;
  uint8_t buffer[16384];
  while (status != Z_STREAM_END) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      Fail(shown_name, "is a damaged gzip file");
    }
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    if (out.size() > kMaxUnpackedFont) {
      inflateEnd(&stream);
      Fail(shown_name, "unpacks to more than a font can be");
    }
    // Input used up while the buffer still has room means inflate wants bytes that are not there.
    // With a full buffer more output may be waiting, so the loop goes on.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      Fail(shown_name, "gzip data ends too early");
    }
  }
  inflateEnd(&stream);
  return out;
}

// Little-endian whatever the host: the bytes 72 B5 4A 86 give 0x864AB572.
uint32_t Get32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

Font8x16 ParseFont(const Bytes& raw, const std::string& shown_name) {
  const Bytes data =
      raw.size() >= 2 && raw[0] == 0x1F && raw[1] == 0x8B ? Gunzip(raw, shown_name) : raw;
  Font8x16 font{};
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {  // PSF1
    const unsigned glyph_bytes = data[3];
    if (glyph_bytes != 16) {
      Fail(shown_name, "PSF1 font has " + std::to_string(glyph_bytes) + "-row glyphs, not 16");
    }
    // 4 bytes of header and 256 x 16 of glyphs make at least 4100 bytes; what follows them is
    // ignored.
    if (data.size() < 4 + font.size()) Fail(shown_name, "PSF1 font holds fewer than 256 glyphs");
    std::memcpy(font.data(), data.data() + 4, font.size());
    return font;
  }
  if (data.size() >= 32 && Get32(data.data()) == 0x864AB572u) {  // PSF2
    const uint32_t header = Get32(&data[8]);
    const uint32_t count = Get32(&data[16]);
    const uint32_t glyph_bytes = Get32(&data[20]);
    const uint32_t height = Get32(&data[24]);
    const uint32_t width = Get32(&data[28]);
    if (width != 8 || height != 16 || glyph_bytes != 16) {
      Fail(shown_name, "PSF2 font has " + std::to_string(width) + "x" + std::to_string(height) +
                           " glyphs, not 8x16");
    }
    // `header` comes from the file, so it is compared with the size before the subtraction, which
    // could wrap otherwise. A header of 32 needs 4128 bytes.
    if (count < 256 || header > data.size() || data.size() - header < font.size()) {
      Fail(shown_name, "PSF2 font holds fewer than 256 glyphs");
    }
    std::memcpy(font.data(), data.data() + header, font.size());
    return font;
  }
  if (data.size() != font.size()) {
    Fail(shown_name, "is neither a PSF font nor a raw font of 4096 bytes (it has " +
                         std::to_string(data.size()) + ")");
  }
  std::memcpy(font.data(), data.data(), font.size());
  return font;
}

}  // namespace mirl::pack
