/*
 * Hands out the style sheets and scripts embedded in the program as text views. Each accessor
 * pairs one byte array with its size constant; nothing is copied, and the views stay valid for the
 * whole run.
 */
#include "editions/html_assets.h"

namespace mirl::pack::edition {

// Made by the build from tools/mirlpack/editions/assets/ (cmake/EmbedFile.cmake).
extern const unsigned char kAsset_edition_css[], kAsset_plain_css[], kAsset_shelf_css[],
    kAsset_edition_js[], kAsset_words_js[], kAsset_search_js[], kAsset_music_js[];
// The arrays are declared without bounds, so `sizeof` cannot measure them and the sizes come
// separately. Names and types must match the generated definitions.
extern const unsigned long kAsset_edition_cssSize, kAsset_plain_cssSize, kAsset_shelf_cssSize,
    kAsset_edition_jsSize, kAsset_words_jsSize, kAsset_search_jsSize, kAsset_music_jsSize;

namespace {
// The explicit size means that no terminating zero is needed, and a zero byte inside would not cut
// the text short.
std::string_view View(const unsigned char* bytes, unsigned long size) {
  return {reinterpret_cast<const char*>(bytes), size};
}
}  // namespace

std::string_view EditionCss() { return View(kAsset_edition_css, kAsset_edition_cssSize); }
std::string_view PlainCss() { return View(kAsset_plain_css, kAsset_plain_cssSize); }
std::string_view ShelfCss() { return View(kAsset_shelf_css, kAsset_shelf_cssSize); }
std::string_view EditionJs() { return View(kAsset_edition_js, kAsset_edition_jsSize); }
std::string_view WordsJs() { return View(kAsset_words_js, kAsset_words_jsSize); }
std::string_view SearchJs() { return View(kAsset_search_js, kAsset_search_jsSize); }
std::string_view MusicJs() { return View(kAsset_music_js, kAsset_music_jsSize); }

}  // namespace mirl::pack::edition
