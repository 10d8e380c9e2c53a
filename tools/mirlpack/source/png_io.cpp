// PNG through libpng. libpng reports errors by longjmp; every C++ object the decoding
// fills belongs to the caller's frame, so the jump skips no destructor.

#include "source/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/error.h"

namespace mirl::pack {

namespace {

struct ReadContext {
  const Bytes* file = nullptr;
  // Moved forward by ReadBytes alone, and only after a read was found to fit, so it never passes
  // the file's size and the subtraction there cannot wrap.
  size_t position = 0;
  uint32_t max_width = 0, max_height = 0;
  // The header's size, and whether it is beyond the limits (nothing decoded then).
  uint32_t width = 0, height = 0;
  // Tells a refused size from a libpng error: both make DecodeInto return false, but here
  // `message` stays empty.
  bool too_large = false;
  char message[256] = {};
  std::jmp_buf jump;
};

// libpng requires that an error handler does not return. The text is copied first, cut to 255
// characters if need be, because DecodePng reports it after the read struct is gone.
void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<ReadContext*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message);
  std::longjmp(context->jump, 1);
}

// Used for reading and writing alike: a warning does not stop libpng, so it is dropped and the
// work goes on.
void OnWarning(png_structp, png_const_charp) {}

// libpng asks for an exact number of bytes and takes no short count, so a request beyond the end
// has to become an error; png_error leaves through OnError and does not come back.
void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* context = static_cast<ReadContext*>(png_get_io_ptr(png));
  if (context->file->size() - context->position < count) {
    png_error(png, "the file ends too early");
  }
  std::memcpy(out, context->file->data() + context->position, count);
  context->position += count;
}

// The row addresses libpng wants. They point into a pixel buffer held elsewhere, so that buffer
// must not be resized while they are in use.
struct Rows {
  std::vector<png_bytep> pointers;
};

// Returns false with context.message set when libpng failed.
bool DecodeInto(ReadContext& context, PngPicture& picture, Rows& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(context.message, sizeof context.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the direct call and 1 when OnError jumps, so an error in a libpng call
  // below ends in this branch, which frees both structs. It has to come before the first call that
  // may report an error.
  if (info == nullptr || setjmp(context.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &context, ReadBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0) png_error(png, "picture size out of range");
  // The header's size is checked before any pixel is decoded or room made for one, so a
  // small file claiming a huge picture costs nothing.
  if (width > context.max_width || height > context.max_height) {
    context.width = width;
    context.height = height;
    context.too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const int colour_type = png_get_color_type(png, info);
  picture.width = width;
  picture.height = height;
  picture.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  // Widened before multiplying, so the product is formed in size_t and not in 32 bits.
  const size_t pixels = size_t{width} * height;
  if (picture.indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    png_color_16p unused = nullptr;
    // tRNS is optional. Without it alpha_count stays 0 and the loop below makes every pixel
    // opaque.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_get_tRNS(png, info, &alpha, &alpha_count, &unused);
    }
    picture.palette.resize(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
      picture.palette[size_t(i) * 3] = entries[i].red;
      picture.palette[size_t(i) * 3 + 1] = entries[i].green;
      picture.palette[size_t(i) * 3 + 2] = entries[i].blue;
    }
    // Depths of 1, 2 and 4 bits are unpacked without scaling, so the values stay indices: the byte
    // 2Ah of a 4-bit picture becomes 2 and 10.
    png_set_packing(png);  // one byte per index
    png_set_interlace_handling(png);
    // Puts the transformations requested above into effect, so they must be set before this call
    // and the rows read after it.
    png_read_update_info(png, info);
    picture.indices.resize(pixels);
    // With interlace handling on, png_read_image goes over the same rows once per pass, so all of
    // them must be addressable at once, not one at a time.
    rows.pointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      rows.pointers[y] = picture.indices.data() + size_t{y} * width;
    }
    png_read_image(png, rows.pointers.data());
    picture.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
      const unsigned index = picture.indices[i];
      // The bit depth allows indices the palette may lack: a 4-bit picture with 10 entries can
      // still hold the index 15. The check must precede the copy, which would otherwise read past
      // the palette.
      if (static_cast<int>(index) >= count) png_error(png, "a pixel index has no palette entry");
      std::memcpy(&picture.rgba[i * 4], &picture.palette[index * 3], 3);
      // tRNS may be shorter than the palette, and the entries beyond it are opaque: with one alpha
      // byte, index 0 takes that byte and index 1 gets 255.
      picture.rgba[i * 4 + 3] = static_cast<int>(index) < alpha_count ? alpha[index] : 255;
    }
  } else {
    png_set_expand(png);  // grey below 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte after blue where the picture has no alpha, so every remaining
    // colour type ends up as four bytes per pixel.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are width * 4 bytes apart, 2560 for a 640-pixel line. A longer row
    // would run into the next one and, at the last row, past the buffer.
    if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row size");
    picture.rgba.resize(pixels * 4);
    rows.pointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      rows.pointers[y] = picture.rgba.data() + size_t{y} * width * 4;
    }
    png_read_image(png, rows.pointers.data());
  }
  // Reads on to the end chunk, so a file cut off after its pixels is still refused.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The writing counterpart of ReadContext. It keeps no message, since EncodeIndexedPng reports any
// failure by the picture's size.
struct WriteContext {
  Bytes* out = nullptr;
  std::jmp_buf jump;
};

void OnWriteError(png_structp png, png_const_charp) {
  auto* context = static_cast<WriteContext*>(png_get_error_ptr(png));
  std::longjmp(context->jump, 1);
}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  context->out->insert(context->out->end(), data, data + count);
}

// WriteBytes appends straight to a vector in memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

bool EncodeInto(WriteContext& context, uint32_t width, uint32_t height, const uint8_t* pixels,
                const Palette8& palette, bool zero_transparent, Rows& rows) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnWriteError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // As in DecodeInto, an error in a later libpng call comes back here. Bytes already written stay
  // in `out`, which the caller drops by throwing.
  if (info == nullptr || setjmp(context.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &context, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color entries[256];
  for (size_t i = 0; i < 256; ++i) {
    entries[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
  }
  png_set_PLTE(png, info, entries, 256);
  png_byte alpha[1] = {0};
  // One alpha byte covers entry 0 alone; entries without one are opaque by the PNG format. Header,
  // palette and transparency must all be set before png_write_info writes them.
  if (zero_transparent) png_set_tRNS(png, info, alpha, 1, nullptr);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // libpng declares its row pointers non-const, but writing only reads the rows.
    rows.pointers.push_back(const_cast<png_bytep>(pixels + size_t{y} * width));
  }
  png_write_image(png, rows.pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngPicture DecodePng(const Bytes& file, const std::string& shown_name, uint32_t max_width,
                     uint32_t max_height) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Gives a file of another kind its own message. The read position stays at 0, because libpng
  // reads and checks the signature again itself.
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    Fail(shown_name, "is not a PNG file");
  }
  ReadContext context;
  context.file = &file;
  context.max_width = max_width;
  context.max_height = max_height;
  PngPicture picture;
  Rows rows;
  if (!DecodeInto(context, picture, rows)) {
    if (context.too_large) {
      Fail(shown_name, "picture is " + std::to_string(context.width) + "x" +
                           std::to_string(context.height) + ", at most " +
                           std::to_string(max_width) + "x" + std::to_string(max_height));
    }
    Fail(shown_name, std::string("is not a valid PNG file: ") + context.message);
  }
  return picture;
}

Bytes EncodeIndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                       const Palette8& palette, bool zero_transparent) {
  Bytes out;
  WriteContext context;
  context.out = &out;
  Rows rows;
  // The size is checked before EncodeInto runs, since that gets a bare pointer and reads width *
  // height bytes from it.
  if (width == 0 || height == 0 || pixels.size() != size_t{width} * height ||
      !EncodeInto(context, width, height, pixels.data(), palette, zero_transparent, rows)) {
    throw PackError("cannot encode a PNG picture of " + std::to_string(width) + "x" +
                    std::to_string(height));
  }
  return out;
}

}  // namespace mirl::pack
