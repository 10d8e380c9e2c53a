#pragma once
// Reads an 8-bit indexed PNG as the headless host writes it: its size, the palette index
// of every pixel and the 256-entry palette. For scenario tests that look at shots.

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mirl::test {

struct IndexedPng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // row by row
  std::array<uint8_t, 768> palette{};  // 8-bit RGB
  std::string error;                   // empty when read

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline IndexedPng ReadIndexedPng(const std::string& path) {
  IndexedPng out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    out.error = "cannot open " + path;
    return out;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out.error = "bad PNG " + path;
    return out;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    out.error = "not an 8-bit indexed PNG: " + path;
    return out;
  }
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  for (int i = 0; i < entries && i < 256; ++i) {
    out.palette[3 * i] = palette[i].red;
    out.palette[3 * i + 1] = palette[i].green;
    out.palette[3 * i + 2] = palette[i].blue;
  }
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

}  // namespace mirl::test
