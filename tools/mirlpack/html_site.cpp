/*
 * Builds a static web site from one or more issue programs: their pictures, font and module as
 * files, their texts as HTML placed where the reader's screen has them. WriteHtmlRun unpacks and
 * checks every issue before it opens the output, sorts the run newest first, has WriteIssue write
 * each issue, and ends with the shelf, search and sitemap files for the whole run. Within an
 * issue, Collect fills an Edition that the page builders read and also add to, so the style sheet
 * has to be made after the pages. A stream or picture that fails to decode ends the run with a
 * PackError.
 */
#include "html_site.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "build.h"
#include "error.h"
#include "html_assets.h"
#include "html_font.h"
#include "html_layout.h"
#include "html_output.h"
#include "html_reflow.h"
#include "html_search.h"
#include "html_text.h"
#include "pictures.h"
#include "png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

// The edition's own files. Those in pic/ begin with '_', which no picture name can (a
// directory name is 1 to 8 of A-Z and 0-9), so a picture named MENU, TITLE, ICON00 or
// MIRL0040 is written beside them, never over them.
constexpr const char* kFontFile = "mirl8x16.ttf";
constexpr const char* kModuleFile = "mirlcd.mod";
constexpr const char* kBackdropFile = "pic/_menu.png";
constexpr const char* kTitleFile = "pic/_title.png";
constexpr const char* kFaviconFile = "pic/_icon.png";
std::string IconFile(int icon) { return "pic/_icon" + Digits(icon, 2) + ".png"; }
std::string FullPictureFile(int slot) { return "pic/_kep" + Digits(slot, 3) + ".png"; }
std::string PictureFile(const std::string& name) { return "pic/" + name + ".png"; }
// The browser edition's module player, in its music folder.
constexpr const char* kMusicPlayerScript = "chiptune3.js";

// What the edition holds of the issue, unpacked and checked.
struct Edition {
  // Not owned: the program given to Collect has to outlive this record.
  const ProgramFile* program = nullptr;
  Palette8 menu_palette{};
  // The key is the name padded with blanks and followed by the extension, without a dot between
  // them. LineContent builds the same form from a piece's name, and both have to change together.
  std::map<std::string, std::string> picture_files;  // 12-byte directory key -> pic/NAME.png
  std::map<std::string, std::pair<int, int>> picture_sizes;  // file -> width, height
  std::map<int, Bytes> articles;                             // slot -> text
  std::map<int, std::string> slot_pictures;                  // slot -> pic/_kep040.png
  // Names are relative to the issue's folder; WriteIssue puts the folder in front of them.
  std::vector<std::pair<std::string, Bytes>> files;          // everything to write
  // Filled by LineContent while pages are built and turned into rules by Stylesheet. An offset
  // added after the style sheet is made would leave its picture without a position.
  std::set<int> picture_offsets;                             // left offsets used inside lines
};

// Slot 34 gives "cikk034.html" for an article and "kep034.html" for a picture. IndexHtml tells the
// two apart by the "cikk" prefix, so the prefix is more than a label.
std::string PageFile(int slot, bool article) {
  return (article ? "cikk" : "kep") + Digits(slot, 3) + ".html";
}

// The slot's line of TocText, all 31 bytes, as DrawTitleLine draws it.
Bytes TitleBytes(const IssueTables& t, int slot) {
  // Lines lie kTocLineBytes apart, while kTocLineGlyphs bytes are taken from each. The slot is not
  // checked here and has to lie within the text.
  const uint8_t* line = t.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
  return Bytes(line, line + data::kTocLineGlyphs);
}

// Lays out the whole table of contents on each call and looks for the slot's line. A line that is
// found but blank returns an empty title, which EntryName replaces with the kind and slot.
std::string SlotTitle(const IssueTables& t, int slot) {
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

// The name of an entry's page: its table-of-contents line, or for a blank line its kind
// and slot ("Cikk 034", "Kép 008").
std::string EntryName(const IssueTables& t, int slot, bool article) {
  const std::string title = SlotTitle(t, slot);
  return title.empty() ? (article ? "Cikk " : "Kép ") + Digits(slot, 3) : title;
}

// The item's length is not passed: the unpacker gets everything from the item's offset to the end
// of the archive. The message adds the archive's own offset, so it names a position in the program
// file and not in the archive.
Bytes Unpack(const ProgramFile& program, const ArchiveItem& item) {
  UnpackedStream stream =
      UnpackStream(program.Archive() + item.offset, program.ArchiveSize() - item.offset);
  if (!stream.ok) {
    throw PackError(program.shown_name + ": offset " +
                    std::to_string(program.archive_offset + item.offset) + ": " + item.name +
                    " does not unpack: " + stream.problem);
  }
  return std::move(stream.data);
}

// Does not return, so the code after a failed decode can count on having a picture.
[[noreturn]] void BadPicture(const ProgramFile& program, const ArchiveItem& item,
                             const std::string& why) {
  throw PackError(program.shown_name + ": offset " +
                  std::to_string(program.archive_offset + item.offset) + ": " + item.name + ": " +
                  why);
}

// The favicon: the first picture the table of contents draws (the issue's logo), centred
// on a transparent square; without one, the first button icon.
Bytes Favicon(const DecodedPicture& picture, const Palette8& palette) {
  const uint32_t side = std::max(picture.width, picture.height);
  // Colour 0 fills the square, and the last argument of the encoder makes that entry transparent.
  // The picture's own pixels of colour 0 become transparent with it.
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  // Halves are rounded down, so a spare row or column goes to the bottom or right. A 32 by 20
  // picture gets a 32 by 32 square with 6 rows above and 6 below.
  const uint32_t left = (side - picture.width) / 2, top = (side - picture.height) / 2;
  for (uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(&pixels[(top + y) * side + left], &picture.pixels[y * picture.width],
                picture.width);
  }
  return EncodeIndexedPng(side, side, pixels, palette, true);
}

// The first picture named on the table of contents' pages, as its 12-byte directory key.
std::string FirstTocPicture(const IssueTables& t) {
  // Follows the drawing order: pages, then lines, then the pieces of a line. Without any picture
  // the result is empty, which matches no directory key, and the callers fall back to icon 0.
  for (const auto& page : LayOutToc(t.toc_text, t.toc_text_bytes)) {
    for (const auto& line : page.lines) {
      for (const auto& piece : line.line.pieces) {
        if (!piece.picture) continue;
        std::string key = piece.name;
        key.resize(data::kPictureNameChars, ' ');
        // Appended by its size, so the extension needs no terminating zero.
        key.append(data::kPictureExtension, sizeof data::kPictureExtension);
        return key;
      }
    }
  }
  return "";
}

}  // namespace

// Finds the logo by its directory key, decodes it, and scales it into a square of the wanted side.
// It unpacks the logo for itself and does not need Collect to have run.
Bytes IssueIconPng(const ProgramFile& program, uint32_t side) {
  const IssueTables& t = *program.tables;
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  const Palette8 palette = ExpandSixBit(menu);
  const std::string logo = FirstTocPicture(t);
  DecodedPicture picture;
  std::string why;
  bool found = false;
  for (const ArchiveItem& item : program.items) {
    if (item.kind != ItemKind::kCel) continue;
    const auto& entry = t.picture_directory[item.picture];
    // Directory names are compared by their full fixed length, padding included; the first match
    // ends the search, as in Collect.
    if (std::string(entry.name, data::kPictureEntryNameBytes) != logo) continue;
    const Bytes data = Unpack(program, item);
    if (!DecodeCel(data.data(), data.size(), picture, why)) BadPicture(program, item, why);
    found = true;
    break;
  }
  // Icon 0 is decoded only when no logo was found, into the same record, so the scaling below does
  // not care where the picture came from.
  if (!found && !DecodeCel(t.icon_set + data::IconOffset(0), data::IconBytes(0), picture, why)) {
    throw PackError(program.shown_name + ": icon 0: " + why);
  }
  // The largest whole factor that fits (the pixels stay sharp), or nearest pixels when the
  // picture is larger than the square; centred on a transparent square.
  const uint32_t larger = std::max(picture.width, picture.height);
  // The scale divides by this value.
  if (larger == 0) throw PackError(program.shown_name + ": the issue's logo is an empty picture");
  // When the picture fits, the integer division drops the fraction: 100 by 60 in a square of 512
  // gives 5, hence 500 by 300 with 6 columns to the left and 106 rows above. When it does not fit,
  // the scale is a true fraction: 64 by 40 in a square of 32 gives 0.5, hence 32 by 20.
  const double scale =
      larger <= side ? static_cast<double>(side / larger) : static_cast<double>(side) / larger;
  const auto w = static_cast<uint32_t>(picture.width * scale);
  const auto h = static_cast<uint32_t>(picture.height * scale);
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  const uint32_t left = (side - w) / 2, top = (side - h) / 2;
  for (uint32_t y = 0; y < h; ++y) {
    // Each target pixel is mapped back to a source pixel. The limit keeps a quotient that rounds
    // up from reading one row past the picture; the columns below are limited in the same way.
    const auto from_y = std::min(picture.height - 1, static_cast<uint32_t>(y / scale));
    for (uint32_t x = 0; x < w; ++x) {
      const auto from_x = std::min(picture.width - 1, static_cast<uint32_t>(x / scale));
      pixels[(top + y) * side + left + x] = picture.pixels[from_y * picture.width + from_x];
    }
  }
  return EncodeIndexedPng(side, side, pixels, palette, true);
}

namespace {

// Unpacks and decodes everything an issue needs and writes nothing to disk. WriteHtmlRun uses that
// to check all issues first, and WriteIssue calls it again for the data itself.
Edition Collect(const ProgramFile& program) {
  const IssueTables& t = *program.tables;
  Edition e;
  e.program = &program;
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  e.menu_palette = ExpandSixBit(menu);
  const std::string logo = FirstTocPicture(t);
  // Set by the first picture that matches the logo. The icon loop below looks at it, so it has to
  // run after the items.
  bool favicon = false;
  // Full-screen pictures by stream: entries that share one are one file of the site.
  std::map<uint32_t, std::string> slot_picture_streams;
  for (const ArchiveItem& item : program.items) {
    if (item.kind == ItemKind::kPcx && item.slot >= 0) {
      // When slots 40 and 41 share a stream and 40 comes first, both point to pic/_kep040.png and
      // the second is not unpacked again. Pictures without a slot skip this test, as they are
      // known by name.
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
        // The last four characters are the extension with its dot, so the page's file carries the
        // bare picture name.
        const std::string file = PictureFile(item.name.substr(0, item.name.size() - 4));
        const auto& entry = t.picture_directory[item.picture];
        const std::string key(entry.name, data::kPictureEntryNameBytes);
        // FindPicture takes the first entry of a name; a later one is never drawn.
        e.picture_files.emplace(key, file);
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        // These pictures are drawn over the backdrop, so colour 0 is left transparent. The
        // full-screen pictures and the icons below are encoded opaque.
        e.files.emplace_back(file, EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                                    e.menu_palette, true));
        // The logo is compared by its directory key and not by the file name, because
        // FirstTocPicture returns a key.
        if (!favicon && key == logo) {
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
        // The two names with a fixed role are tested before the slot. A picture with neither a
        // role nor a slot still gets a file, under its item name behind the underscore.
        const std::string file = backdrop                               ? kBackdropFile
                                 : item.name == data::kTitlePictureItem ? kTitleFile
                                 : item.slot >= 0                       ? FullPictureFile(item.slot)
                                                  : "pic/_" + item.name + ".png";
        e.files.emplace_back(file,
                             EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                              backdrop ? e.menu_palette : picture.palette, false));
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        if (item.slot >= 0) {
          e.slot_pictures[item.slot] = file;
          // Recorded after the picture has decoded, so that later entries with the same offset
          // take this file.
          slot_picture_streams.emplace(item.offset, file);
        }
        break;
      }
      case ItemKind::kModule: e.files.emplace_back(kModuleFile, std::move(data)); break;
    }
  }
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    const size_t at = data::IconOffset(icon), length = data::IconBytes(icon);
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + at, length, picture, why)) {
      throw PackError(program.shown_name + ": icon " + std::to_string(icon) + ": " + why);
    }
    e.files.emplace_back(
        IconFile(static_cast<int>(icon)),
        EncodeIndexedPng(picture.width, picture.height, picture.pixels, e.menu_palette, false));
    // No picture matched the logo, so the first icon stands in. Every edition leaves this loop
    // with a favicon, which Head links without a test.
    if (!favicon && icon == 0) {
      e.files.emplace_back(kFaviconFile, Favicon(picture, e.menu_palette));
      favicon = true;
    }
  }
  // Pairs the program's glyph shapes with the characters from GlyphCharacters. The pages can then
  // hold ordinary UTF-8 text and still show the issue's own letters.
  e.files.emplace_back(kFontFile, WriteTrueTypeFont(t.font, GlyphCharacters(), "Mirl 8x16"));
  return e;
}

// The letters are class names that the style sheets have to know. The switch has no default, so a
// compiler that checks enumerations can point out a new ink that is not handled.
std::string InkClass(Ink ink) {
  switch (ink) {
    case Ink::kHighlight: return "h";
    case Ink::kEmphasis: return "e";
    case Ink::kNormal: break;
  }
  return "n";
}

// One line's pieces: spans of glyphs, pictures as positioned images. Glyphs behind a
// picture on the same line are drawn over it, as the reader draws them after it. `first`
// gets the first picture's file.
std::string LineContent(Edition& e, const PageLine& line, std::string* first = nullptr) {
  std::string html;
  // Set by the first picture that is drawn and kept to the end of the line; spans after it get the
  // class "o" beside their ink.
  bool over = false;
  for (const LinePiece& piece : line.pieces) {
    if (piece.picture) {
      std::string key = piece.name;
      key.resize(data::kPictureNameChars, ' ');
      key.append(data::kPictureExtension, sizeof data::kPictureExtension);
      const auto file = e.picture_files.find(key);
      if (file == e.picture_files.end()) continue;  // not in the directory: nothing drawn
      const auto [width, height] = e.picture_sizes[file->second];
      // The line's own element already stands at line.x, so the picture is placed relative to it.
      // With the piece at 120 and the line at 40 the class is x80, and Stylesheet gives it
      // "left:80px".
      const int offset = piece.x - line.x;
      e.picture_offsets.insert(offset);
      // The caller passes the same string for every line of an article, so the test for empty
      // keeps the first picture of the whole article.
      if (first != nullptr && first->empty()) *first = file->second;
      html += "<img class=\"x" + std::to_string(offset) + "\" src=\"" + file->second +
              "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
              "\" alt=\"" + Escape(piece.name) + "\">";
      over = true;
      continue;
    }
    const std::string ink = InkClass(piece.ink);
    html += "<span class=\"" + ink + (over ? " o" : "") + "\">" + Escape(Utf8(piece.glyphs)) +
            "</span>";
  }
  return html;
}

// WriteIssue links all entries in slot order, so a neighbour can be a picture's page as well as an
// article's.
struct Links {
  std::string prev, next;  // article pages, empty at the ends
};

// An issue's place in the run.
struct Place {
  IssueIdentity id;
  std::string folder;        // "" or "KEY/"
  std::string root;          // from the issue's folder to the site's top: "" or "../"
  std::string older, newer;  // the neighbours' index pages from this issue's folder
  bool shelf = false;        // the site has a shelf page
};

// The working state of one issue while its pages are made. The builders take it by reference
// because they count pages, note picture offsets and feed the search index as they go.
struct Site {
  Edition e;
  Place place;
  HtmlOptions options;
  std::string reader_site;  // the browser edition's address from the issue's folder
  // The browser edition's music folder (its libopenmpt worklet), relative to the issue's
  // folder, when the site holds that edition: the pages get a play control. Empty: only the
  // download.
  std::string music_player;
  int pages = 0;  // all articles' pages so far
  // Not owned and shared by all issues of the run. With null, the pages are built without being
  // indexed.
  SearchIndex* search = nullptr;
  std::vector<std::string> sitemap;  // pages, relative to the site's top
};

// An absolute address of a file of the issue where --base-url gives one; else relative to
// the page.
std::string AddressOf(const Site& site, const std::string& file) {
  // The slash is added when the base lacks one, then come the issue's folder and the file. Without
  // a base the bare name works from every page of the issue, since they all lie in one folder.
  std::string base = site.options.base_url;
  if (base.empty()) return file;
  if (base.back() != '/') base += '/';
  return base + site.place.folder + file;
}

// The metadata of a page: the description, OpenGraph, JSON-LD and the favicon.
struct PageMeta {
  std::string title, description;
  std::string type = "website";  // OpenGraph's type
  std::string image;             // a file of the issue
  // Goes into the page as it stands: text put into it has to pass through JsonString first.
  std::string json_ld;           // the JSON-LD object
};

// Opens the document and its body; Foot closes both, so each builder ends with it. Without
// `styles` the page uses the issue's own edition.css.
std::string Head(const Site& site, const PageMeta& meta, const std::string& styles = "") {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"hu\" data-root=\"" + site.place.root +
      "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      Escape(meta.title) + "</title>\n";
  if (!meta.description.empty()) {
    html += "<meta name=\"description\" content=\"" + Escape(meta.description) + "\">\n";
  }
  html += "<meta property=\"og:title\" content=\"" + Escape(meta.title) + "\">\n";
  if (!meta.description.empty()) {
    html += "<meta property=\"og:description\" content=\"" + Escape(meta.description) + "\">\n";
  }
  html += "<meta property=\"og:type\" content=\"" + meta.type + "\">\n";
  html += "<meta property=\"og:locale\" content=\"hu_HU\">\n";
  html += "<meta property=\"og:site_name\" content=\"" + Escape(site.place.id.name) + "\">\n";
  if (!meta.image.empty()) {
    html +=
        "<meta property=\"og:image\" content=\"" + Escape(AddressOf(site, meta.image)) + "\">\n";
  }
  html += std::string("<link rel=\"icon\" type=\"image/png\" href=\"") + kFaviconFile + "\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + (styles.empty() ? "edition.css" : styles) + "\">\n";
  html += "<script src=\"edition.js\"></script>\n";
  // WriteIssue writes music.js under the same condition, so the tag and the file appear together.
  if (!site.music_player.empty()) html += "<script type=\"module\" src=\"music.js\"></script>\n";
  if (!meta.json_ld.empty()) {
    html += "<script type=\"application/ld+json\">" + meta.json_ld + "</script>\n";
  }
  html += "</head>\n<body>\n";
  return html;
}

// JSON-LD fields of the issue.
std::string IssueJson(const Site& site, bool with_context) {
  const IssueIdentity& id = site.place.id;
  std::string json = "{";
  if (with_context) json += "\"@context\":\"https://schema.org\",";
  json += "\"@type\":\"PublicationIssue\",\"name\":" + JsonString(id.Shown());
  if (!id.number.empty()) json += ",\"issueNumber\":" + JsonString(id.number);
  if (!id.date.empty()) json += ",\"datePublished\":" + JsonString(id.date);
  json += ",\"inLanguage\":\"hu\",\"url\":" + JsonString(AddressOf(site, "index.html"));
  json += ",\"isPartOf\":{\"@type\":\"Periodical\",\"name\":" + JsonString(id.name) + "}";
  return json + "}";
}

// Neighbouring issues are offered on the index page and neighbouring entries on the others. The
// targets are built from slots and keys, so they are not escaped here; the reader's address comes
// from the options and is.
std::string Nav(const Site& site, const Links& links, bool on_index) {
  const std::string& root = site.place.root;
  std::string html = "<nav class=\"top\">";
  if (site.place.shelf) html += "<a class=\"shelf\" href=\"" + root + "index.html\">Polc</a> ";
  if (!on_index) html += "<a href=\"index.html\">Tartalomjegyzék</a> ";
  if (!links.prev.empty()) html += "<a rel=\"prev\" href=\"" + links.prev + "\">Előző cikk</a> ";
  if (!links.next.empty())
    html += "<a rel=\"next\" href=\"" + links.next + "\">Következő cikk</a> ";
  if (on_index && !site.place.older.empty()) {
    html += "<a class=\"older\" href=\"" + site.place.older + "\">Előző szám</a> ";
  }
  if (on_index && !site.place.newer.empty()) {
    html += "<a class=\"newer\" href=\"" + site.place.newer + "\">Következő szám</a> ";
  }
  html += std::string("<a href=\"") + kModuleFile + "\" download>Zene (MOD)</a> ";
  if (!site.music_player.empty()) {
    // Shown by music.js; without script the download stays.
    html += "<button id=\"play\" type=\"button\" hidden data-player=\"" +
            Escape(site.music_player) + "\" data-module=\"" + kModuleFile +
            "\">Zene lejátszása</button> ";
  }
  if (!site.reader_site.empty()) {
    html +=
        "<a class=\"reader\" href=\"" + Escape(site.reader_site) + "\">Megnyitás az olvasóban</a> ";
  }
  html += "<a href=\"" + root +
          "search.html\">Keresés</a> "
          "<button id=\"look\" type=\"button\" hidden>Egyszerű nézet</button></nav>\n";
  return html;
}

// The button bar as the reader shows it: the page buttons pressed where no page lies in
// their direction; they and the back button are links here.
std::string ButtonBar(const std::string& prev, const std::string& next, const std::string& back) {
  // The order is that of the reader's buttons; the loop takes text, target, icon and class from
  // the same number.
  static constexpr const char* kAlt[7] = {"Előző oldal", "Következő oldal", "Vissza",    "Zene",
                                          "Kimentés",    "Kilépés",         "Színváltás"};
  std::string html = "<div class=\"bar\">";
  for (int b = 0; b < static_cast<int>(screen::kButtonCount); ++b) {
    const std::string target = b == 0   ? prev
                               : b == 1 ? next
                               : b == 2 ? back
                               : b == 3 ? kModuleFile
                                        : "";
    // A page button without a target is shown pressed. The other buttons without a target keep
    // their normal picture and are simply no links.
    const bool pressed = (b == 0 || b == 1) && target.empty();
    // Icons come in pairs, normal then pressed. Button 1 uses icon 2 while there is a next page
    // and icon 3 on the last one.
    const int icon = 2 * b + (pressed ? 1 : 0);
    const std::string img =
        "<img class=\"b" + std::to_string(b) + "\" src=\"" + IconFile(icon) + "\" width=\"" +
        std::to_string(data::IconWidth(static_cast<size_t>(icon))) + "\" height=\"" +
        std::to_string(data::kIconHeight) + "\" alt=\"" + kAlt[b] + "\">";
    if (target.empty()) {
      html += img;
    } else {
      html += "<a href=\"" + target + "\"" + (b == 3 ? " download" : "") + ">" + img + "</a>";
    }
  }
  return html + "</div>\n";
}

std::string Foot() { return "</body>\n</html>\n"; }

// Makes a short summary from an article's first lines. Sizes are counted in UTF-8 bytes, so
// accented text holds fewer characters than the limits suggest.
std::string Description(const std::vector<TextPage>& pages) {
  std::string description;
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      const std::string words = Trim(LineText(line));
      // Once more than 150 bytes are gathered, further lines are passed over. The line that
      // crosses the mark is added whole, which is why the cut below is needed.
      if (words.empty() || description.size() > 150) continue;
      if (!description.empty()) description += ' ';
      description += words;
    }
  }
  if (description.size() > 160) {
    // Cuts at the last blank at or before byte 157, which leaves three bytes for the ellipsis
    // within 160. If that blank lies before byte 40, or there is none, the cut is made at 157 and
    // moved back off UTF-8 continuation bytes, so no character is split.
    size_t cut = description.rfind(' ', 157);
    if (cut == std::string::npos || cut < 40) cut = 157;
    while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80) --cut;
    description = description.substr(0, cut) + "…";
  }
  return description;
}

// Builds the page and, along the way, counts its screens, adds each to the search index and notes
// its picture offsets. A second call for the same slot would count and index the article twice.
// The slot has to be among the collected articles, or at() throws.
std::string ArticlePageHtml(Site& site, int slot, const Links& links) {
  const IssueTables& t = *site.e.program->tables;
  const Bytes& text = site.e.articles.at(slot);
  const auto pages = LayOutArticle(text);
  const std::string name = EntryName(t, slot, true);
  site.pages += static_cast<int>(pages.size());

  // The sections first: they give the first picture, for the metadata.
  std::string body, first_picture;
  const int last = static_cast<int>(pages.size());
  for (int p = 0; p < last; ++p) {
    // Anchors count from 1 while the loop counts from 0.
    const std::string id = "p" + std::to_string(p + 1);
    body += "<section id=\"" + id + "\" class=\"screen article\" aria-label=\"" +
            std::to_string(p + 1) + ". oldal\">\n";
    body += "<div class=\"hd t\">" + Escape(Utf8(TitleBytes(t, slot))) + "</div>";
    body += "<div class=\"hd c\">" + PageCounter(p + 1, last) + "</div>\n";
    std::set<std::string> page_words;
    std::string word, page_text;
    // The lines in groups for the plain look's reflow (html_reflow.h): a paragraph's
    // lines ("g p") flow, fixed lines ("g f") stay preformatted. The reader's look does not
    // see the groups.
    char group = 0;
    for (size_t r = 0; r < pages[p].lines.size(); ++r) {
      const PageLine& line = pages[p].lines[r];
      const LineFlow flow = FlowOf(line);
      // Zero stands for no open group. Any flow that is neither blank nor fixed belongs to a
      // paragraph.
      const char wanted = flow == LineFlow::kBlank ? 0 : flow == LineFlow::kFixed ? 'f' : 'p';
      // An item opens a new group even when a paragraph is already open. The lines item, text,
      // item, blank give two groups: the first holds two lines, the second one, and the blank line
      // closes it and stands outside.
      if (group != 0 && (wanted != group || flow == LineFlow::kItem)) body += "</div>\n";
      if (wanted != 0 && (wanted != group || flow == LineFlow::kItem)) {
        body += std::string("<div class=\"g ") + wanted + "\">\n";
      }
      group = wanted;
      // The row number picks the line's top position from the rules that Stylesheet writes for
      // kArticlePageLines rows.
      body += "<div class=\"l r" + std::to_string(r) + (flow == LineFlow::kBlank ? " b" : "") +
              "\">" + LineContent(site.e, line, &first_picture) + "</div>\n";
      // `word` is carried from piece to piece, so a word whose colour changes in the middle is
      // indexed as one. The blank passed after the loop ends it with the line, so the first word
      // of the next line is not joined to it.
      for (const auto& piece : line.pieces) {
        if (!piece.picture) CollectWords(piece.glyphs, page_words, word);
      }
      CollectWords(Bytes{' '}, page_words, word);
      // Rows are joined by line breaks, blank ones included, so a row keeps its place in the text.
      // ArticleSearchPages joins them in the same way.
      page_text += (r ? "\n" : "") + Trim(LineText(line));
    }
    // A group can still be open at the last line; it has to end before the button bar.
    if (group != 0) body += "</div>\n";
    if (site.search != nullptr) {
      // search.html lies at the top of the site, so the address carries the issue's folder.
      site.search->Add(
          {site.place.folder + PageFile(slot, true), site.place.id.Shown(), name, p + 1, page_text},
          page_words);
    }
    // On the second of three screens, p is 1 and the targets are "#p1" and "#p3". At either end
    // the target is empty, which makes ButtonBar show the button pressed.
    body += ButtonBar(p > 0 ? "#p" + std::to_string(p) : "",
                      p + 1 < last ? "#p" + std::to_string(p + 2) : "", "index.html");
    body += "</section>\n";
  }

  PageMeta meta;
  meta.title = name;
  const std::string description = Description(pages);
  meta.description = description.empty() ? name : description;
  meta.type = "article";
  // An article without pictures borrows the title screen, if the issue has one; otherwise the
  // image stays empty and its fields are left out.
  meta.image =
      first_picture.empty() && site.e.picture_sizes.count(kTitleFile) ? kTitleFile : first_picture;
  const IssueIdentity& id = site.place.id;
  meta.json_ld =
      "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":" +
      JsonString(name) + ",\"description\":" + JsonString(meta.description) +
      ",\"inLanguage\":\"hu\"" +
      (id.date.empty() ? "" : ",\"datePublished\":" + JsonString(id.date)) +
      (meta.image.empty() ? "" : ",\"image\":" + JsonString(AddressOf(site, meta.image))) +
      ",\"url\":" + JsonString(AddressOf(site, PageFile(slot, true))) +
      ",\"isPartOf\":" + IssueJson(site, false) + "}";
  std::string html = Head(site, meta);
  html += Nav(site, links, false);
  html += "<main>\n<h1 class=\"sr\">" + Escape(name) + "</h1>\n" + body + "</main>\n" + Foot();
  return html;
}

// Makes the page of one slot. Slots that share a stream get pages of their own, each with its own
// name, around the same image file.
std::string PicturePageHtml(Site& site, int slot, const Links& links) {
  const IssueTables& t = *site.e.program->tables;
  const std::string& file = site.e.slot_pictures.at(slot);
  const auto [width, height] = site.e.picture_sizes[file];
  const std::string name = EntryName(t, slot, false);
  PageMeta meta;
  meta.title = name;
  meta.description = "Kép: " + name;
  meta.image = file;
  meta.json_ld = "{\"@context\":\"https://schema.org\",\"@type\":\"ImageObject\",\"name\":" +
                 JsonString(name) + ",\"contentUrl\":" + JsonString(AddressOf(site, file)) +
                 ",\"inLanguage\":\"hu\",\"isPartOf\":" + IssueJson(site, false) + "}";
  std::string html = Head(site, meta);
  html += Nav(site, links, false);
  html += "<main>\n<h1 class=\"sr\">" + Escape(name) + "</h1>\n";
  html += "<p class=\"full\"><img src=\"" + file + "\" width=\"" + std::to_string(width) +
          "\" height=\"" + std::to_string(height) + "\" alt=\"" + Escape(name) + "\"></p>\n";
  html += "</main>\n" + Foot();
  return html;
}

// An ordinary GET form: the browser opens search.html with the words in the parameter q. `root`
// leads from the page to the site's top. The label is written unescaped, so it has to be plain
// text.
std::string SearchForm(const std::string& root, const char* label) {
  return "<form class=\"search\" action=\"" + root +
         "search.html\" method=\"get\" role=\"search\">"
         "<label for=\"q\">" +
         label +
         "</label> <input id=\"q\" name=\"q\" type=\"search\"> "
         "<button type=\"submit\">Keres</button></form>";
}

std::string IndexHtml(Site& site) {
  const IssueTables& t = *site.e.program->tables;
  const IssueIdentity& id = site.place.id;
  const auto pages = LayOutToc(t.toc_text, t.toc_text_bytes);
  const std::string name = id.heading.empty() ? id.name : id.heading, date = id.line;
  PageMeta meta;
  meta.title = Trim(name + " " + date);
  meta.description = "Tartalomjegyzék: " + Trim(name + ", " + date);
  if (site.e.picture_sizes.count(kTitleFile)) meta.image = kTitleFile;
  meta.json_ld = IssueJson(site, true);
  if (!meta.image.empty()) {
    // Puts the field in front of the object's closing brace, the last character of what IssueJson
    // returns.
    meta.json_ld.insert(meta.json_ld.size() - 1,
                        ",\"image\":" + JsonString(AddressOf(site, meta.image)));
  }
  std::string html = Head(site, meta);
  html += Nav(site, Links{}, true);
  html += "<header class=\"issue\"><h1>" + Escape(name) + "</h1><p>" + Escape(date) + "</p>\n";
  html += SearchForm(site.place.root, "Keresés") + "</header>\n<main>\n";
  if (site.e.picture_sizes.count(kTitleFile) != 0) {
    const auto [width, height] = site.e.picture_sizes[kTitleFile];
    html += std::string("<p class=\"full\"><img src=\"") + kTitleFile + "\" width=\"" +
            std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" alt=\"" +
            Escape(Trim(name + " " + date)) + "\"></p>\n";
  }
  const int last = static_cast<int>(pages.size());
  for (int p = 0; p < last; ++p) {
    html += "<section id=\"t" + std::to_string(p + 1) + "\" class=\"screen toc\" aria-label=\"" +
            "Tartalomjegyzék, " + std::to_string(p + 1) + ". oldal\">\n";
    html += "<div class=\"hd m\">" + Escape(screen::kTocHeaderText) + "</div><div class=\"hd c\">" +
            PageCounter(p + 1, last) + "</div>\n";
    for (const TocLine& entry : pages[p].lines) {
      // The remainder gives the place on the page, the division then the column. If a page had 40
      // slots in columns of 20, slot 65 would give 25, column 1, and row 5. The row is right as
      // long as a page holds a whole number of columns.
      const int column = entry.slot % layout::kTocPageSlots / layout::kTocColumnLines;
      const int row = entry.slot % layout::kTocColumnLines;
      const std::string classes = "l c" + std::to_string(column) + " r" + std::to_string(row);
      // The kinds are valid below toc_lines; a slot beyond them reads as kind 0 and the table is
      // not touched.
      const uint8_t kind =
          entry.slot < static_cast<int>(t.toc_lines) ? t.toc_slot_kinds[entry.slot] : 0;
      std::string target;
      // A link needs both the right kind and a collected file. WriteIssue picks its entries by the
      // same tests, so each link here has a page; an entry that fails them is drawn as plain text.
      if (kind == data::kPictureEntry && site.e.slot_pictures.count(entry.slot))
        target = PageFile(entry.slot, false);
      if (kind != data::kNoEntry && kind != data::kPictureEntry &&
          site.e.articles.count(entry.slot))
        target = PageFile(entry.slot, true);
      const std::string content = LineContent(site.e, entry.line);
      if (target.empty()) {
        html += "<div class=\"" + classes + "\">" + content + "</div>\n";
      } else {
        // An entry on a blank line is still named for screen readers: by its page's name.
        const std::string label =
            Trim(LineText(entry.line)).empty()
                ? " aria-label=\"" +
                      Escape(EntryName(t, entry.slot, target.rfind("cikk", 0) == 0)) + "\""
                : "";
        html += "<a class=\"" + classes + "\" href=\"" + target + "\"" + label + ">" + content +
                "</a>\n";
      }
    }
    // The back button gets no target, because the contents are where it leads from the other
    // pages.
    html += ButtonBar(p > 0 ? "#t" + std::to_string(p) : "",
                      p + 1 < last ? "#t" + std::to_string(p + 2) : "", "");
    html += "</section>\n";
  }
  html += "</main>\n" + Foot();
  return html;
}

// The palette holds three bytes for each colour: index 5 reads bytes 15, 16 and 17.
std::string Rgb(const Palette8& palette, int index) {
  return "rgb(" + std::to_string(palette[3 * index]) + "," +
         std::to_string(palette[3 * index + 1]) + "," + std::to_string(palette[3 * index + 2]) +
         ")";
}

// Combines rules computed from the reader's screen constants with the fixed sheets. It has to run
// after every page of the issue, the index included, since those fill picture_offsets.
std::string Stylesheet(const Edition& e) {
  std::string css = "/* The archival edition: the reader's screen, pixel for pixel. */\n";
  css += std::string("@font-face{font-family:\"Mirl 8x16\";src:url(") + kFontFile +
         ") format(\"truetype\");font-display:block}\n";
  // The inks come from the issue's menu palette as variables, so the fixed sheets can use them
  // without knowing the colours.
  css += ":root{--text:" + Rgb(e.menu_palette, screen::kFirstTextColour) +
         ";--hl:" + Rgb(e.menu_palette, screen::kHighlightColour) +
         ";--em:" + Rgb(e.menu_palette, screen::kEmphasisColour) +
         ";--shadow:" + Rgb(e.menu_palette, screen::kShadowColour) + "}\n";
  css += std::string(".screen{background-image:url(") + kBackdropFile + ")}\n";
  css += edition::EditionCss();
  // One loop serves articles and contents, so a contents column may not have more rows than
  // kArticlePageLines. Only the line height differs between the two.
  for (int r = 0; r < layout::kArticlePageLines; ++r) {
    css += ".article .r" + std::to_string(r) +
           "{top:" + std::to_string(screen::kTextTop + screen::kArticleLineHeight * r) + "px}";
    css += ".toc .r" + std::to_string(r) +
           "{top:" + std::to_string(screen::kTextTop + screen::kTocLineHeight * r) + "px}\n";
  }
  css += ".article .l{left:" + std::to_string(screen::kArticleLeft) + "px}";
  css += ".toc .c0{left:" + std::to_string(screen::kTocTextLeft[0]) + "px}";
  css += ".toc .c1{left:" + std::to_string(screen::kTocTextLeft[1]) + "px}\n";
  css += ".hd{top:" + std::to_string(screen::kHeaderTop) +
         "px}.hd.t{left:" + std::to_string(screen::kTitleLeft) +
         "px}.hd.c{left:" + std::to_string(screen::kPageCounterLeft) +
         "px}.hd.m{left:" + std::to_string(screen::kTocHeaderLeft) + "px}\n";
  // Glyph cells are 8 pixels wide; the table of contents and the title set them 9 apart.
  const auto px = [](int v) { return std::to_string(v) + "px"; };
  // The spacing is what the advance has beyond the 8 pixels of a cell: an advance of 9 gives 1px.
  css += ".toc .l{letter-spacing:" + px(screen::kTocGlyphAdvance - 8) +
         ";text-shadow:" + px(screen::kTocShadowOffset) + " " + px(screen::kTocShadowOffset) +
         " 0 var(--shadow)}";
  css += ".hd.t{letter-spacing:" + px(screen::kTitleGlyphAdvance - 8) + "}\n";
  css += ".bar img{top:" + px(screen::kButtonTop) + "}";
  for (size_t b = 0; b < screen::kButtonCount; ++b) {
    css += ".bar .b" + std::to_string(b) + "{left:" + px(screen::kButtonBar[b].look_x) + "}";
  }
  css += "\n";
  // The set holds each offset once, so a position used by many pictures gets a single rule.
  for (int offset : e.picture_offsets) {
    css += ".l .x" + std::to_string(offset) + "{left:" + std::to_string(offset) + "px}";
  }
  css += "\n";
  // Comes last because, between rules of equal weight, the later one wins.
  css += edition::PlainCss();
  return css;
}

// The browser edition's music folder, relative to the issue's folder `from`, when
// `reader_site` is a relative address of a folder (or of a file in it) that, seen from there
// as written, holds the edition's music worklet; the two are then served together.
std::string MusicPlayerFolder(const std::string& reader_site, const fs::path& from) {
  // The query and the fragment say nothing about where the folder is, so they are dropped before
  // the disk is looked at.
  std::string address = reader_site.substr(0, reader_site.find_first_of("?#"));
  // An address with a scheme or from the server's root cannot be followed from the output folder,
  // so such a site keeps the download alone.
  if (address.empty() || address.find(':') != std::string::npos || address[0] == '/') return "";
  std::error_code error;
  if (address.back() != '/') {
    // A name without a closing slash can be a folder or a file. "../app/index.html" is no folder,
    // so its last part is cut and the result is "../app/music/"; with a folder "../app" the slash
    // is added and the result is the same.
    if (fs::is_directory(from / address, error)) {
      address += '/';
    } else {
      const size_t slash = address.rfind('/');
      address = slash == std::string::npos ? "" : address.substr(0, slash + 1);
    }
  }
  const std::string folder = address + "music/";
  // The error code form does not throw: a path that cannot be examined counts as having no player.
  return fs::is_regular_file(from / folder / kMusicPlayerScript, error) ? folder : "";
}

// Refuses characters that would break an attribute or an address. Bytes from 80 up pass, because
// the comparison is made unsigned. Called before any output is opened.
void CheckAddress(const std::string& address, const std::string& what) {
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '<' || c == '>' || c == '\\' ||
        c == ' ') {
      throw PackError(what + " '" + address + "' holds a character not allowed in an address");
    }
  }
  // Schemes are not case-sensitive, so the comparison is made on a lower-case copy while the
  // message shows the address as given.
  const std::string lower = [&] {
    std::string s = address;
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }();
  if (lower.rfind("javascript:", 0) == 0 || lower.rfind("data:", 0) == 0) {
    throw PackError(what + " '" + address + "' is not a web address");
  }
}

// A colon marks a scheme and a leading slash the server's root. What is left is relative, and in a
// run it needs the way up from the issue's folder in front.
bool IsRelative(const std::string& address) {
  return !address.empty() && address.find(':') == std::string::npos && address[0] != '/';
}

// Writes one issue's pages and files into its folder; its articles' pages go to `search`.
HtmlSummary WriteIssue(const ProgramFile& program, const Place& place, const HtmlOptions& options,
                       SearchIndex& search, SiteWriter& out, std::vector<std::string>& sitemap) {
  Site site;
  // Repeats the work of the check in WriteHtmlRun, so the unpacked data of one issue at a time is
  // held, not that of the whole run.
  site.e = Collect(program);
  site.place = place;
  site.options = options;
  site.search = &search;
  if (place.shelf && !options.reader_site.empty()) {
    // The run's browser editions, each in the folder of its key.
    std::string folder = options.reader_site.substr(0, options.reader_site.find_first_of("?#"));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // In a run the address "reader" becomes "../reader/KEY/" for each issue; one with a scheme
    // gets the key but no "../". The query is dropped, since the key has to follow the folder.
    site.reader_site = (IsRelative(folder) ? place.root : "") + folder + place.id.key + "/";
  } else {
    site.reader_site = options.reader_site;
  }
  // Needs reader_site from above and has to be set before the pages are built, as Head and Nav
  // test it.
  site.music_player = MusicPlayerFolder(site.reader_site, out.path() / place.folder);
  const IssueTables& t = *program.tables;

  // Entries in slot order: articles and full-screen pictures, each a page.
  std::vector<std::pair<int, bool>> entries;
  // The order of the slots is the order of the previous and next links.
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    const uint8_t kind = t.toc_slot_kinds[slot];
    const int s = static_cast<int>(slot);
    if (kind == data::kPictureEntry && site.e.slot_pictures.count(s))
      entries.emplace_back(s, false);
    if (kind != data::kNoEntry && kind != data::kPictureEntry && site.e.articles.count(s))
      entries.emplace_back(s, true);
  }
  std::vector<std::pair<std::string, std::string>> pages;
  sitemap.push_back(place.folder + "index.html");
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [slot, article] = entries[i];
    Links links;
    // With an article in slot 34, a picture in 35 and an article in 36, the picture's page links
    // back to cikk034.html and on to cikk036.html. The first and last entries have an empty link
    // on the outer side.
    if (i > 0) links.prev = PageFile(entries[i - 1].first, entries[i - 1].second);
    if (i + 1 < entries.size()) links.next = PageFile(entries[i + 1].first, entries[i + 1].second);
    const std::string file = PageFile(slot, article);
    // Pages are built in memory first, so writing begins when the issue's last page and its style
    // sheet are ready.
    pages.emplace_back(
        file, article ? ArticlePageHtml(site, slot, links) : PicturePageHtml(site, slot, links));
    sitemap.push_back(place.folder + file);
  }
  pages.emplace_back("index.html", IndexHtml(site));
  // Placed after the pages and the index because it writes a rule for each picture offset they
  // used.
  pages.emplace_back("edition.css", Stylesheet(site.e));
  pages.emplace_back("edition.js", std::string(edition::EditionJs()));
  if (!site.music_player.empty()) pages.emplace_back("music.js", std::string(edition::MusicJs()));

  out.MakeFolder(place.folder + "pic");
  for (const auto& [name, bytes] : site.e.files) out.Write(place.folder + name, bytes);
  for (const auto& [name, text] : pages) out.Write(place.folder + name, text);
  HtmlSummary summary;
  summary.identity = place.id;
  summary.folder = place.folder;
  // The condition picks which of the two counters is raised.
  for (const auto& entry : entries) ++(entry.second ? summary.articles : summary.pictures);
  summary.reader_pages = site.pages;
  summary.music_player = site.music_player;
  return summary;
}

// The page lies at the site's top, so its root is empty and its addresses have no "../". The
// status line asks for JavaScript in the markup itself, so it shows when no script runs.
std::string SearchHtml(const std::string& styles, const std::string& favicon) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"hu\" data-root=\"\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Keresés</title>\n<meta name=\"description\" content=\"Keresés a számok "
      "cikkeiben\">\n<meta property=\"og:title\" content=\"Keresés\">\n"
      "<meta name=\"robots\" content=\"noindex\">\n";
  if (!favicon.empty()) {
    html += "<link rel=\"icon\" type=\"image/png\" href=\"" + favicon + "\">\n";
  }
  // The three scripts at the end of the body are plain ones and so run in the order written:
  // search/meta.js, words.js, then search.js. By then the form and the list above them exist.
  html += "<link rel=\"stylesheet\" href=\"" + styles +
          "\">\n<script src=\"edition.js\"></script>\n</head>\n<body>\n"
          "<nav class=\"top\"><a href=\"index.html\">Címlap</a></nav>\n"
          "<main class=\"searching\">\n<h1>Keresés</h1>\n" +
          SearchForm("", "Szó") +
          "\n<p id=\"status\" role=\"status\">A kereséshez JavaScript kell.</p>\n"
          "<ol id=\"results\"></ol>\n"
          "<p><button id=\"more\" type=\"button\" hidden>További találatok</button></p>\n"
          "</main>\n"
          "<script src=\"search/meta.js\"></script>\n<script src=\"words.js\"></script>\n"
          "<script src=\"search.js\"></script>\n";
  return html + Foot();
}

std::string Sitemap(const std::vector<std::string>& pages, const HtmlOptions& options) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  // Without a base the addresses stay relative to the site's top.
  std::string base = options.base_url;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const auto& file : pages) xml += "<url><loc>" + Escape(base + file) + "</loc></url>\n";
  return xml + "</urlset>\n";
}

}  // namespace

// Call it after all issues have been added, since it writes the index as it stands.
void WriteSearch(SiteWriter& out, const SearchIndex& index, bool shelf,
                 const std::string& favicon) {
  out.Write("search.html", SearchHtml(shelf ? "shelf.css" : "edition.css", favicon));
  // A single issue lies at the top itself, so WriteIssue has already put edition.js and
  // edition.css there. In a run they are in the issues' folders, and the top needs its own script
  // and style sheet.
  if (shelf) {
    out.Write("edition.js", std::string(edition::EditionJs()));
    out.Write("shelf.css", ShelfStyles());
  }
  out.Write("search.js", std::string(edition::SearchJs()));
  out.Write("words.js", std::string(edition::WordsJs()));
  for (const auto& [name, text] : index.Files()) out.Write("search/" + name, text);
}

// Lays out the articles as ArticlePageHtml does and returns one record per screen, without
// building HTML. The issue's name is left empty, and the file name carries no folder.
std::vector<SearchPage> ArticleSearchPages(const ProgramFile& program) {
  const IssueTables& t = *program.tables;
  // The map puts the articles in slot order, whatever their order in the archive.
  std::map<int, Bytes> articles;
  for (const ArchiveItem& item : program.items) {
    if (item.kind == ItemKind::kArticle) articles[item.slot] = Unpack(program, item);
  }
  std::vector<SearchPage> pages;
  for (const auto& [slot, text] : articles) {
    // The range test comes first, as it guards the reads of the kind table beside it. The rest
    // leaves out slots that get no article page.
    if (slot >= static_cast<int>(t.toc_lines) || t.toc_slot_kinds[slot] == data::kNoEntry ||
        t.toc_slot_kinds[slot] == data::kPictureEntry) {
      continue;
    }
    const auto laid = LayOutArticle(text);
    for (size_t p = 0; p < laid.size(); ++p) {
      std::string lines;
      for (size_t r = 0; r < laid[p].lines.size(); ++r) {
        lines += (r ? "\n" : "") + Trim(LineText(laid[p].lines[r]));
      }
      pages.push_back(
          {PageFile(slot, true), "", EntryName(t, slot, true), static_cast<int>(p) + 1, lines});
    }
  }
  return pages;
}

std::string ShelfStyles() { return std::string(edition::ShelfCss()); }

// Returns the title screen as a PNG in its own palette, or empty bytes when the issue has none, so
// a caller has to test for that.
Bytes TitlePng(const ProgramFile& program) {
  for (const ArchiveItem& item : program.items) {
    if (item.kind != ItemKind::kPcx || item.name != data::kTitlePictureItem) continue;
    DecodedPicture picture;
    std::string why;
    if (!DecodePcx(Unpack(program, item), picture, why)) BadPicture(program, item, why);
    return EncodeIndexedPng(picture.width, picture.height, picture.pixels, picture.palette, false);
  }
  return {};
}

std::string ShelfPage(const std::vector<ShelfEntry>& issues, const std::string& base_url,
                      bool search, const std::string& styles, const std::string& favicon,
                      const std::string& manifest) {
  // Needs at least one issue. The first gives the shelf its name and its preview picture, so the
  // caller's order matters.
  const std::string periodical = issues.front().identity.name;
  std::string base = base_url;
  if (!base.empty() && base.back() != '/') base += '/';
  std::string json = "{\"@context\":\"https://schema.org\",\"@type\":\"Periodical\",\"name\":" +
                     JsonString(periodical) + ",\"inLanguage\":\"hu\",\"hasPart\":[";
  std::string list;
  for (size_t i = 0; i < issues.size(); ++i) {
    const ShelfEntry& e = issues[i];
    const IssueIdentity& id = e.identity;
    json += (i ? "," : "") + std::string("{\"@type\":\"PublicationIssue\",\"name\":") +
            JsonString(id.Shown()) +
            (id.number.empty() ? "" : ",\"issueNumber\":" + JsonString(id.number)) +
            (id.date.empty() ? "" : ",\"datePublished\":" + JsonString(id.date)) +
            ",\"url\":" + JsonString(base + e.folder + "index.html") + "}";
    // The entries appear in the order given; nothing is sorted here. The folder already ends with
    // a slash.
    list += "<li><a href=\"" + e.folder + "index.html\" data-key=\"" + id.key + "\">";
    if (!e.title_picture.empty()) {
      // The size is fixed for the shelf and does not follow the picture's own.
      list += "<img src=\"" + e.title_picture + "\" width=\"320\" height=\"240\" alt=\"" +
              Escape(id.Shown()) + "\">";
    }
    list += "<span class=\"name\">" + Escape(id.name) + "</span>";
    if (!id.number.empty()) list += " <span class=\"number\">" + Escape(id.number) + "</span>";
    if (!id.date.empty()) {
      list += " <span class=\"date\"><time datetime=\"" + Escape(id.date) + "\">" +
              Escape(id.date) + "</time>";
    } else {
      // The span is opened in both branches because the closing tag after the date line serves
      // either case.
      list += " <span class=\"date\">";
    }
    if (!id.line.empty()) list += " <span class=\"line\">" + Escape(id.line) + "</span>";
    list += "</span></a></li>\n";
  }
  json += "]}";
  const std::string description = periodical + ": " + std::to_string(issues.size()) + " szám";
  // A path from the site's top, so the base goes in front of it without the issue's folder being
  // added again.
  const std::string& image = issues.front().title_picture;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"hu\" data-root=\"\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      Escape(periodical) + "</title>\n<meta name=\"description\" content=\"" + Escape(description) +
      "\">\n<meta property=\"og:title\" content=\"" + Escape(periodical) +
      "\">\n<meta property=\"og:description\" content=\"" + Escape(description) +
      "\">\n<meta property=\"og:type\" content=\"website\">\n"
      "<meta property=\"og:locale\" content=\"hu_HU\">\n";
  if (!image.empty()) {
    html += "<meta property=\"og:image\" content=\"" + Escape(base + image) + "\">\n";
  }
  if (!favicon.empty()) {
    html += "<link rel=\"icon\" type=\"image/png\" href=\"" + favicon + "\">\n";
  }
  if (!manifest.empty()) html += "<link rel=\"manifest\" href=\"" + manifest + "\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + styles + "\">\n";
  html += "<script type=\"application/ld+json\">" + json + "</script>\n</head>\n<body>\n";
  html += "<header class=\"shelf\"><h1>" + Escape(periodical) + "</h1>\n";
  if (search) html += SearchForm("", "Keresés") + "\n";
  html += "</header>\n<main>\n<ol class=\"shelf\">\n" + list + "</ol>\n</main>\n" + Foot();
  return html;
}

ProgramFile LoadIssueModel(const fs::path& program_or_issue_dir) {
  std::error_code error;
  // A path that does not exist or cannot be read is not a folder either, so it goes to
  // LoadProgram, which has to deal with it.
  if (!fs::is_directory(program_or_issue_dir, error)) return LoadProgram(program_or_issue_dir);
  // An issue folder: built in memory into the tables record and the archive behind it,
  // which is what a program file holds, and read back as one.
  return ParseProgram(RecordAndArchive(BuildIssue(program_or_issue_dir)),
                      program_or_issue_dir.string());
}

// The order here matters: check the addresses, collect and identify every issue, sort, work out
// the neighbours, and only then open the output.
std::vector<HtmlSummary> WriteHtmlRun(const std::vector<const ProgramFile*>& programs,
                                      const fs::path& out_dir, const HtmlOptions& options) {
  if (programs.empty()) throw PackError("no issue to write");
  if (!options.reader_site.empty()) CheckAddress(options.reader_site, "--reader-site");
  if (!options.base_url.empty()) CheckAddress(options.base_url, "--base-url");
  // One issue is written straight into the output folder; two or more each get a folder named by
  // their key, with the shelf page above them.
  const bool shelf = programs.size() > 1;

  // Every issue unpacked and checked first; the run in its order, newest first.
  std::vector<std::pair<IssueIdentity, const ProgramFile*>> run;
  std::map<std::string, const ProgramFile*> keys;
  std::map<std::string, bool> has_title;
  for (const ProgramFile* program : programs) {
    // Made for its checks and thrown away after this step: a damaged stream or picture in any
    // issue throws before the output is opened.
    const Edition e = Collect(*program);
    IssueIdentity id = IdentityOf(*program);
    if (shelf) {
      // The key names the folder, so two issues with the same key would write over each other. A
      // single issue uses no key folder and skips the test.
      const auto [at, fresh] = keys.emplace(id.key, program);
      if (!fresh) {
        throw PackError(program->shown_name + " and " + at->second->shown_name +
                        " are the same issue (" + id.key +
                        "): each issue of a run needs its own name, number or date");
      }
    }
    // Stored under the same text that becomes Place::folder below, which is how the shelf finds it
    // again. It reads the key, so it has to come before the move on the next step.
    has_title[shelf ? id.key + "/" : ""] = e.picture_sizes.count(kTitleFile) != 0;
    run.emplace_back(std::move(id), program);
  }
  // Stable, so issues that compare equal keep the order in which they were given.
  std::stable_sort(run.begin(), run.end(),
                   [](const auto& a, const auto& b) { return IsNewer(a.first, b.first); });
  std::vector<Place> places;
  for (size_t i = 0; i < run.size(); ++i) {
    Place place;
    place.id = run[i].first;
    place.shelf = shelf;
    if (shelf) {
      place.folder = place.id.key + "/";
      place.root = "../";
      // The run is newest first, so the older neighbour is the next element. For 1995/3, 1995/2
      // and 1995/1, the middle issue has 1995/1 as older and 1995/3 as newer; the ends have one
      // neighbour each.
      if (i + 1 < run.size()) place.older = "../" + run[i + 1].first.key + "/index.html";
      if (i > 0) place.newer = "../" + run[i - 1].first.key + "/index.html";
    }
    places.push_back(std::move(place));
  }

  SiteWriter out(out_dir);
  SearchIndex search;
  std::vector<std::string> sitemap;
  if (shelf) sitemap.push_back("index.html");
  std::vector<HtmlSummary> summaries;
  for (size_t i = 0; i < run.size(); ++i) {
    // places[i] was made from run[i], so the two have to stay in step. The shared index and
    // sitemap grow in the same order, newest issue first.
    summaries.push_back(WriteIssue(*run[i].second, places[i], options, search, out, sitemap));
  }
  if (shelf) {
    std::vector<ShelfEntry> entries;
    for (const Place& p : places) {
      entries.push_back({p.id, p.folder, has_title[p.folder] ? p.folder + kTitleFile : ""});
    }
    out.Write("index.html", ShelfPage(entries, options.base_url, true, "shelf.css",
                                      places.front().folder + kFaviconFile));
  }
  // The shelf and the search page have no icon of their own and use the newest issue's; for a
  // single issue its icon already lies below the top.
  WriteSearch(out, search, shelf, shelf ? places.front().folder + kFaviconFile : kFaviconFile);
  out.Write("sitemap.xml", Sitemap(sitemap, options));
  // Comes after the last write; an exception on the way here leaves it uncalled.
  out.Keep();
  return summaries;
}

HtmlSummary WriteHtmlEdition(const ProgramFile& program, const fs::path& out_dir,
                             const HtmlOptions& options) {
  // A run of one gives exactly one summary, so front() has something to return.
  return WriteHtmlRun({&program}, out_dir, options).front();
}

}  // namespace mirl::pack
