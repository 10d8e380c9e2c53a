#include "editions/html_site.h"

#include <algorithm>
#include <map>

#include "base/error.h"
#include "editions/html_assets.h"
#include "editions/html_edition.h"
#include "editions/html_layout.h"
#include "editions/html_output.h"
#include "editions/html_pages.h"
#include "editions/html_text.h"
#include "program/build.h"

namespace mirl::pack {

using namespace site;

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

// The browser edition's music folder, relative to the issue's folder `from`, when
// `reader_site` is a relative address of a folder (or of a file in it) that, seen from there
// as written, holds the edition's music worklet; the two are then served together. The
// address is resolved as a browser resolves it, by its names (`from` may not be made yet:
// a run's issue folder, whose "../" the file system could not go through).
std::string MusicPlayerFolder(const std::string& reader_site, const fs::path& from) {
  std::string address = reader_site.substr(0, reader_site.find_first_of("?#"));
  if (address.empty() || address.find(':') != std::string::npos || address[0] == '/') return "";
  std::error_code error;
  if (address.back() != '/') {
    if (fs::is_directory((from / address).lexically_normal(), error)) {
      address += '/';
    } else {
      const size_t slash = address.rfind('/');
      address = slash == std::string::npos ? "" : address.substr(0, slash + 1);
    }
  }
  const std::string folder = address + "music/";
  return fs::is_regular_file((from / folder / kMusicPlayerScript).lexically_normal(), error)
             ? folder
             : "";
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

bool IsRelative(const std::string& address) {
  return !address.empty() && address.find(':') == std::string::npos && address[0] != '/';
}

// Writes one issue's pages and files into its folder; its articles' pages go to `search`.
HtmlSummary WriteIssue(const ProgramFile& program, const Place& place, const HtmlOptions& options,
                       SearchIndex& search, SiteWriter& out, std::vector<std::string>& sitemap) {
  Site site;
  site.e = Collect(program);
  site.place = place;
  site.options = options;
  site.search = &search;
  if (place.shelf && !options.reader_site.empty()) {
    // The run's browser editions, each in the folder of its key.
    std::string folder = options.reader_site.substr(0, options.reader_site.find_first_of("?#"));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    site.reader_site = (IsRelative(folder) ? place.root : "") + folder + place.id.key + "/";
  } else {
    site.reader_site = options.reader_site;
  }
  site.music_player = MusicPlayerFolder(site.reader_site, out.path() / place.folder);
  const IssueTables& t = *program.tables;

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
  sitemap.push_back(place.folder + "index.html");
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [slot, article] = entries[i];
    Links links;
    if (i > 0) links.prev = PageFile(entries[i - 1].first, entries[i - 1].second);
    if (i + 1 < entries.size()) links.next = PageFile(entries[i + 1].first, entries[i + 1].second);
    const std::string file = PageFile(slot, article);
    pages.emplace_back(
        file, article ? ArticlePageHtml(site, slot, links) : PicturePageHtml(site, slot, links));
    sitemap.push_back(place.folder + file);
  }
  pages.emplace_back("index.html", IndexHtml(site));
  pages.emplace_back("edition.css", Stylesheet(site.e));
  pages.emplace_back("edition.js", std::string(edition::EditionJs()));
  if (!site.music_player.empty()) pages.emplace_back("music.js", std::string(edition::MusicJs()));

  out.MakeFolder(place.folder + "pic");
  for (const auto& [name, bytes] : site.e.files) out.Write(place.folder + name, bytes);
  for (const auto& [name, text] : pages) out.Write(place.folder + name, text);
  HtmlSummary summary;
  summary.identity = place.id;
  summary.folder = place.folder;
  for (const auto& entry : entries) ++(entry.second ? summary.articles : summary.pictures);
  summary.reader_pages = site.pages;
  summary.music_player = site.music_player;
  return summary;
}

std::string Sitemap(const std::vector<std::string>& pages, const HtmlOptions& options) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  std::string base = options.base_url;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const auto& file : pages) xml += "<url><loc>" + Escape(base + file) + "</loc></url>\n";
  return xml + "</urlset>\n";
}

}  // namespace

std::vector<SearchPage> ArticleSearchPages(const ProgramFile& program) {
  const IssueTables& t = *program.tables;
  std::map<int, Bytes> articles;
  for (const ArchiveItem& item : program.items) {
    if (item.kind == ItemKind::kArticle) articles[item.slot] = Unpack(program, item);
  }
  std::vector<SearchPage> pages;
  for (const auto& [slot, text] : articles) {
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

ProgramFile LoadIssueModel(const fs::path& program_or_issue_dir) {
  std::error_code error;
  if (!fs::is_directory(program_or_issue_dir, error)) return LoadProgram(program_or_issue_dir);
  // An issue folder: built in memory into the tables record and the archive behind it,
  // which is what a program file holds, and read back as one.
  return ParseProgram(RecordAndArchive(BuildIssue(program_or_issue_dir)),
                      program_or_issue_dir.string());
}

std::vector<HtmlSummary> WriteHtmlRun(const std::vector<const ProgramFile*>& programs,
                                      const fs::path& out_dir, const HtmlOptions& options) {
  if (programs.empty()) throw PackError("no issue to write");
  if (!options.reader_site.empty()) CheckAddress(options.reader_site, "--reader-site");
  if (!options.base_url.empty()) CheckAddress(options.base_url, "--base-url");
  const bool shelf = programs.size() > 1;
  if (!options.title.empty() && !shelf) {
    throw PackError("--title names the shelf of a run: give two issues or more");
  }
  if (!options.title.empty()) CheckShelfTitle(options.title, "--title");

  // Every issue unpacked and checked first; the run in its order, newest first.
  std::vector<std::pair<IssueIdentity, const ProgramFile*>> run;
  std::map<std::string, const ProgramFile*> keys;
  std::map<std::string, bool> has_title;
  for (const ProgramFile* program : programs) {
    const Edition e = Collect(*program);
    IssueIdentity id = IdentityOf(*program);
    if (shelf) {
      const auto [at, fresh] = keys.emplace(id.key, program);
      if (!fresh) {
        throw PackError(program->shown_name + " and " + at->second->shown_name +
                        " are the same issue (" + id.key +
                        "): each issue of a run needs its own name or number (its key comes from "
                        "those two; the date is not part of it)");
      }
    }
    has_title[shelf ? id.key + "/" : ""] = e.picture_sizes.count(kTitleFile) != 0;
    run.emplace_back(std::move(id), program);
  }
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
    summaries.push_back(WriteIssue(*run[i].second, places[i], options, search, out, sitemap));
  }
  if (shelf) {
    std::vector<ShelfEntry> entries;
    for (const Place& p : places) {
      entries.push_back({p.id, p.folder, has_title[p.folder] ? p.folder + kTitleFile : ""});
    }
    out.Write("index.html", ShelfPage(entries, options.base_url, true, "shelf.css",
                                      places.front().folder + kFaviconFile, "", options.title));
  }
  WriteSearch(out, search, shelf, shelf ? places.front().folder + kFaviconFile : kFaviconFile);
  out.Write("sitemap.xml", Sitemap(sitemap, options));
  out.Keep();
  return summaries;
}

HtmlSummary WriteHtmlEdition(const ProgramFile& program, const fs::path& out_dir,
                             const HtmlOptions& options) {
  return WriteHtmlRun({&program}, out_dir, options).front();
}

}  // namespace mirl::pack
