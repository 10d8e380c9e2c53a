#include "editions/html_site.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "base/error.h"
#include "base/in_order.h"
#include "editions/html_assets.h"
#include "editions/html_edition.h"
#include "editions/html_layout.h"
#include "editions/html_output.h"
#include "editions/html_pages.h"
#include "editions/html_text.h"
#include "editions/publish_web.h"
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
  // The player is in the edition's asset set (or, published before the sets, in its folder).
  for (const std::string& folder :
       {address + WebSetFolderOf(from / address) + "music/", address + "music/"}) {
    if (fs::is_regular_file((from / folder / kMusicPlayerScript).lexically_normal(), error)) {
      return folder;
    }
  }
  return "";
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

// One issue's part of the site, made apart from the rest of the run (on a worker) and
// written in the run's order: its files (relative to the site's top, in the order they are
// written), its article pages for the run's search (numbered from 0), its pages for the
// sitemap and its summary.
struct IssueOutput {
  std::vector<std::pair<std::string, Bytes>> files;
  SearchIndex search;
  std::vector<std::string> sitemap;
  HtmlSummary summary;
};

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Makes one issue's pages and files for its folder.
IssueOutput MakeIssue(const ProgramFile& program, const Place& place, const HtmlOptions& options,
                      const fs::path& out_dir) {
  IssueOutput output;
  Site site;
  site.e = Collect(program);
  site.place = place;
  site.options = options;
  site.search = &output.search;
  if (place.shelf && !options.reader_site.empty()) {
    // The run's browser editions, each in the folder of its key.
    std::string folder = options.reader_site.substr(0, options.reader_site.find_first_of("?#"));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    site.reader_site = (IsRelative(folder) ? place.root : "") + folder + place.id.key + "/";
  } else {
    site.reader_site = options.reader_site;
  }
  site.music_player = MusicPlayerFolder(site.reader_site, out_dir / place.folder);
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
  output.sitemap.push_back(place.folder + "index.html");
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [slot, article] = entries[i];
    Links links;
    if (i > 0) links.prev = PageFile(entries[i - 1].first, entries[i - 1].second);
    if (i + 1 < entries.size()) links.next = PageFile(entries[i + 1].first, entries[i + 1].second);
    const std::string file = PageFile(slot, article);
    pages.emplace_back(
        file, article ? ArticlePageHtml(site, slot, links) : PicturePageHtml(site, slot, links));
    output.sitemap.push_back(place.folder + file);
  }
  pages.emplace_back("index.html", IndexHtml(site));
  pages.emplace_back("edition.css", Stylesheet(site.e));
  pages.emplace_back("edition.js", std::string(edition::EditionJs()));
  if (!site.music_player.empty()) pages.emplace_back("music.js", std::string(edition::MusicJs()));

  for (auto& [name, bytes] : site.e.files)
    output.files.emplace_back(place.folder + name, std::move(bytes));
  for (const auto& [name, text] : pages)
    output.files.emplace_back(place.folder + name, BytesOf(text));
  HtmlSummary& summary = output.summary;
  summary.identity = place.id;
  summary.folder = place.folder;
  for (const auto& entry : entries) ++(entry.second ? summary.articles : summary.pictures);
  summary.reader_pages = site.pages;
  summary.music_player = site.music_player;
  return output;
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
        if (r) lines += '\n';
        lines += Trim(LineText(laid[p].lines[r]));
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

namespace {

// The issues of a run, each loaded when a pass comes to it, so that a run holds only the
// issues being worked on: `load(i)` gives issue i; `keep(i)` says whether the first pass
// keeps what it loaded for the second (an issue folder, built in memory: building it again
// costs more than keeping it), which it does up to kKeptBytes of them all; the issues past
// that are built again.
constexpr size_t kKeptBytes = size_t{192} << 20;
struct RunSources {
  size_t count = 0;
  std::function<std::shared_ptr<const ProgramFile>(size_t)> load;
  std::function<bool(size_t)> keep;
};

// What the first pass learns of an issue.
struct IssueCheck {
  IssueIdentity id;
  bool has_title = false;
  std::string shown_name;
  std::vector<std::string> notes;           // the program's name notes
  std::shared_ptr<const ProgramFile> kept;  // see RunSources::keep
};

std::vector<HtmlSummary> WriteRun(const RunSources& sources, const fs::path& out_dir,
                                  const HtmlOptions& options) {
  if (sources.count == 0) throw PackError("no issue to write");
  if (!options.reader_site.empty()) CheckAddress(options.reader_site, "--reader-site");
  if (!options.base_url.empty()) CheckAddress(options.base_url, "--base-url");
  const bool shelf = sources.count > 1;
  if (!options.title.empty() && !shelf) {
    throw PackError("--title names the shelf of a run: give two issues or more");
  }
  if (!options.title.empty()) CheckShelfTitle(options.title, "--title");
  const unsigned jobs = JobsFor(options.jobs);

  // Every issue unpacked and checked first (its pictures decoded, not yet encoded), in the
  // order given; the first one that is damaged stops the run before anything is written.
  std::vector<IssueCheck> checks;
  checks.reserve(sources.count);
  std::map<std::string, size_t> keys;
  size_t kept_bytes = 0;
  InOrder(
      sources.count, jobs,
      [&](size_t i) {
        std::shared_ptr<const ProgramFile> program = sources.load(i);
        const Edition e = Collect(*program, false);
        IssueCheck check;
        check.id = IdentityOf(*program);
        check.has_title = e.picture_sizes.count(kTitleFile) != 0;
        check.shown_name = program->shown_name;
        check.notes = program->name_notes;
        if (sources.keep(i)) check.kept = std::move(program);
        return check;
      },
      [&](size_t i, IssueCheck&& check) {
        if (options.note) {
          for (const std::string& note : check.notes) options.note(i, note);
        }
        if (shelf) {
          const auto [at, fresh] = keys.emplace(check.id.key, i);
          if (!fresh) {
            throw PackError(
                check.shown_name + " and " + checks[at->second].shown_name +
                " are the same issue (" + check.id.key +
                "): each issue of a run needs its own name or number (its key comes from "
                "those two; the date is not part of it)");
          }
        }
        if (check.kept) {
          if (kept_bytes + check.kept->file.size() > kKeptBytes) {
            check.kept.reset();
          } else {
            kept_bytes += check.kept->file.size();
          }
        }
        checks.push_back(std::move(check));
      });
  // The run in its order, newest first.
  std::vector<size_t> order(sources.count);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return IsNewer(checks[a].id, checks[b].id); });
  std::vector<Place> places;
  for (size_t r = 0; r < order.size(); ++r) {
    Place place;
    place.id = checks[order[r]].id;
    place.shelf = shelf;
    if (shelf) {
      place.folder = place.id.key + "/";
      place.root = "../";
      if (r + 1 < order.size()) place.older = "../" + checks[order[r + 1]].id.key + "/index.html";
      if (r > 0) place.newer = "../" + checks[order[r - 1]].id.key + "/index.html";
    }
    places.push_back(std::move(place));
  }

  // Then each issue made on a worker and written here in the run's order, so that the site
  // is the same whatever the number of jobs.
  SiteWriter out(out_dir);
  SearchIndex search;
  std::vector<std::string> sitemap;
  if (shelf) sitemap.push_back("index.html");
  std::vector<HtmlSummary> summaries;
  InOrder(
      order.size(), jobs,
      [&](size_t r) {
        IssueCheck& check = checks[order[r]];
        std::shared_ptr<const ProgramFile> program =
            check.kept ? std::move(check.kept) : sources.load(order[r]);
        if (const std::string key = IssueKey(*program->tables); key != check.id.key) {
          throw PackError(program->shown_name + ": changed while the site was written (it was " +
                          check.id.key + ", now " + key + ")");
        }
        return MakeIssue(*program, places[r], options, out_dir);
      },
      [&](size_t r, IssueOutput&& issue) {
        out.MakeFolder(places[r].folder + "pic");
        for (const auto& [name, bytes] : issue.files) out.Write(name, bytes);
        search.Append(std::move(issue.search));
        for (const auto& [name, text] : search.TakeFragments()) out.Write("search/" + name, text);
        sitemap.insert(sitemap.end(), issue.sitemap.begin(), issue.sitemap.end());
        if (options.written) options.written(issue.summary);
        summaries.push_back(std::move(issue.summary));
      });
  if (shelf) {
    std::vector<ShelfEntry> entries;
    for (size_t r = 0; r < order.size(); ++r) {
      const Place& p = places[r];
      entries.push_back({p.id, p.folder, checks[order[r]].has_title ? p.folder + kTitleFile : ""});
    }
    out.Write("index.html", ShelfPage(entries, options.base_url, true, "shelf.css",
                                      places.front().folder + kFaviconFile, "", options.title));
  }
  WriteSearch(out, search, shelf, shelf ? places.front().folder + kFaviconFile : kFaviconFile);
  out.Write("sitemap.xml", Sitemap(sitemap, options));
  out.Keep();
  return summaries;
}

}  // namespace

std::vector<HtmlSummary> WriteHtmlRun(const std::vector<const ProgramFile*>& programs,
                                      const fs::path& out_dir, const HtmlOptions& options) {
  RunSources sources;
  sources.count = programs.size();
  sources.load = [&](size_t i) {
    return std::shared_ptr<const ProgramFile>(programs[i], [](const ProgramFile*) {});
  };
  sources.keep = [](size_t) { return false; };
  return WriteRun(sources, out_dir, options);
}

std::vector<HtmlSummary> WriteHtmlSources(const std::vector<fs::path>& sources,
                                          const fs::path& out_dir, const HtmlOptions& options) {
  RunSources run;
  run.count = sources.size();
  run.load = [&](size_t i) {
    return std::make_shared<const ProgramFile>(LoadIssueModel(sources[i]));
  };
  run.keep = [&](size_t i) {
    std::error_code error;
    return fs::is_directory(sources[i], error);
  };
  return WriteRun(run, out_dir, options);
}

HtmlSummary WriteHtmlEdition(const ProgramFile& program, const fs::path& out_dir,
                             const HtmlOptions& options) {
  return WriteHtmlRun({&program}, out_dir, options).front();
}

}  // namespace mirl::pack
