#include "host/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <system_error>

namespace mirl::host {

namespace {

// Closes the file on every way out; the success path closes it itself to see the result.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Frees libpng's write and info structures on every way out, the error jump included.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWrite() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
  }
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
  PngWrite(const PngWrite&) = delete;
  PngWrite& operator=(const PngWrite&) = delete;
};

// Writes the image to `file`; false when libpng gave up.
bool WriteImage(const platform::Frame& frame, std::FILE* file) {
  PngWrite write;
  if (write.png == nullptr || write.info == nullptr) return false;
  png_structp png = write.png;
  png_infop info = write.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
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
  return true;
}

}  // namespace

std::string WriteIndexedPng(const platform::Frame& frame, const std::filesystem::path& path) {
  const std::filesystem::path temp = path.string() + ".part";
  FileHandle file(std::fopen(temp.c_str(), "wb"));
  if (file == nullptr) return "cannot create " + temp.string();
  const bool written = WriteImage(frame, file.get());
  const bool flushed = written && std::fflush(file.get()) == 0;
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code ec;
  if (!written || !flushed || !closed) {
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
