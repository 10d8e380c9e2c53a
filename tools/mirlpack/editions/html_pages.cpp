/*
 * Builds the HTML and CSS of one issue as strings: article pages, picture pages, the index and the
 * stylesheet. The page builders frame their sections with Head, Nav and Foot, and take a line's
 * markup from LineContent and the buttons from ButtonBar. LineContent notes the offset of each
 * picture it places in the shared Edition, and Stylesheet turns these offsets into rules, so
 * Stylesheet must run after the pages are built. Article and picture pages also feed the search
 * index when the site has one.
 */
#include "editions/html_pages.h"

#include <set>

#include "editions/html_assets.h"
#include "editions/html_font.h"
#include "editions/html_layout.h"
#include "editions/html_reflow.h"
#include "editions/html_text.h"

namespace mirl::pack::site {

namespace {

using data::IssueTables;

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
  // Text is emitted in piece order, and a picture takes its place from a class instead of an
  // inline style.
  std::string html;
  bool over = false;
  for (const LinePiece& piece : line.pieces) {
    if (piece.picture) {
      std::string key = piece.name;
      // picture_files is keyed by the padded directory form, so the trimmed name is filled with
      // spaces to full width (a longer one would be cut) before the extension is added.
      key.resize(data::kPictureNameChars, ' ');
      key.append(data::kPictureExtension, sizeof data::kPictureExtension);
      const auto file = e.picture_files.find(key);
      if (file == e.picture_files.end()) continue;  // not in the directory: nothing drawn
      const auto [width, height] = e.picture_sizes[file->second];
      // Relative to the line, because the line's own element is already placed at its left edge. A
      // contents line at x = 20 with a picture behind five glyphs 9 apart has the pen at 65, so
      // the offset is 45 and the class x45.
      const int offset = piece.x - line.x;
      e.picture_offsets.insert(offset);
      // The caller passes the same string for each line, so the first picture of the whole article
      // stays in it.
      if (first != nullptr && first->empty()) *first = file->second;
      html += "<img class=\"x" + std::to_string(offset) + "\" src=\"" + file->second +
              "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
              "\" alt=\"" + Escape(piece.name) + "\">";
      // Stays set to the line's end: each later span gets class "o", not just the next one.
      over = true;
      continue;
    }
    const std::string ink = InkClass(piece.ink);
    html += "<span class=\"" + ink + (over ? " o" : "") + "\">" + Escape(Utf8(piece.glyphs)) +
            "</span>";
  }
  return html;
}

// An absolute address of a file of the issue where --base-url gives one; else relative to
// the page.
std::string AddressOf(const Site& site, const std::string& file) {
  std::string base = site.options.base_url;
  // Tested before back(), which must not be called on an empty string.
  if (base.empty()) return file;
  if (base.back() != '/') base += '/';
  // The folder is joined as it stands, so it has to bring its own trailing slash unless it is
  // empty.
  return base + site.place.folder + file;
}

// The metadata of a page: the description, OpenGraph, JSON-LD and the favicon.
struct PageMeta {
  // Plain text, not markup: Head escapes both.
  std::string title, description;
  std::string type = "website";  // OpenGraph's type
  std::string image;             // a file of the issue
  std::string json_ld;           // the JSON-LD object
};

// Leaves the body open; the page must end with Foot. Empty fields of the metadata drop their tags
// altogether, and an empty `styles` means edition.css.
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
  if (!site.music_player.empty()) html += "<script type=\"module\" src=\"music.js\"></script>\n";
  if (!meta.json_ld.empty()) {
    // Not passed through Escape, because entities are not decoded inside a script element. Texts
    // must therefore be quoted with JsonString when the object is put together.
    html += "<script type=\"application/ld+json\">" + meta.json_ld + "</script>\n";
  }
  html += "</head>\n<body>\n";
  return html;
}

// JSON-LD fields of the issue.
std::string IssueJson(const Site& site, bool with_context) {
  const IssueIdentity& id = site.place.id;
  std::string json = "{";
  // The context belongs to the outermost object only: the index passes true, while article and
  // picture pages nest this object under isPartOf and pass false.
  if (with_context) json += "\"@context\":\"https://schema.org\",";
  json += "\"@type\":\"PublicationIssue\",\"name\":" + JsonString(id.Shown());
  if (!id.number.empty()) json += ",\"issueNumber\":" + JsonString(id.number);
  if (!id.date.empty()) json += ",\"datePublished\":" + JsonString(id.date);
  json += ",\"inLanguage\":\"hu\",\"url\":" + JsonString(AddressOf(site, "index.html"));
  json += ",\"isPartOf\":{\"@type\":\"Periodical\",\"name\":" + JsonString(id.name) + "}";
  // The closing brace has to stay the last character, since IndexHtml inserts the image field just
  // before it.
  return json + "}";
}

// Builds the top links for all three kinds of page. Empty addresses in `links` leave out their
// link, so the index can pass an empty Links; the links to the neighbouring issues appear on the
// index alone.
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
  // Indexed by button number, so it needs a text for each of the kButtonCount buttons.
  static constexpr const char* kAlt[7] = {"Előző oldal", "Következő oldal", "Vissza",    "Zene",
                                          "Kimentés",    "Kilépés",         "Színváltás"};
  std::string html = "<div class=\"bar\">";
  for (int b = 0; b < static_cast<int>(screen::kButtonCount); ++b) {
    // Buttons 0 to 3 can be links; the others get an empty target and remain plain images.
    const std::string target = b == 0   ? prev
                               : b == 1 ? next
                               : b == 2 ? back
                               : b == 3 ? kModuleFile
                                        : "";
    // An empty target presses only the two page buttons. The index passes no back address, and its
    // back button is drawn unpressed and without a link.
    const bool pressed = (b == 0 || b == 1) && target.empty();
    // Icons lie in pairs, unpressed then pressed: button 1 with no next page takes icon 2 * 1 + 1
    // = 3.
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

// Joins the trimmed, non-empty lines with single spaces until there is enough text, then shortens
// the result at a word. All the lengths count UTF-8 bytes, not characters.
std::string Description(const std::vector<TextPage>& pages) {
  std::string description;
  for (const auto& page : pages) {
    for (const auto& line : page.lines) {
      const std::string words = Trim(LineText(line));
      // Lines are added whole, so the text can pass the limit: at 150 bytes a line of 60 still
      // goes in and makes 211. From then on the remaining lines are skipped.
      if (words.empty() || description.size() > 150) continue;
      if (!description.empty()) description += ' ';
      description += words;
    }
  }
  if (description.size() > 160) {
    size_t cut = description.rfind(' ', 157);
    // Takes the last space at or before byte 157. With none, or one so early that little text
    // would be left, the cut falls at 157 itself and may land inside a character, so the loop
    // below steps back over continuation bytes. A cut on the second byte of "ő" (C5 91) moves to
    // C5, and the whole letter is dropped.
    if (cut == std::string::npos || cut < 40) cut = 157;
    while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80) --cut;
    // The ellipsis takes three bytes in UTF-8, so the result has at most 157 + 3 = 160.
    description = description.substr(0, cut) + "…";
  }
  return description;
}

// A colour is three entries in a row: index 2 reads entries 6, 7 and 8.
std::string Rgb(const Palette8& palette, int index) {
  return "rgb(" + std::to_string(palette[3 * index]) + "," +
         std::to_string(palette[3 * index + 1]) + "," + std::to_string(palette[3 * index + 2]) +
         ")";
}

}  // namespace

std::string Foot() { return "</body>\n</html>\n"; }

// The slot must have an article in the edition, or at() throws. Besides returning the page, the
// call raises the site's page count, adds picture offsets to the edition and adds one search entry
// for each screen.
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
    const std::string id = "p" + std::to_string(p + 1);
    body += "<section id=\"" + id + "\" class=\"screen article\" aria-label=\"" +
            std::to_string(p + 1) + ". oldal\">\n";
    body += "<div class=\"hd t\">" + Escape(Utf8(TitleBytes(t, slot))) + "</div>";
    body += "<div class=\"hd c\">" + PageCounter(p + 1, last) + "</div>\n";
    // Fresh for each screen, so that a search hit can name the screen the word stands on.
    std::set<std::string> page_words;
    // `word` holds an unfinished word between calls of CollectWords, so a word whose colour
    // changes midway is not split at the piece boundary.
    std::string word, page_text;
    // The lines in groups for the plain look's reflow (html_reflow.h): a paragraph's
    // lines ("g p") flow, fixed lines ("g f") stay preformatted. The reader's look does not
    // see the groups.
    char group = 0;
    for (size_t r = 0; r < pages[p].lines.size(); ++r) {
      const PageLine& line = pages[p].lines[r];
      const LineFlow flow = FlowOf(line);
      // Items count as 'p' like other flowing lines; only their start is treated differently.
      const char wanted = flow == LineFlow::kBlank ? 0 : flow == LineFlow::kFixed ? 'f' : 'p';
      // An item closes the open group even when the kind stays the same, so each item flows by
      // itself. Two paragraph lines, an item, a blank and a fixed line give: open p, continue,
      // close and open p, close, open f.
      if (group != 0 && (wanted != group || flow == LineFlow::kItem)) body += "</div>\n";
      if (wanted != 0 && (wanted != group || flow == LineFlow::kItem)) {
        body += std::string("<div class=\"g ") + wanted + "\">\n";
      }
      group = wanted;
      // The row class comes from the line's place on the screen, and Stylesheet gives each row its
      // top. Blank lines are written as well, outside any group.
      body += "<div class=\"l r" + std::to_string(r) + (flow == LineFlow::kBlank ? " b" : "") +
              "\">" + LineContent(site.e, line, &first_picture) + "</div>\n";
      for (const auto& piece : line.pieces) {
        if (!piece.picture) CollectWords(piece.glyphs, page_words, word);
      }
      // The space ends a word still open at the line's end, so it does not run into the next
      // line's first word.
      CollectWords(Bytes{' '}, page_words, word);
      if (r) page_text += '\n';
      page_text += Trim(LineText(line));
    }
    // The last group has no following line to close it.
    if (group != 0) body += "</div>\n";
    if (site.search != nullptr) {
      site.search->Add(
          {site.place.folder + PageFile(slot, true), site.place.id.Shown(), name, p + 1, page_text},
          page_words);
    }
    // Ids count from 1 while p counts from 0, so the screen before is "#p" + p and the one after
    // "#p" + (p + 2). At p = 1 these are #p1 and #p3. An empty string at either end makes
    // ButtonBar press that button.
    body += ButtonBar(p > 0 ? "#p" + std::to_string(p) : "",
                      p + 1 < last ? "#p" + std::to_string(p + 2) : "", "index.html");
    body += "</section>\n";
  }

  PageMeta meta;
  meta.title = name;
  const std::string description = Description(pages);
  // An article with no words, pictures alone for instance, is described by its name.
  meta.description = description.empty() ? name : description;
  meta.type = "article";
  // An article without pictures borrows the title picture if the edition has one; otherwise the
  // name stays empty and the image is left out of both the tags and the JSON.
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

// The slot must be in slot_pictures, or at() throws.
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
  // The picture is found by the words of its line in the table of contents.
  if (site.search != nullptr) {
    std::set<std::string> words;
    std::string word;
    // Lines of the contents have a fixed length in bytes, so the slot number gives the line's
    // position directly. Only its glyph part is read for words.
    const uint8_t* line = t.toc_text + static_cast<size_t>(slot) * data::kTocLineBytes;
    CollectWords(Bytes(line, line + data::kTocLineGlyphs), words, word);
    CollectWords(Bytes{' '}, words, word);
    // A picture has a single screen and no text, so the entry says page 1 and shows the name in
    // place of the text.
    site.search->Add(
        {site.place.folder + PageFile(slot, false), site.place.id.Shown(), name, 1, name}, words);
  }
  return html;
}

// `root` leads back to the folder of search.html from wherever the page lies. The label goes in as
// it is, so it must already be fit for HTML. The form sends the words as the parameter q of the
// address.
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
  // Trim removes the space left over when the issue has no date line.
  meta.title = Trim(name + " " + date);
  meta.description = "Tartalomjegyzék: " + Trim(name + ", " + date);
  if (site.e.picture_sizes.count(kTitleFile)) meta.image = kTitleFile;
  meta.json_ld = IssueJson(site, true);
  if (!meta.image.empty()) {
    // size() - 1 is the position of the final brace, so the field lands inside the object.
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
      // The slot number carries page, column and row. Slot 67 is on the second page: 67 % 40 = 27
      // and 27 / 20 = 1 give the right column, and 67 % 20 = 7 gives the row, hence the classes c1
      // r7.
      const int column = entry.slot % layout::kTocPageSlots / layout::kTocColumnLines;
      const int row = entry.slot % layout::kTocColumnLines;
      const std::string classes = "l c" + std::to_string(column) + " r" + std::to_string(row);
      // Slots from toc_lines on take kind 0, and the table of kinds is not read for them.
      const uint8_t kind =
          entry.slot < static_cast<int>(t.toc_lines) ? t.toc_slot_kinds[entry.slot] : 0;
      // Stays empty for a line that leads nowhere. The label further down tells an article from a
      // picture by the prefix "cikk" of this name, so it depends on how PageFile names articles.
      std::string target;
      // The kind alone is not enough: the edition must also hold the picture or article, or the
      // link would lead to a page that was not made.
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
    // The index is where the back button leads, so it gets no target here.
    html += ButtonBar(p > 0 ? "#t" + std::to_string(p) : "",
                      p + 1 < last ? "#t" + std::to_string(p + 2) : "", "");
    html += "</section>\n";
  }
  html += "</main>\n" + Foot();
  return html;
}

// Call this after the index and article pages, because picture_offsets is filled while they are
// drawn. The positions come from the screen constants, so a change of the layout there reaches the
// CSS without an edit here.
std::string Stylesheet(const Edition& e) {
  std::string css = "/* The archival edition: the reader's screen, pixel for pixel. */\n";
  css += std::string("@font-face{font-family:\"Mirl 8x16\";src:url(") + kFontFile +
         ") format(\"truetype\");font-display:block}\n";
  // The colours become custom properties, so that rules can name them, as the text shadow below
  // does with --shadow.
  css += ":root{--text:" + Rgb(e.menu_palette, screen::kFirstTextColour) +
         ";--hl:" + Rgb(e.menu_palette, screen::kHighlightColour) +
         ";--em:" + Rgb(e.menu_palette, screen::kEmphasisColour) +
         ";--shadow:" + Rgb(e.menu_palette, screen::kShadowColour) +
         ";--screen-w:" + std::to_string(screen::kWidth) +
         "px;--screen-h:" + std::to_string(screen::kHeight) + "px}\n";
  css += std::string(".screen{background-image:url(") + kBackdropFile + ")}\n";
  css += edition::EditionCss();
  // One loop writes the rows of both layouts, which works because an article page and a contents
  // column both have 20 lines. Contents lines are 16 pixels apart, so .toc .r3 lies 48 below
  // kTextTop.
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
  // Letter spacing is added to the glyph's own width: an advance of 9 less the 8 of the cell
  // leaves 1px.
  css += ".toc .l{letter-spacing:" + px(screen::kTocGlyphAdvance - 8) +
         ";text-shadow:" + px(screen::kTocShadowOffset) + " " + px(screen::kTocShadowOffset) +
         " 0 var(--shadow)}";
  css += ".hd.t{letter-spacing:" + px(screen::kTitleGlyphAdvance - 8) + "}\n";
  css += ".bar img{top:" + px(screen::kButtonTop) + "}";
  for (size_t b = 0; b < screen::kButtonCount; ++b) {
    css += ".bar .b" + std::to_string(b) + "{left:" + px(screen::kButtonBar[b].look_x) + "}";
  }
  css += "\n";
  // The counterpart of the classes from LineContent: offset 45 becomes ".l .x45{left:45px}". The
  // set holds each offset once, however many pictures share it.
  for (int offset : e.picture_offsets) {
    css += ".l .x" + std::to_string(offset) + "{left:" + std::to_string(offset) + "px}";
  }
  css += "\n";
  // Added last, so that among selectors of equal weight its rules win over those above.
  css += edition::PlainCss();
  return css;
}

}  // namespace mirl::pack::site
