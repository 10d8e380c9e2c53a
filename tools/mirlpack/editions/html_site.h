#pragma once
// `mirlpack html`: issues as a static web site, the archival edition. An issue's index.html
// holds the title picture and the table of contents' pages laid out as the menu draws them,
// every entry a link; each article is a page of its own with one section per reader page;
// pictures are PNG files, the issue's font a web font. A run of several issues gets a shelf
// (index.html at the top, newest issue first) with each issue in its own folder, named by
// its key. One search (html_search.h) covers the whole run without a server.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editions/html_issue.h"
#include "editions/html_output.h"
#include "editions/html_search.h"
#include "program/program_file.h"

namespace mirl::pack {

struct HtmlSummary;

struct HtmlOptions {
  // Address of the browser edition of the same issue (relative or absolute); when given,
  // every page links to it ("open in the reader"). For a run, the address of the folder
  // holding each issue's browser edition under its key (as `publish --web` writes a run).
  std::string reader_site;
  // Address the site will be served from, for the absolute addresses of sitemap.xml and of
  // the pages' OpenGraph pictures; empty writes addresses relative to the sitemap.
  std::string base_url;
  // The name of a run's shelf (its page's heading and title); empty: the newest issue's.
  std::string title;
  // Issues made at once (0: one per core). The site is the same byte for byte whatever it is.
  unsigned jobs = 0;
  // Called with each issue's place in the sources and each of its name notes (directory
  // names that had to be replaced), in the sources' order, before anything is written.
  std::function<void(size_t, const std::string&)> note;
  // Called with each issue's summary as soon as its files are written, in the run's order.
  std::function<void(const HtmlSummary&)> written;
};

// What a site holds of one issue, for the command's report.
struct HtmlSummary {
  IssueIdentity identity;
  std::string folder;              // the issue's folder in the site: "" or "KEY/"
  int articles = 0, pictures = 0;  // article pages and full-screen picture pages
  int reader_pages = 0;            // the articles' reader pages, all together
  // The browser edition's music folder the play control uses, relative to the issue's
  // folder; empty when the issue's pages have no play control.
  std::string music_player;
};

// Writes the site of one issue into `out_dir` (made if needed), as the issue's folder is in
// a run but at the top. Every item is unpacked and checked before anything is written;
// throws PackError naming the item that is damaged.
HtmlSummary WriteHtmlEdition(const ProgramFile& program, const std::filesystem::path& out_dir,
                             const HtmlOptions& options);

// Writes the site of a run: one issue as WriteHtmlEdition; several as the shelf and each
// issue in the folder of its key. Every issue is checked before anything is written; two
// issues of one key are refused. On an error nothing of the run stays that was not there.
// The issues are checked, then made, `options.jobs` at a time, and written in the run's
// order; an error is the one a single job meets first.
std::vector<HtmlSummary> WriteHtmlRun(const std::vector<const ProgramFile*>& programs,
                                      const std::filesystem::path& out_dir,
                                      const HtmlOptions& options);
// The same from program files and issue folders (LoadIssueModel), each read when a worker
// comes to it, so that the run holds only the issues being worked on (an issue folder's
// program, built in memory, is kept from the check to the writing).
std::vector<HtmlSummary> WriteHtmlSources(const std::vector<std::filesystem::path>& sources,
                                          const std::filesystem::path& out_dir,
                                          const HtmlOptions& options);

// The shelf of a run: one entry per issue, newest first.
struct ShelfEntry {
  IssueIdentity identity;
  std::string folder;         // the issue's folder, "KEY/"
  std::string title_picture;  // its title picture relative to the shelf, or ""
};
// The shelf page: each issue's title picture, name, number and date, linked to its
// folder's index.html; with `search` a search form for the run's search.html; with
// `manifest` a link to the run's web app manifest. Its heading and title are `title`, or
// without one the newest issue's name.
std::string ShelfPage(const std::vector<ShelfEntry>& issues, const std::string& base_url,
                      bool search, const std::string& styles, const std::string& favicon,
                      const std::string& manifest = "", const std::string& title = "");
// Refuses a shelf's title that is empty or holds a control character; `what` names it.
void CheckShelfTitle(const std::string& title, const std::string& what);
std::string ShelfStyles();  // shelf.css
// The issue's icon as a PNG of side x side pixels: its logo (the first picture of its table
// of contents; without one, the first button icon) in the menu's colours, scaled by the
// largest whole factor that fits, centred on a transparent square.
Bytes IssueIconPng(const ProgramFile& program, uint32_t side);
// The issue's title picture as PNG; empty when the issue has none.
Bytes TitlePng(const ProgramFile& program);

// The article pages of an issue as the search lists them (address relative to the issue's
// folder, article, page, text; the issue left empty), in table-of-contents order.
std::vector<SearchPage> ArticleSearchPages(const ProgramFile& program);
// The run's search: search.html, its scripts and the index under search/.
void WriteSearch(SiteWriter& out, const SearchIndex& index, bool shelf, const std::string& favicon);

// PROGRAM or ISSUE_DIR: the parsed issue of a program file, or of an issue folder built
// in memory.
ProgramFile LoadIssueModel(const std::filesystem::path& program_or_issue_dir);

}  // namespace mirl::pack
