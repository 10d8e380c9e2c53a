/*
 * Turns a rendered screen frame into a palette PNG file. WriteIndexedPng opens a ReplacingFile and
 * hands its stream to WriteImage, which drives libpng; the file is committed only when that
 * succeeded and abandoned otherwise. PngWrite owns libpng's structures, so each return from
 * WriteImage releases them.
 */
#include "host/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <system_error>

#include "files/host_files.h"

namespace mirl::host {

namespace {

// Frees libpng's write and info structures on every way out, the error jump included.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWrite() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    info = png != nullptr ? png_create_info_struct(png) : nullptr;
  }
  // libpng accepts null structures here, so a constructor that got only partway is cleaned up as
  // well.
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
  // A libpng error in any call below jumps back here and returns false. `write` is built before
  // this point so that its destructor still runs; an object with a destructor created further down
  // would be skipped by the jump.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // All 256 entries are written, so each 8-bit pixel has a colour; a blank frame keeps its pixel
  // indices and only its palette turns black.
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
  files::ReplacingFile file;
  if (std::string e = file.Begin(path); !e.empty()) return "cannot create " + e;
  std::FILE* stream = file.Stream();
  if (stream == nullptr || !WriteImage(frame, stream)) {
    file.Abandon();
    return "cannot write " + path.string();
  }
  if (std::string e = file.Commit(); !e.empty()) return "cannot write " + e;
  return {};
}

}  // namespace mirl::host
