#include "html_site.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "build.h"
#include "codepage/cp852.h"
#include "error.h"
#include "html_assets.h"
#include "html_font.h"
#include "html_layout.h"
#include "pictures.h"
#include "png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

constexpr const char* kFontFile = "mirl8x16.ttf";
constexpr const char* kModuleFile = "mirlcd.mod";
constexpr const char* kBackdropFile = "pic/MENU.png";
// The browser edition's module player, in its music folder.
constexpr const char* kMusicPlayerScript = "chiptune3.js";

// The character that shows glyph b in the edition's text and font: the code page 852
// character, and for the control bytes (which have no printable character) a place of the
// Private Use Area, E000h + b.
char32_t GlyphCharacter(uint8_t b) {
  if (b < 0x20 || b == 0x7F) return char32_t{0xE000} + b;
  return codepage::Cp852ToUnicode(b);
}

std::array<char32_t, 256> GlyphCharacters() {
  std::array<char32_t, 256> characters{};
  for (unsigned b = 0; b < 256; ++b) characters[b] = GlyphCharacter(static_cast<uint8_t>(b));
  return characters;
}

std::string Utf8(const Bytes& glyphs) {
  std::string out;
  for (uint8_t b : glyphs) codepage::AppendUtf8(out, GlyphCharacter(b));
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// JSON string contents (the text is UTF-8 already).
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else if (c == '<') {
      out += "\\u003c";  // never "</script" inside a script
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

// The words of a text for the search: runs of letters and digits (Latin letters with their
// accents), lower case. The search script splits its query the same way.
char32_t LowerCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c < 0x138 && c != 0x130) return (c % 2 == 0) ? c + 1 : c;
  if (c >= 0x139 && c < 0x149) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x14A && c < 0x178) return (c % 2 == 0) ? c + 1 : c;
  if (c >= 0x179 && c < 0x17F) return (c % 2 == 1) ? c + 1 : c;
  return c;
}
bool IsWordCharacter(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}
void CollectWords(const Bytes& glyphs, std::set<std::string>& words, std::string& word) {
  for (uint8_t b : glyphs) {
    const char32_t c = GlyphCharacter(b);
    if (IsWordCharacter(c)) {
      codepage::AppendUtf8(word, LowerCase(c));
      continue;
    }
    if (!word.empty()) words.insert(word);
    word.clear();
  }
}

// What the edition holds of the issue, unpacked and checked.
struct Edition {
  const ProgramFile* program = nullptr;
  Palette8 menu_palette{};
  std::map<std::string, std::string> picture_files;  // 12-byte directory key -> pic/NAME.png
  std::map<std::string, std::pair<int, int>> picture_sizes;  // file -> width, height
  std::map<int, Bytes> articles;                             // slot -> text
  std::map<int, std::string> slot_pictures;                  // slot -> pic/MIRL0040.png
  std::vector<std::pair<std::string, Bytes>> files;          // everything to write
  std::set<int> picture_offsets;                             // left offsets used inside lines
};

std::string PageFile(int slot, bool article) {
  return (article ? "cikk" : "kep") + Digits(slot, 3) + ".html";
}

// The slot's line of TocText, all 31 bytes, as DrawTitleLine draws it.
Bytes TitleBytes(const IssueTables& t, int slot) {
  const uint8_t* line = t.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
  return Bytes(line, line + data::kTocLineGlyphs);
}

// The line as plain text: glyphs only, markup and pictures left out.
std::string LineText(const PageLine& line) {
  std::string text;
  for (const LinePiece& piece : line.pieces) {
    if (!piece.picture) text += Utf8(piece.glyphs);
  }
  return text;
}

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

[[noreturn]] void BadPicture(const ProgramFile& program, const ArchiveItem& item,
                             const std::string& why) {
  throw PackError(program.shown_name + ": offset " +
                  std::to_string(program.archive_offset + item.offset) + ": " + item.name + ": " +
                  why);
}

Edition Collect(const ProgramFile& program) {
  const IssueTables& t = *program.tables;
  Edition e;
  e.program = &program;
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  e.menu_palette = ExpandSixBit(menu);
  for (const ArchiveItem& item : program.items) {
    Bytes data = Unpack(program, item);
    DecodedPicture picture;
    std::string why;
    switch (item.kind) {
      case ItemKind::kArticle: e.articles[item.slot] = std::move(data); break;
      case ItemKind::kCel: {
        if (!DecodeCel(data.data(), data.size(), picture, why)) BadPicture(program, item, why);
        const std::string file = "pic/" + item.name.substr(0, item.name.size() - 4) + ".png";
        const auto& entry = t.picture_directory[item.picture];
        // FindPicture takes the first entry of a name; a later one is never drawn.
        e.picture_files.emplace(std::string(entry.name, data::kPictureEntryNameBytes), file);
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        e.files.emplace_back(file, EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                                    e.menu_palette, true));
        break;
      }
      case ItemKind::kPcx: {
        if (!DecodePcx(data, picture, why)) BadPicture(program, item, why);
        const std::string stem = item.name.substr(0, item.name.size() - 4);
        const std::string file = "pic/" + stem + ".png";
        // The backdrop is shown with the menu palette, as every menu and reader screen is;
        // the title and the full-screen pictures bring their own.
        const bool backdrop = item.name == data::kMenuPictureItem;
        e.files.emplace_back(file,
                             EncodeIndexedPng(picture.width, picture.height, picture.pixels,
                                              backdrop ? e.menu_palette : picture.palette, false));
        e.picture_sizes[file] = {static_cast<int>(picture.width), static_cast<int>(picture.height)};
        if (item.slot >= 0) e.slot_pictures[item.slot] = file;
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
        "pic/ICON" + Digits(static_cast<int>(icon), 2) + ".png",
        EncodeIndexedPng(picture.width, picture.height, picture.pixels, e.menu_palette, false));
  }
  e.files.emplace_back(kFontFile, WriteTrueTypeFont(t.font, GlyphCharacters(), "Mirl 8x16"));
  return e;
}

std::string InkClass(Ink ink) {
  switch (ink) {
    case Ink::kHighlight: return "h";
    case Ink::kEmphasis: return "e";
    case Ink::kNormal: break;
  }
  return "n";
}

// One line's pieces: spans of glyphs, pictures as positioned images. Glyphs behind a
// picture on the same line are drawn over it, as the reader draws them after it.
std::string LineContent(Edition& e, const PageLine& line) {
  std::string html;
  bool over = false;
  for (const LinePiece& piece : line.pieces) {
    if (piece.picture) {
      std::string key = piece.name;
      key.resize(data::kPictureNameChars, ' ');
      key.append(data::kPictureExtension, sizeof data::kPictureExtension);
      const auto file = e.picture_files.find(key);
      if (file == e.picture_files.end()) continue;  // not in the directory: nothing drawn
      const auto [width, height] = e.picture_sizes[file->second];
      const int offset = piece.x - line.x;
      e.picture_offsets.insert(offset);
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

struct Links {
  std::string index = "index.html";
  std::string prev, next;  // article pages, empty at the ends
};

struct Site {
  Edition e;
  HtmlOptions options;
  // The browser edition's music folder (its libopenmpt worklet), relative to the site, when
  // the site holds that edition: the pages get a play control. Empty: only the download.
  std::string music_player;
  struct Document {
    std::string file, title;
    int first_page = 0;  // the number of its first page among all articles' pages
  };
  std::vector<Document> documents;
  int pages = 0;                               // all articles' pages so far
  std::map<std::string, std::set<int>> words;  // word -> numbers of the pages holding it
  std::vector<std::string> sitemap;
};

std::string Head(const Site& site, const std::string& title, const std::string& description) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      Escape(title) + "</title>\n";
  if (!description.empty()) {
    html += "<meta name=\"description\" content=\"" + Escape(description) + "\">\n";
  }
  html +=
      "<link rel=\"stylesheet\" href=\"edition.css\">\n"
      "<script src=\"edition.js\"></script>\n";
  if (!site.music_player.empty()) html += "<script type=\"module\" src=\"music.js\"></script>\n";
  html += "</head>\n<body>\n";
  return html;
}

std::string Nav(const Site& site, const Links& links, bool on_index) {
  const HtmlOptions& o = site.options;
  std::string html = "<nav class=\"top\">";
  if (!on_index) html += "<a href=\"index.html\">Tartalomjegyzék</a> ";
  if (!links.prev.empty()) html += "<a rel=\"prev\" href=\"" + links.prev + "\">Előző cikk</a> ";
  if (!links.next.empty())
    html += "<a rel=\"next\" href=\"" + links.next + "\">Következő cikk</a> ";
  html += std::string("<a href=\"") + kModuleFile + "\" download>Zene (MOD)</a> ";
  if (!site.music_player.empty()) {
    // Shown by music.js; without script the download stays.
    html += "<button id=\"play\" type=\"button\" hidden data-player=\"" +
            Escape(site.music_player) + "\" data-module=\"" + kModuleFile +
            "\">Zene lejátszása</button> ";
  }
  if (!o.reader_site.empty()) {
    html +=
        "<a class=\"reader\" href=\"" + Escape(o.reader_site) + "\">Megnyitás az olvasóban</a> ";
  }
  html +=
      "<a href=\"search.html\">Keresés</a> "
      "<button id=\"look\" type=\"button\" hidden>Egyszerű nézet</button></nav>\n";
  return html;
}

// The button bar as the reader shows it: the page buttons pressed where no page lies in
// their direction; they and the back button are links here.
std::string ButtonBar(const std::string& prev, const std::string& next, const std::string& back) {
  static constexpr const char* kAlt[7] = {"Előző oldal", "Következő oldal", "Vissza",    "Zene",
                                          "Kimentés",    "Kilépés",         "Színváltás"};
  std::string html = "<div class=\"bar\">";
  for (int b = 0; b < static_cast<int>(screen::kButtonCount); ++b) {
    const std::string target = b == 0   ? prev
                               : b == 1 ? next
                               : b == 2 ? back
                               : b == 3 ? kModuleFile
                                        : "";
    const bool pressed = (b == 0 || b == 1) && target.empty();
    const int icon = 2 * b + (pressed ? 1 : 0);
    const std::string img =
        "<img class=\"b" + std::to_string(b) + "\" src=\"pic/ICON" + Digits(icon, 2) +
        ".png\" width=\"" + std::to_string(data::IconWidth(static_cast<size_t>(icon))) +
        "\" height=\"" + std::to_string(data::kIconHeight) + "\" alt=\"" + kAlt[b] + "\">";
    if (target.empty()) {
      html += img;
    } else {
      html += "<a href=\"" + target + "\"" + (b == 3 ? " download" : "") + ">" + img + "</a>";
    }
  }
  return html + "</div>\n";
}

std::string Foot() { return "</body>\n</html>\n"; }

std::string ArticlePageHtml(Site& site, int slot, const Links& links) {
  const IssueTables& t = *site.e.program->tables;
  const Bytes& text = site.e.articles.at(slot);
  const auto pages = LayOutArticle(text);
  const std::string title = SlotTitle(t, slot);
  const std::string name = EntryName(t, slot, true);
  const int first_page = site.pages;
  site.documents.push_back({PageFile(slot, true), name, first_page});
  site.pages += static_cast<int>(pages.size());

  // The description: the first words of the text.
  std::string description;
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      const std::string words = Trim(LineText(line));
      if (words.empty() || description.size() > 150) continue;
      if (!description.empty()) description += ' ';
      description += words;
    }
  }
  if (description.size() > 160) {
    size_t cut = description.rfind(' ', 157);
    if (cut == std::string::npos || cut < 40) cut = 157;
    while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80) --cut;
    description = description.substr(0, cut) + "…";
  }

  std::string html = Head(site, name, description.empty() ? name : description);
  html += Nav(site, links, false);
  html += "<main>\n<h1 class=\"sr\">" + Escape(name) + "</h1>\n";
  const int last = static_cast<int>(pages.size());
  for (int p = 0; p < last; ++p) {
    const std::string id = "p" + std::to_string(p + 1);
    html += "<section id=\"" + id + "\" class=\"screen article\" aria-label=\"" +
            std::to_string(p + 1) + ". oldal\">\n";
    html += "<div class=\"hd t\">" + Escape(Utf8(TitleBytes(t, slot))) + "</div>";
    html += "<div class=\"hd c\">" + PageCounter(p + 1, last) + "</div>\n";
    std::set<std::string> page_words;
    std::string word;
    for (size_t r = 0; r < pages[p].lines.size(); ++r) {
      const PageLine& line = pages[p].lines[r];
      html +=
          "<div class=\"l r" + std::to_string(r) + "\">" + LineContent(site.e, line) + "</div>\n";
      for (const auto& piece : line.pieces) {
        if (!piece.picture) CollectWords(piece.glyphs, page_words, word);
      }
      CollectWords(Bytes{' '}, page_words, word);
    }
    for (const auto& w : page_words) site.words[w].insert(first_page + p);
    html += ButtonBar(p > 0 ? "#p" + std::to_string(p) : "",
                      p + 1 < last ? "#p" + std::to_string(p + 2) : "", links.index);
    html += "</section>\n";
  }
  html += "</main>\n" + Foot();
  return html;
}

std::string PicturePageHtml(Site& site, int slot, const Links& links) {
  const IssueTables& t = *site.e.program->tables;
  const std::string& file = site.e.slot_pictures.at(slot);
  const auto [width, height] = site.e.picture_sizes[file];
  const std::string name = EntryName(t, slot, false);
  std::string html = Head(site, name, "Kép: " + name);
  html += Nav(site, links, false);
  html += "<main>\n<h1 class=\"sr\">" + Escape(name) + "</h1>\n";
  html += "<p class=\"full\"><img src=\"" + file + "\" width=\"" + std::to_string(width) +
          "\" height=\"" + std::to_string(height) + "\" alt=\"" + Escape(name) + "\"></p>\n";
  html += "</main>\n" + Foot();
  return html;
}

std::string IndexHtml(Site& site, const std::string& name, const std::string& date) {
  const IssueTables& t = *site.e.program->tables;
  const auto pages = LayOutToc(t.toc_text, t.toc_text_bytes);
  std::string html =
      Head(site, Trim(name + " " + date), "Tartalomjegyzék: " + Trim(name + ", " + date));
  html += Nav(site, Links{}, true);
  html += "<header class=\"issue\"><h1>" + Escape(name) + "</h1><p>" + Escape(date) + "</p>\n";
  html +=
      "<form class=\"search\" action=\"search.html\" method=\"get\" role=\"search\">"
      "<label for=\"q\">Keresés</label> <input id=\"q\" name=\"q\" type=\"search\"> "
      "<button type=\"submit\">Keres</button></form></header>\n<main>\n";
  if (site.e.picture_sizes.count("pic/TITLE.png") != 0) {
    const auto [width, height] = site.e.picture_sizes["pic/TITLE.png"];
    html += "<p class=\"full\"><img src=\"pic/TITLE.png\" width=\"" + std::to_string(width) +
            "\" height=\"" + std::to_string(height) + "\" alt=\"" +
            Escape(Trim(name + " " + date)) + "\"></p>\n";
  }
  const int last = static_cast<int>(pages.size());
  for (int p = 0; p < last; ++p) {
    html += "<section id=\"t" + std::to_string(p + 1) + "\" class=\"screen toc\" aria-label=\"" +
            "Tartalomjegyzék, " + std::to_string(p + 1) + ". oldal\">\n";
    html += "<div class=\"hd m\">" + Escape(screen::kTocHeaderText) + "</div><div class=\"hd c\">" +
            PageCounter(p + 1, last) + "</div>\n";
    for (const TocLine& entry : pages[p].lines) {
      const int column = entry.slot % layout::kTocPageSlots / layout::kTocColumnLines;
      const int row = entry.slot % layout::kTocColumnLines;
      const std::string classes = "l c" + std::to_string(column) + " r" + std::to_string(row);
      const uint8_t kind =
          entry.slot < static_cast<int>(t.toc_lines) ? t.toc_slot_kinds[entry.slot] : 0;
      std::string target;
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
    html += ButtonBar(p > 0 ? "#t" + std::to_string(p) : "",
                      p + 1 < last ? "#t" + std::to_string(p + 2) : "", "");
    html += "</section>\n";
  }
  html += "</main>\n" + Foot();
  return html;
}

std::string SearchHtml(const Site& site) {
  std::string html = Head(site, "Keresés", "Keresés a szám cikkeiben");
  html += Nav(site, Links{}, false);
  html +=
      "<main class=\"searching\">\n<h1>Keresés</h1>\n"
      "<form class=\"search\" action=\"search.html\" method=\"get\" role=\"search\">"
      "<label for=\"q\">Szó</label> <input id=\"q\" name=\"q\" type=\"search\"> "
      "<button type=\"submit\">Keres</button></form>\n"
      "<p id=\"status\">A kereséshez JavaScript kell.</p>\n<ol id=\"results\"></ol>\n</main>\n"
      "<script src=\"search-index.js\"></script>\n<script src=\"search.js\"></script>\n";
  return html + Foot();
}

std::string Rgb(const Palette8& palette, int index) {
  return "rgb(" + std::to_string(palette[3 * index]) + "," +
         std::to_string(palette[3 * index + 1]) + "," + std::to_string(palette[3 * index + 2]) +
         ")";
}

std::string Stylesheet(const Edition& e) {
  std::string css = "/* The archival edition: the reader's screen, pixel for pixel. */\n";
  css += std::string("@font-face{font-family:\"Mirl 8x16\";src:url(") + kFontFile +
         ") format(\"truetype\");font-display:block}\n";
  css += ":root{--text:" + Rgb(e.menu_palette, screen::kFirstTextColour) +
         ";--hl:" + Rgb(e.menu_palette, screen::kHighlightColour) +
         ";--em:" + Rgb(e.menu_palette, screen::kEmphasisColour) +
         ";--shadow:" + Rgb(e.menu_palette, screen::kShadowColour) + "}\n";
  css += std::string(".screen{background-image:url(") + kBackdropFile + ")}\n";
  css += kEditionCss;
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
  css += ".toc .l{letter-spacing:" + px(screen::kTocGlyphAdvance - 8) +
         ";text-shadow:" + px(screen::kTocShadowOffset) + " " + px(screen::kTocShadowOffset) +
         " 0 var(--shadow)}";
  css += ".hd.t{letter-spacing:" + px(screen::kTitleGlyphAdvance - 8) + "}\n";
  css += ".bar img{top:" + px(screen::kButtonTop) + "}";
  for (size_t b = 0; b < screen::kButtonCount; ++b) {
    css += ".bar .b" + std::to_string(b) + "{left:" + px(screen::kButtonBar[b].look_x) + "}";
  }
  css += "\n";
  for (int offset : e.picture_offsets) {
    css += ".l .x" + std::to_string(offset) + "{left:" + std::to_string(offset) + "px}";
  }
  css += "\n";
  css += kPlainCss;
  return css;
}

// search-index.js: d lists the articles as [file, title, number of the first page], k is
// the number of base-36 digits of a page number (2 up to 1296 pages, more for a bigger
// issue), w the words, one a line: the word, a blank, and the numbers of the pages holding
// it, k digits each (pages are numbered across all articles in site order).
std::string SearchIndex(const Site& site) {
  int digits = 2;
  for (int reach = 36 * 36; reach < site.pages; reach *= 36) ++digits;
  std::string js = "window.MIRL_SEARCH={\"d\":[";
  for (size_t i = 0; i < site.documents.size(); ++i) {
    const auto& d = site.documents[i];
    js += (i ? "," : "") + std::string("[") + JsonString(d.file) + "," + JsonString(d.title) + "," +
          std::to_string(d.first_page) + "]";
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string lines;
  for (const auto& [word, pages] : site.words) {
    lines += word + ' ';
    for (int page : pages) {
      std::string number(static_cast<size_t>(digits), '0');
      for (int d = digits - 1, rest = page; d >= 0; --d, rest /= 36)
        number[static_cast<size_t>(d)] = kDigits[rest % 36];
      lines += number;
    }
    lines += '\n';
  }
  return js + "],\n\"k\":" + std::to_string(digits) + ",\n\"w\":" + JsonString(lines) + "};\n";
}

std::string Sitemap(const Site& site) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  std::string base = site.options.base_url;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const auto& file : site.sitemap)
    xml += "<url><loc>" + Escape(base + file) + "</loc></url>\n";
  return xml + "</urlset>\n";
}

// The browser edition's music folder, relative to the site, when --reader-site is a
// relative address of a folder (or of a file in it) that, seen from the site's folder as
// written, holds the edition's music worklet; the two are then served together.
std::string MusicPlayerFolder(const std::string& reader_site, const fs::path& out_dir) {
  std::string address = reader_site.substr(0, reader_site.find_first_of("?#"));
  if (address.empty() || address.find(':') != std::string::npos || address[0] == '/') return "";
  std::error_code error;
  if (address.back() != '/') {
    if (fs::is_directory(out_dir / address, error)) {
      address += '/';
    } else {
      const size_t slash = address.rfind('/');
      address = slash == std::string::npos ? "" : address.substr(0, slash + 1);
    }
  }
  const std::string folder = address + "music/";
  return fs::is_regular_file(out_dir / folder / kMusicPlayerScript, error) ? folder : "";
}

void CheckAddress(const std::string& address, const std::string& what) {
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '<' || c == '>' || c == '\\' ||
        c == ' ') {
      throw PackError(what + " '" + address + "' holds a character not allowed in an address");
    }
  }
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

}  // namespace

ProgramFile LoadIssueModel(const fs::path& program_or_issue_dir) {
  std::error_code error;
  if (!fs::is_directory(program_or_issue_dir, error)) return LoadProgram(program_or_issue_dir);
  // An issue folder: built in memory into the tables record and the archive behind it,
  // which is what a program file holds, and read back as one.
  return ParseProgram(RecordAndArchive(BuildIssue(program_or_issue_dir)),
                      program_or_issue_dir.string());
}

HtmlSummary WriteHtmlEdition(const ProgramFile& program, const fs::path& out_dir,
                             const HtmlOptions& options) {
  if (!options.reader_site.empty()) CheckAddress(options.reader_site, "--reader-site");
  if (!options.base_url.empty()) CheckAddress(options.base_url, "--base-url");
  Site site;
  site.e = Collect(program);
  site.options = options;
  site.music_player = MusicPlayerFolder(options.reader_site, out_dir);
  const IssueTables& t = *program.tables;

  // The issue's name and date: the first two lines of the table of contents that hold text.
  std::vector<std::string> heading;
  for (const auto& page : LayOutToc(t.toc_text, t.toc_text_bytes)) {
    for (const auto& line : page.lines) {
      const std::string text = Trim(LineText(line.line));
      if (!text.empty() && heading.size() < 2) heading.push_back(text);
    }
  }
  heading.resize(2);

  // Entries in slot order: articles and full-screen pictures, each a page.
  std::vector<std::pair<int, bool>> entries;
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    const uint8_t kind = t.toc_slot_kinds[slot];
    const int s = static_cast<int>(slot);
    if (kind == data::kPictureEntry && site.e.slot_pictures.count(s))
      entries.emplace_back(s, false);
    if (kind != data::kNoEntry && kind != data::kPictureEntry && site.e.articles.count(s))
      entries.emplace_back(s, true);
  }
  std::vector<std::pair<std::string, std::string>> pages;
  site.sitemap.push_back("index.html");
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [slot, article] = entries[i];
    Links links;
    if (i > 0) links.prev = PageFile(entries[i - 1].first, entries[i - 1].second);
    if (i + 1 < entries.size()) links.next = PageFile(entries[i + 1].first, entries[i + 1].second);
    const std::string file = PageFile(slot, article);
    pages.emplace_back(
        file, article ? ArticlePageHtml(site, slot, links) : PicturePageHtml(site, slot, links));
    site.sitemap.push_back(file);
  }
  pages.emplace_back("index.html", IndexHtml(site, heading[0], heading[1]));
  pages.emplace_back("search.html", SearchHtml(site));
  pages.emplace_back("edition.css", Stylesheet(site.e));
  pages.emplace_back("edition.js", kEditionJs);
  pages.emplace_back("search.js", kSearchJs);
  if (!site.music_player.empty()) pages.emplace_back("music.js", kMusicJs);
  pages.emplace_back("search-index.js", SearchIndex(site));
  pages.emplace_back("sitemap.xml", Sitemap(site));

  fs::path out = out_dir;
  std::error_code error;
  fs::create_directories(out / "pic", error);
  if (error || !fs::is_directory(out / "pic")) {
    throw PackError(out_dir.string() + ": cannot be created as a folder");
  }
  for (const auto& [name, bytes] : site.e.files) WriteFileAtomic(out / name, bytes);
  for (const auto& [name, text] : pages) WriteFileAtomic(out / name, text);
  HtmlSummary summary;
  for (const auto& entry : entries) ++(entry.second ? summary.articles : summary.pictures);
  summary.reader_pages = site.pages;
  summary.music_player = site.music_player;
  return summary;
}

}  // namespace mirl::pack
