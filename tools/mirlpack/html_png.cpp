/*
 * Encodes an 8-bit indexed picture as a PNG held in memory, using libpng. The entry point checks
 * the dimensions and owns the output buffer and row table, while an inner function makes the
 * libpng calls in order. A libpng error arrives there by longjmp, becomes a false result and ends
 * as a PackError.
 */
#include "html_png.h"

#include <png.h>

#include <csetjmp>

#include "error.h"

namespace mirl::pack {

namespace {

// libpng gets this one object as both its error pointer and its I/O pointer.
struct Context {
  Bytes* out = nullptr;
  std::jmp_buf jump;
};

// libpng requires that an error handler not return; the jump lands at Encode's setjmp.
void OnError(png_structp png, png_const_charp) {
  std::longjmp(static_cast<Context*>(png_get_error_ptr(png))->jump, 1);
}
void OnWarning(png_structp, png_const_charp) {}
void Write(png_structp png, png_bytep data, png_size_t count) {
  auto* context = static_cast<Context*>(png_get_io_ptr(png));
  context->out->insert(context->out->end(), data, data + count);
}
void Flush(png_structp) {}

// rows belongs to the caller, so a longjmp skips no vector's destructor here.
bool Encode(Context& context, uint32_t width, uint32_t height, const uint8_t* pixels,
            const Palette8& palette, bool zero_transparent, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(context.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &context, Write, Flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color entries[256];
  for (size_t i = 0; i < 256; ++i) entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  png_set_PLTE(png, info, entries, 256);
  // A single alpha value covers palette entry 0; PNG treats the entries after it as opaque.
  png_byte alpha[1] = {0};
  if (zero_transparent) png_set_tRNS(png, info, alpha, 1, nullptr);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(pixels + size_t{y} * width));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Bytes EncodeEditionPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                       const Palette8& palette, bool zero_transparent) {
  Bytes out;
  Context context;
  context.out = &out;
  std::vector<png_bytep> rows;
  if (width == 0 || height == 0 || pixels.size() != size_t{width} * height ||
      !Encode(context, width, height, pixels.data(), palette, zero_transparent, rows)) {
    throw PackError("cannot encode a PNG picture of " + std::to_string(width) + "x" +
                    std::to_string(height));
  }
  return out;
}

}  // namespace mirl::pack
