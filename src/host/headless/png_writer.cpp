/*
 * Writes a rendered frame as an 8-bit palette PNG through libpng. The image goes to a sibling file
 * with .part appended and takes the requested name only after it was written, flushed and closed,
 * so a failed write leaves an earlier picture there untouched. An empty result means success.
 */
#include "host/headless/png_writer.h"

#include <png.h>

#include <cstdio>
#include <system_error>

namespace mirl::host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string WriteIndexedPng(const platform::Frame& frame, const std::filesystem::path& path) {
  const std::filesystem::path temp = path.string() + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return "cannot create " + temp.string();

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::filesystem::remove(temp);
    return "out of memory writing " + path.string();
  }
  // libpng reports an error in the calls below by jumping back here, so this one branch cleans up
  // for them. png, info and file are not changed between setjmp and such a jump, which keeps their
  // values defined.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return "cannot write " + path.string();
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    // A blanked screen is saved with an all-black palette while the pixel indexes stay as they
    // are.
    palette[i].red = frame.blank ? 0 : frame.palette[3 * i];
    palette[i].green = frame.blank ? 0 : frame.palette[3 * i + 1];
    palette[i].blue = frame.blank ? 0 : frame.palette[3 * i + 2];
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    // libpng takes a non-const row pointer but does not write through it.
    auto* row = const_cast<png_bytep>(frame.pixels.data() + static_cast<size_t>(y) * frame.width);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may fail to reach the disk only here; fclose runs whatever fflush returned.
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  std::error_code ec;
  if (!flushed || !closed) {
    std::filesystem::remove(temp, ec);
    return "cannot write " + path.string();
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return "cannot rename " + temp.string() + " to " + path.string();
  }
  return {};
}

}  // namespace mirl::host
