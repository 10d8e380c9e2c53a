/*
 * Makes what belongs to the run as a whole: the search page with its scripts and index, and the
 * shelf that lists the issues. WriteSearch sends its files through the SiteWriter, while ShelfPage
 * only returns its HTML and leaves the writing to the caller. Both pages stand at the site's top,
 * so their search forms get an empty root. ShelfPage keeps the order of the entries it is given,
 * and WriteRun sorts them newest first.
 */
#include <string>
#include <vector>

#include "base/error.h"
#include "editions/html_assets.h"
#include "editions/html_pages.h"
#include "editions/html_site.h"
#include "editions/html_text.h"

// The run's own pages: the shelf of its issues and the search over all of them.

namespace mirl::pack {

using namespace site;

namespace {

// `styles` and `favicon` go into the attributes as they are, so they must need no escaping. An
// empty favicon leaves its link out.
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
  // The scripts at the end run in the order written, so search.js finds the index's meta data, the
  // word rule and the elements above it already there.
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

}  // namespace

void WriteSearch(SiteWriter& out, const SearchIndex& index, bool shelf,
                 const std::string& favicon) {
  out.Write("search.html", SearchHtml(shelf ? "shelf.css" : "edition.css", favicon));
  if (shelf) {
    out.Write("edition.js", std::string(edition::EditionJs()));
    out.Write("shelf.css", ShelfStyles());
  }
  out.Write("search.js", std::string(edition::SearchJs()));
  out.Write("words.js", std::string(edition::WordsJs()));
  // Files are written one at a time, so the whole index is never held as text. Fragments that
  // WriteRun took and wrote earlier do not come again.
  index.ForEachFile(
      [&](const std::string& name, const std::string& text) { out.Write("search/" + name, text); });
}

std::string ShelfStyles() { return std::string(edition::ShelfCss()); }

// `what` names the source of the title in the error messages, "--title" for instance.
void CheckShelfTitle(const std::string& title, const std::string& what) {
  if (title.empty()) throw PackError(what + ": the shelf's title is empty");
  for (const char c : title) {
    // The cast matters where char is signed: the bytes of an accented UTF-8 letter would be
    // negative there, thus below 0x20, and a Hungarian title would be refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw PackError(what + " '" + title + "' holds a control character");
    }
  }
}

// `issues` must hold at least one entry, since the first one gives the fallback name and the
// page's picture.
std::string ShelfPage(const std::vector<ShelfEntry>& issues, const std::string& base_url,
                      bool search, const std::string& styles, const std::string& favicon,
                      const std::string& manifest, const std::string& title) {
  const std::string periodical = title.empty() ? issues.front().identity.name : title;
  std::string base = base_url;
  // Folder names are appended directly, so a base without its final slash would run into them. An
  // empty base stays empty and leaves the addresses relative.
  if (!base.empty() && base.back() != '/') base += '/';
  std::string json = "{\"@context\":\"https://schema.org\",\"@type\":\"Periodical\",\"name\":" +
                     JsonString(periodical) + ",\"inLanguage\":\"hu\",\"hasPart\":[";
  std::string list;
  // One pass fills both the structured data and the visible list, so the two name the same issues
  // in the same order.
  for (size_t i = 0; i < issues.size(); ++i) {
    const ShelfEntry& e = issues[i];
    const IssueIdentity& id = e.identity;
    // The std::string is needed for the sum: two C strings cannot be added.
    json += (i ? "," : "") + std::string("{\"@type\":\"PublicationIssue\",\"name\":") +
            JsonString(id.Shown()) +
            (id.number.empty() ? "" : ",\"issueNumber\":" + JsonString(id.number)) +
            (id.date.empty() ? "" : ",\"datePublished\":" + JsonString(id.date)) +
            ",\"url\":" + JsonString(base + e.folder + "index.html") + "}";
    list += "<li><a href=\"" + e.folder + "index.html\" data-key=\"" + id.key + "\">";
    if (!e.title_picture.empty()) {
      list += "<img src=\"" + e.title_picture + "\" width=\"320\" height=\"240\" alt=\"" +
              Escape(id.Shown()) + "\">";
    }
    list += "<span class=\"name\">" + Escape(id.name) + "</span>";
    if (!id.number.empty()) list += " <span class=\"number\">" + Escape(id.number) + "</span>";
    // Both branches leave the date span open, because the issue's line goes inside it and the tail
    // below closes it. An issue without a date needs the span too, or that closing tag would have
    // no partner.
    if (!id.date.empty()) {
      list += " <span class=\"date\"><time datetime=\"" + Escape(id.date) + "\">" +
              Escape(id.date) + "</time>";
    } else {
      list += " <span class=\"date\">";
    }
    if (!id.line.empty()) list += " <span class=\"line\">" + Escape(id.line) + "</span>";
    list += "</span></a></li>\n";
  }
  json += "]}";
  // Hungarian keeps the noun singular after a number, so one form serves every count.
  const std::string description = periodical + ": " + std::to_string(issues.size()) + " szám";
  // Only the first issue's picture is considered; if it has none, the page gets no og:image.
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
  // The JSON is not passed through Escape, since a browser does not decode entities inside a
  // script element and the quotes would break.
  html += "<script type=\"application/ld+json\">" + json + "</script>\n</head>\n<body>\n";
  html += "<header class=\"shelf\"><h1>" + Escape(periodical) + "</h1>\n";
  if (search) html += SearchForm("", "Keresés") + "\n";
  html += "</header>\n<main>\n<ol class=\"shelf\">\n" + list + "</ol>\n</main>\n" + Foot();
  return html;
}

}  // namespace mirl::pack
