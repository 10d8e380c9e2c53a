#pragma once
// `mirlpack publish --web SOURCE... OUT_DIR [--site DIR]`: the browser edition of one issue or
// of a run, with no compiler. The page and its WebAssembly reader are the same for every
// issue (built once by scripts/web.sh); the issue is the program file the page fetches,
// MIRL#CD.EXE, which here holds only what the reader reads of its own file: the tables
// record and the archive. Beside it, issue.json names the issue (its key, name, number and
// date) for the page, manifest.webmanifest the issue's name and icons (icons/issue-192.png,
// icons/issue-512.png, from its logo) for installing it as an app, index.html the page
// (the assets' one, pointing into the asset set), offline.js the service worker (a line that
// loads the set's), and site.sha256 every file's SHA-256 (sha256sum's format; the set's files
// too, as the issue's folder reaches them), by which the service worker knows a new publish.
// The assets are stored once per run, in the set's folder `assets.DIGEST/` (DIGEST: 16 hex
// digits of the digest of its files' digests), so that a changed asset never meets a cache
// that kept the one before under the same address. A run gets a shelf (OUT_DIR/index.html,
// newest issue first) and each issue the folder of its key, OUT_DIR/KEY/, a stable address
// to share, beside the one set; the shelf's manifest carries the run's name. Each text file
// (pages, scripts, the WebAssembly, MIRL#CD.EXE) gets precompressed copies NAME.gz and
// NAME.br beside it, for servers that send those. With no issue at all, the page has none of
// its own: the assets, a manifest with the edition's name and icons, and site.sha256; a
// reader opens there the program file of an issue they own (the one from the disc, or one
// of ours).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "editions/html_issue.h"
#include "program/summary.h"

namespace mirl::pack {

// The program file of the web edition: from an issue folder (built as `build` does) or
// from a built program file (its tables and archive). Throws PackError on bad sources.
// `summary`, when given, receives the summary of the issue; the folder's warnings go to
// `warnings` when given, else to standard error.
Bytes WebProgramFile(const std::filesystem::path& source, IssueSummary* summary = nullptr,
                     std::vector<std::string>* warnings = nullptr);

// What a site holds, for the summary `publish --web` prints.
struct WebSite {
  IssueSummary issue;
  uint64_t program_bytes = 0;  // MIRL#CD.EXE of the site
  uint64_t bytes = 0;          // every file written, MIRL#CD.EXE included
  size_t files = 0;
  std::string folder;  // the issue's folder in a run's site: "KEY/", or "" for one issue
};

// The asset set of a run, for the summary.
struct WebSet {
  std::string folder;  // "assets.DIGEST/"
  uint64_t bytes = 0;  // its files and their precompressed copies
  size_t files = 0;
};

// Where a site's files go: the one place that decides the layout of a publish.
struct WebLayout {
  bool shelf = false;      // a run of several issues: a shelf, each issue in its own folder
  std::string set_folder;  // the asset set's folder, below OUT_DIR: "assets.DIGEST/"
  // An issue's folder below OUT_DIR: "KEY/" in a run, "" for one issue.
  std::string IssueFolder(const IssueIdentity& id) const;
  // The set's folder as an issue's folder reaches it: "../assets.DIGEST/" or "assets.DIGEST/".
  std::string SetFromIssue() const;
};
// The layout of a publish whose asset set holds `set_digests` (name and SHA-256 of each of
// its files, sorted by name).
WebLayout LayOutWebSite(const std::vector<std::pair<std::string, std::string>>& set_digests,
                        bool shelf);
// The asset set's folder of the browser edition in the issue folder `site` ("assets.DIGEST/"
// or "../assets.DIGEST/", as its site.sha256 names it), or "" when that names none (an
// edition published before the assets were a set holds them in its own folder).
std::string WebSetFolderOf(const std::filesystem::path& site);
// Whether a file of the site is worth precompressed copies (text and code, not pictures).
bool Precompressible(const std::string& name);

// The folder of the page's assets (index.html, reader.js, reader.wasm, ...): `chosen` when
// given, else $MIRLCD_WEB_ASSETS, else beside the packer: <prefix>/share/mirlcd/web for an
// installed one, web/assets beside build/mirlpack (what mirl_web_assets builds), then
// ../build-web/assets. Throws PackError naming the places
// looked at when none holds them.
std::filesystem::path FindWebAssets(const std::filesystem::path& chosen,
                                    const std::filesystem::path& packer);

// Copies the assets to `out_dir` and writes OUT_DIR/MIRL#CD.EXE and OUT_DIR/issue.json. The
// program file is made (and every source checked) before anything is written; an OUT_DIR
// inside the assets' folder (or holding it) is refused; on an error nothing new stays.
void PublishWeb(const std::filesystem::path& source, const std::filesystem::path& out_dir,
                const std::filesystem::path& assets, WebSite* site = nullptr);
// The same for a run of issues: the shelf, and each issue in OUT_DIR/KEY/ (newest first in
// `sites`). One source writes what PublishWeb writes; none writes the page with no issue of
// its own (one entry in `sites`, with no program file), and refuses an OUT_DIR that holds an
// issue's MIRL#CD.EXE or issue.json, which that page would open.
// `title` names the shelf of a run (its page and its manifest); empty: the newest issue's name.
// The issues are made `jobs` at a time (0: one per core); the site is the same whatever the
// number.
void PublishWebRun(const std::vector<std::filesystem::path>& sources,
                   const std::filesystem::path& out_dir, const std::filesystem::path& assets,
                   std::vector<WebSite>* sites = nullptr, const std::string& title = "",
                   unsigned jobs = 0, WebSet* shared = nullptr);

}  // namespace mirl::pack
