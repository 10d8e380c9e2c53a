#pragma once
// `mirlpack html`: an issue as a static web site, the archival edition. index.html holds
// the title picture and the table of contents' pages laid out as the menu draws them, every
// entry a link; each article is a page of its own with one section per reader page;
// pictures are PNG files, the issue's font a web font, and a small search index lets a
// script of a few kilobytes search the issue without a server.

#include <filesystem>
#include <string>

#include "program_file.h"

namespace mirl::pack {

struct HtmlOptions {
  // Address of the browser edition of the same issue (relative or absolute); when given,
  // every page links to it ("open in the reader").
  std::string reader_site;
  // Address the site will be served from, for the absolute addresses of sitemap.xml;
  // empty writes addresses relative to the sitemap.
  std::string base_url;
};

// What a site holds, for the command's report.
struct HtmlSummary {
  int articles = 0, pictures = 0;  // article pages and full-screen picture pages
  int reader_pages = 0;            // the articles' reader pages, all together
  // The browser edition's music folder the play control uses, relative to the site; empty
  // when the site has no play control.
  std::string music_player;
};

// Writes the site into `out_dir` (made if needed). Every item is unpacked and checked
// before anything is written; throws PackError naming the item that is damaged.
HtmlSummary WriteHtmlEdition(const ProgramFile& program, const std::filesystem::path& out_dir,
                             const HtmlOptions& options);

// PROGRAM or ISSUE_DIR: the parsed issue of a program file, or of an issue folder built
// in memory.
ProgramFile LoadIssueModel(const std::filesystem::path& program_or_issue_dir);

}  // namespace mirl::pack
