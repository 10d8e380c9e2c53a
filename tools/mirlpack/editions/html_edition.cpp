/*
 * Turns one issue's packed items into the named files of the site and the maps its pages are
 * written from. The main path is Collect: an item is unpacked, decoded by its kind, recorded in
 * the Edition and, when encoding, written as a PNG; the icons and the font follow from the tables
 * record. IssueIconPng and TitlePng walk the items on their own and return a single PNG without
 * building an Edition. FirstTocPicture ties the two icon paths together, so both look for the same
 * logo. Damaged data ends in a PackError that names the program and the item or icon.
 */
#include "editions/html_edition.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "editions/html_font.h"
#include "editions/html_layout.h"
#include "editions/html_site.h"
#include "editions/html_text.h"
#include "source/png_io.h"

namespace mirl::pack {

namespace site {

using data::IssueTables;

namespace {

// The favicon: the first picture the table of contents draws (the issue's logo), centred
// on a transparent square; without one, the first button icon.
Bytes Favicon(const DecodedPicture& picture, const Palette8& palette) {
  // A 40 by 24 picture gives side 40, left 0 and top 8. An odd difference rounds down, so the
  // spare row or column falls below or to the right. The margin keeps index 0, the transparent
  // one.
  const uint32_t side = std::max(picture.width, picture.height);
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  const uint32_t left = (side - picture.width) / 2, top = (side - picture.height) / 2;
  for (uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(&pixels[(top + y) * side + left], &picture.pixels[y * picture.width],
                picture.width);
  }
  return EncodeIndexedPng(side, side, pixels, palette, true);
}

// The first picture named on the table of contents' pages, as its 12-byte directory key.
std::string FirstTocPicture(const IssueTables& t) {
  for (const auto& page : LayOutToc(t.toc_text, t.toc_text_bytes)) {
    for (const auto& line : page.lines) {
      for (const auto& piece : line.line.pieces) {
        if (!piece.picture) continue;
        std::string key = piece.name;
        // The layout strips a name's padding, so it is put back here; the key must equal the raw
        // bytes of a directory entry for the comparisons in Collect and IssueIconPng to match.
        key.resize(data::kPictureNameChars, ' ');
        key.append(data::kPictureExtension, sizeof data::kPictureExtension);
        return key;
      }
    }
  }
  return "";
}

}  // namespace

std::string IconFile(int icon) { return "pic/_icon" + Digits(icon, 2) + ".png"; }
std::string FullPictureFile(int slot) { return "pic/_kep" + Digits(slot, 3) + ".png"; }
std::string PictureFile(const std::string& name) { return "pic/" + name + ".png"; }

std::string PageFile(int slot, bool article) {
  return (article ? "cikk" : "kep") + Digits(slot, 3) + ".html";
}

Bytes TitleBytes(const IssueTables& t, int slot) {
  // Lines have a fixed stride, so the slot alone gives the position. There is no range check: the
  // slot must lie within the table.
  const uint8_t* line = t.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
  return Bytes(line, line + data::kTocLineGlyphs);
}

std::string SlotTitle(const IssueTables& t, int slot) {
  // The whole table of contents is laid out again on each call, so a title agrees with what the
  // menu pages draw. A blank line gives an empty title, which EntryName replaces.
  const auto pages = LayOutToc(t.toc_text, t.toc_text_bytes);
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      if (line.slot == slot) return Trim(LineText(line.line));
    }
  }
  // A slot beyond the pages the menu shows: its bytes without markup.
  Bytes bytes;
  for (uint8_t b : TitleBytes(t, slot)) {
    if (b != data::kMarkHighlight) bytes.push_back(b);
  }
  return Trim(Utf8(bytes));
}

std::string EntryName(const IssueTables& t, int slot, bool article) {
  const std::string title = SlotTitle(t, slot);
  // The slot number joins only the fallback, because + binds tighter than the conditional: a slot
  // that has a title gets no number.
  return title.empty() ? (article ? "Cikk " : "Kép ") + Digits(slot, 3) : title;
}

Bytes Unpack(const ProgramFile& program, const ArchiveItem& item) {
  // The item's packed length is not passed on; the stream may run up to the end of the archive.
  // The offset must not lie beyond that end, or the subtraction gives no usable length.
  UnpackedStream stream =
      UnpackStream(program.Archive() + item.offset, program.ArchiveSize() - item.offset);
  if (!stream.ok) {
    throw PackError(program.shown_name + ": offset " +
                    std::to_string(program.archive_offset + item.offset) + ": " + item.name +
                    " does not unpack: " + stream.problem);
  }
  // A member of a local is not moved implicitly on return; without std::move the unpacked bytes
  // would be copied.
  return std::move(stream.data);
}

// Being noreturn, it lets callers go on after a failed-decode test knowing that the picture was
// decoded. The offset it shows counts from the start of the program file, not of the archive.
[[noreturn]] void BadPicture(const ProgramFile& program, const ArchiveItem& item,
                             const std::string& why) {
  throw PackError(program.shown_name + ": offset " +
                  std::to_string(program.archive_offset + item.offset) + ": " + item.name + ": " +
                  why);
}

Edition Collect(const ProgramFile& program, bool encode) {
  const IssueTables& t = *program.tables;
  Edition e;
  // Only the address is kept, so the program must outlive the Edition.
  e.program = &program;
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  e.menu_palette = ExpandSixBit(menu);
  const std::string logo = FirstTocPicture(t);
  bool favicon = false;
  // Full-screen pictures by stream: entries that share one are one file of the site.
  std::map<uint32_t, std::string> slot_picture_streams;
  for (const ArchiveItem& item : program.items) {
    // This test comes before Unpack, so a shared stream is unpacked and written once. If slots 8
    // and 12 share an offset and 8 comes first, both map to pic/_kep008.png.
    if (item.kind == ItemKind::kPcx && item.slot >= 0) {
      const auto shared = slot_picture_streams.find(item.offset);
      if (shared != slot_picture_streams.end()) {
        e.slot_pictures[item.slot] = shared->second;
        continue;
      }
    }
    Bytes data = Unpack(program, item);
    DecodedPicture picture;
    std::string why;
    switch (item.kind) {
      case ItemKind::kArticle: e.articles[item.slot] = std::move(data); break;
      case ItemKind::kCel: {
        if (!DecodeCel(data.data(), data.size(), picture, why)) BadPicture(program, item, why);
        // The last four characters, the extension, are cut off: ABCD.XYZ becomes pic/ABCD.png.
        const std::string file = PictureFile(item.name.substr(0, item.name.size() - 4));
        const auto& entry = t.picture_directory[item.picture];
        const std::string key(entry.name, data::kPictureEntryNameBytes);
        // FindPicture takes the first entry of a name; a later one is never drawn.
        e.picture_files.emplace(key, file);
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        if (encode) {
          e.files.emplace_back(file, EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                                      e.menu_palette, true));
        }
        // The first cel with the logo's key wins, as in IssueIconPng, and the flag keeps the
        // favicon from being written twice.
        if (encode && !favicon && key == logo) {
          e.files.emplace_back(kFaviconFile, Favicon(picture, e.menu_palette));
          favicon = true;
        }
        break;
      }
      case ItemKind::kPcx: {
        if (!DecodePcx(data, picture, why)) BadPicture(program, item, why);
        // The backdrop is shown with the menu palette, as every menu and reader screen is;
        // the title and the full-screen pictures bring their own.
        const bool backdrop = item.name == data::kMenuPictureItem;
        // The order of the tests matters: the two fixed names are recognised before the slot is
        // looked at, and a picture with neither falls back to its own item name.
        const std::string file = backdrop                               ? kBackdropFile
                                 : item.name == data::kTitlePictureItem ? kTitleFile
                                 : item.slot >= 0                       ? FullPictureFile(item.slot)
                                                  : "pic/_" + item.name + ".png";
        if (encode) {
          e.files.emplace_back(
              file, EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                     backdrop ? e.menu_palette : picture.palette, false));
        }
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        if (item.slot >= 0) {
          e.slot_pictures[item.slot] = file;
          // Recorded only once the picture has decoded, so a later entry with this offset points
          // to a file that was really produced.
          slot_picture_streams.emplace(item.offset, file);
        }
        break;
      }
      // Unpacking is the only check the module gets; its contents are not parsed.
      case ItemKind::kModule:
        if (encode) e.files.emplace_back(kModuleFile, std::move(data));
        break;
    }
  }
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    const size_t at = data::IconOffset(icon), length = data::IconBytes(icon);
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + at, length, picture, why)) {
      throw PackError(program.shown_name + ": icon " + std::to_string(icon) + ": " + why);
    }
    // The test stands after the decoding, so a damaged icon is reported even when nothing is to be
    // written.
    if (!encode) continue;
    e.files.emplace_back(
        IconFile(static_cast<int>(icon)),
        EncodeIndexedPng(picture.width, picture.height, picture.pixels, e.menu_palette, false));
    // Icon 0 stands in only if no cel matched the logo, which is known only once the loop over the
    // items is done.
    if (!favicon && icon == 0) {
      e.files.emplace_back(kFaviconFile, Favicon(picture, e.menu_palette));
      favicon = true;
    }
  }
  // The writer refuses characters it cannot map, but it runs only when encoding; a call that
  // merely checks does not reach those errors.
  if (encode) {
    e.files.emplace_back(kFontFile, WriteTrueTypeFont(t.font, GlyphCharacters(), "Mirl 8x16"));
  }
  return e;
}

}  // namespace site

using data::IssueTables;
using namespace site;

Bytes IssueIconPng(const ProgramFile& program, uint32_t side) {
  const IssueTables& t = *program.tables;
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  const Palette8 palette = ExpandSixBit(menu);
  const std::string logo = FirstTocPicture(t);
  DecodedPicture picture;
  std::string why;
  bool found = false;
  // Names are compared before unpacking, so only the logo's own stream is read; damage in other
  // items goes unnoticed here.
  for (const ArchiveItem& item : program.items) {
    if (item.kind != ItemKind::kCel) continue;
    const auto& entry = t.picture_directory[item.picture];
    if (std::string(entry.name, data::kPictureEntryNameBytes) != logo) continue;
    const Bytes data = Unpack(program, item);
    if (!DecodeCel(data.data(), data.size(), picture, why)) BadPicture(program, item, why);
    found = true;
    break;
  }
  // Icon 0 is decoded inside the condition, and only when no logo was found; the body runs only if
  // that decoding fails.
  if (!found && !DecodeCel(t.icon_set + data::IconOffset(0), data::IconBytes(0), picture, why)) {
    throw PackError(program.shown_name + ": icon 0: " + why);
  }
  // The largest whole factor that fits (the pixels stay sharp), or nearest pixels when the
  // picture is larger than the square; centred on a transparent square.
  const uint32_t larger = std::max(picture.width, picture.height);
  // Must come before the scale is worked out, which divides by this value.
  if (larger == 0) throw PackError(program.shown_name + ": the issue's logo is an empty picture");
  // The first division is between integers on purpose: a 48 by 32 picture in a square of 180 gets
  // factor 3, not 3.75, so it becomes 144 by 96 with margins of 18 and 42. A 64 by 40 picture in a
  // square of 32 is scaled by 0.5 to 32 by 20.
  const double scale =
      larger <= side ? static_cast<double>(side / larger) : static_cast<double>(side) / larger;
  const auto w = static_cast<uint32_t>(picture.width * scale);
  const auto h = static_cast<uint32_t>(picture.height * scale);
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  const uint32_t left = (side - w) / 2, top = (side - h) / 2;
  for (uint32_t y = 0; y < h; ++y) {
    // Each target pixel looks up its source pixel; the min keeps the index inside the picture
    // should the division round up to its height.
    const auto from_y = std::min(picture.height - 1, static_cast<uint32_t>(y / scale));
    for (uint32_t x = 0; x < w; ++x) {
      const auto from_x = std::min(picture.width - 1, static_cast<uint32_t>(x / scale));
      pixels[(top + y) * side + left + x] = picture.pixels[from_y * picture.width + from_x];
    }
  }
  return EncodeIndexedPng(side, side, pixels, palette, true);
}

Bytes TitlePng(const ProgramFile& program) {
  // The first item with the title's name decides, drawn in its own palette. An issue without one
  // gives empty Bytes, which callers must tell from a PNG; a damaged one throws.
  for (const ArchiveItem& item : program.items) {
    if (item.kind != ItemKind::kPcx || item.name != data::kTitlePictureItem) continue;
    DecodedPicture picture;
    std::string why;
    if (!DecodePcx(Unpack(program, item), picture, why)) BadPicture(program, item, why);
    return EncodeIndexedPng(picture.width, picture.height, picture.pixels, picture.palette, false);
  }
  return {};
}

}  // namespace mirl::pack
