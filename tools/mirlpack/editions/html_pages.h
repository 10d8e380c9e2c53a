#pragma once
// The archival edition's pages of one issue: the table of contents (index.html), each
// article's page with one section per reader page, each full-screen picture's page, and
// the style sheet that places their lines as the reader's screen does.

#include <string>
#include <vector>

#include "editions/html_edition.h"
#include "editions/html_search.h"
#include "editions/html_site.h"

namespace mirl::pack::site {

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
  SearchIndex* search = nullptr;
  std::vector<std::string> sitemap;  // pages, relative to the site's top
};

std::string ArticlePageHtml(Site& site, int slot, const Links& links);
std::string PicturePageHtml(Site& site, int slot, const Links& links);
std::string IndexHtml(Site& site);
std::string Stylesheet(const Edition& e);
// The search form of a page whose site's top is `root` ("" or "../").
std::string SearchForm(const std::string& root, const char* label);
std::string Foot();

}  // namespace mirl::pack::site
