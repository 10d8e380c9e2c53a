/*
 * Decodes the PNG held in memory to RGBA through libpng's simplified API and gives it to SDL as
 * the window's icon; if decoding or making the surface fails, it returns quietly and the icon
 * stays unset.
 */
#include "host/sdl/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace mirl::host {

// The PNG file's bytes, written into a source file by the build (window_icon_data.cpp).
extern const unsigned char kWindowIconPng[];
extern const unsigned long kWindowIconPngSize;

void SetWindowIcon(SDL_Window* window) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, kWindowIconPng, kWindowIconPngSize) == 0) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return;
  }
  // The surface borrows `pixels` instead of copying it, so the vector must outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace mirl::host
