#include "editions/publish_web.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/in_order.h"
#include "base/sha256.h"
#include "editions/html_issue.h"
#include "editions/html_output.h"
#include "editions/html_site.h"
#include "editions/html_text.h"
#include "editions/precompress.h"
#include "files/host_files.h"
#include "files/shown_text.h"
#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramName = "MIRL#CD.EXE";
constexpr const char* kIssueFile = "issue.json";
constexpr const char* kShelfTitle = "shelf-title.png";  // the issue's title, for the shelf
constexpr const char* kManifest = "manifest.webmanifest";
constexpr const char* kDigests = "site.sha256";  // every file's SHA-256, as sha256sum writes it
constexpr const char* kPage = "index.html";
constexpr const char* kWorker = "offline.js";
constexpr const char* kSetPrefix = "assets.";
// The shelf's service worker, which the assets hold: written beside the shelf, not into
// each issue's folder.
constexpr const char* kShelfWorker = "shelf.js";
// What the page's index.html holds for publish to fill in: the title, and the way back to
// the shelf, hidden until the issue is one of a run.
constexpr std::string_view kPageTitle = "<title>Mirl CD Magazine</title>";
constexpr std::string_view kShelfLink = "<a id=\"shelf\" href=\"../index.html\" hidden>";
// The issue's icons in its manifest, by side.
constexpr uint32_t kIconSides[] = {192, 512};
std::string IconFile(uint32_t side) { return "icons/issue-" + std::to_string(side) + ".png"; }
// The page with no issue of its own: its name (the page's own title) and the edition's icons,
// which the assets hold.
constexpr const char* kReaderPageName = "Mirl CD Magazine";
constexpr uint32_t kEditionIconSides[] = {128, 256};
std::string EditionIconFile(uint32_t side) {
  return "icons/mirlcd-" + std::to_string(side) + ".png";
}

// Whether `inner` is `outer` or lies inside it, links resolved.
bool Inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  const fs::path relative = a.lexically_relative(b);
  return !relative.empty() && *relative.begin() != "..";
}

// Refuses an OUT_DIR inside the assets' folder (the edition would copy itself into itself)
// and one that holds it.
void CheckApart(const fs::path& out_dir, const fs::path& assets) {
  if (Inside(out_dir, assets)) {
    throw PackError(out_dir.string() + ": is inside the assets' folder " + assets.string() +
                    " (the edition would copy itself): choose a folder outside it");
  }
  if (Inside(assets, out_dir)) {
    throw PackError(out_dir.string() + ": holds the assets' folder " + assets.string() +
                    ": choose a folder that does not hold them");
  }
}

// The most one asset may hold: the largest (the music engine) is under 2 MB.
constexpr size_t kMaxAssetBytes = size_t{64} << 20;

// Every regular file below the assets' folder, read through its descriptor: a link that
// leads out of the folder, a FIFO or a device is left out (and named), never read.
void ReadAssets(const files::Folder& folder, const std::string& below,
                std::vector<std::pair<std::string, Bytes>>& out) {
  std::vector<std::string> names;
  if (const int e = folder.List(below, names); e != 0) {
    throw PackError((folder.path() / below).string() +
                    ": cannot be listed: " + files::ErrorText(e));
  }
  for (const std::string& name : names) {
    const std::string relative = below.empty() ? name : below + "/" + name;
    // An old issue's files, and the ones each issue gets of its own.
    if (relative == kProgramName || relative == kIssueFile || relative == kManifest ||
        relative == kDigests || relative.ends_with(".gz") || relative.ends_with(".br")) {
      continue;
    }
    const fs::path shown = folder.path() / relative;
    switch (folder.KindOf(relative)) {
      case files::EntryKind::kFolder: ReadAssets(folder, relative, out); break;
      case files::EntryKind::kFile: {
        Bytes bytes;
        if (const int error = folder.ReadFile(relative, kMaxAssetBytes, bytes); error != 0) {
          throw PackError(files::ShownText(shown.string()) +
                          ": cannot be read: " + files::ErrorText(error));
        }
        if (bytes.size() > kMaxAssetBytes) {
          throw PackError(files::ShownText(shown.string()) + ": is larger than " +
                          std::to_string(kMaxAssetBytes >> 20) +
                          " MB, more than any asset of the page");
        }
        out.emplace_back(relative, std::move(bytes));
        break;
      }
      case files::EntryKind::kOutside:
        std::cerr << files::ShownText(shown.string())
                  << ": a link out of the assets' folder: left out\n";
        break;
      case files::EntryKind::kOther:
        std::cerr << files::ShownText(shown.string()) << ": not a regular file: left out\n";
        break;
      case files::EntryKind::kMissing: break;
    }
  }
}

std::string IssueJson(const IssueIdentity& id) {
  return "{\"key\":" + JsonString(id.key) + ",\"name\":" + JsonString(id.name) +
         ",\"number\":" + JsonString(id.number) + ",\"date\":" + JsonString(id.date) +
         ",\"line\":" + JsonString(id.line) + "}\n";
}

// The web app manifest of an issue (`folder` ""), or of a run's shelf (the icons of its
// newest issue, in `folder`): its name, its icons, full screen for an issue. The page with no
// issue of its own (`edition`) has the edition's icons and the look of an issue's page.
std::string Manifest(const std::string& name, const std::string& folder, bool shelf,
                     bool edition = false) {
  std::string icons;
  for (const uint32_t side : edition ? std::span<const uint32_t>(kEditionIconSides)
                                     : std::span<const uint32_t>(kIconSides)) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::string file = edition ? EditionIconFile(side) : folder + IconFile(side);
    icons += std::string(icons.empty() ? "" : ",\n") + "    {\"src\":" + JsonString(file) +
             ",\"sizes\":\"" + size + "\",\"type\":\"image/png\",\"purpose\":\"any\"}";
  }
  return "{\n  \"id\": \"./\",\n  \"name\": " + JsonString(name) +
         ",\n  \"short_name\": " + JsonString(name) + ",\n  \"description\": " +
         JsonString(shelf ? name + ": the issues, each read in the browser"
                    : edition
                        ? name + ": the magazine's reader in the browser, for the issues you own"
                        : name + ": the magazine's reader in the browser") +
         ",\n  \"lang\": \"hu\",\n  \"start_url\": \"./\",\n  \"scope\": \"./\",\n  \"display\": " +
         (shelf ? "\"standalone\"" : "\"fullscreen\"") +
         ",\n  \"orientation\": \"any\",\n  \"background_color\": \"#000000\",\n"
         "  \"theme_color\": \"#000000\",\n  \"icons\": [\n" +
         icons + "\n  ]\n}\n";
}

// The page of one issue: its name as the title, the way back to the shelf shown in a run.
// Assets whose page lacks either mark keep it as it is.
std::string FilledPage(std::string html, const std::string& title, bool shelf) {
  if (const size_t at = html.find(kPageTitle); at != std::string::npos && !title.empty()) {
    html.replace(at, kPageTitle.size(), "<title>" + Escape(title) + "</title>");
  }
  if (const size_t at = html.find(kShelfLink); at != std::string::npos && shelf) {
    html.replace(at + kShelfLink.size() - std::string_view(" hidden>").size(),
                 std::string_view(" hidden>").size(), ">");
  }
  return html;
}

// The shelf's page, with its service worker registered (when the assets hold one), so that
// the shelf reads offline as its issues do.
std::string WithWorker(std::string html) {
  const size_t at = html.find("</head>");
  if (at != std::string::npos) {
    html.insert(at, std::string("<script type=\"module\">if ('serviceWorker' in navigator) "
                                "navigator.serviceWorker.register('") +
                        kShelfWorker + "').catch(() => {});</script>\n");
  }
  return html;
}

std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct WebIssue {
  Bytes program;
  IssueIdentity id;
  Bytes title;               // the title picture as PNG, for the shelf
  std::vector<Bytes> icons;  // by kIconSides
  IssueSummary summary;
  std::vector<std::string> warnings;  // the issue folder's, shown in the run's order
};

// The page of an issue: the assets' index.html with every reference to a file of the set
// (src="page.js", href="page.css", the icons) pointing into the set's folder, `to_set`.
std::string IssuePage(const std::string& page, const std::set<std::string>& set_files,
                      const std::string& to_set) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t next = std::min(page.find(" src=\"", at), page.find(" href=\"", at));
    if (next == std::string::npos) break;
    const size_t value = page.find('"', next) + 1;
    const size_t close = page.find('"', value);
    if (close == std::string::npos) break;
    out.append(page, at, value - at);
    const std::string named = page.substr(value, close - value);
    if (set_files.count(named) != 0) out += to_set;
    out += named;
    at = close;
  }
  return out + page.substr(at);
}

// The issue's service worker: the set's, which therefore changes (and is taken anew by the
// browser) whenever the set does.
std::string WorkerStub(const std::string& to_set) {
  return "// The service worker of this issue: the one of its asset set.\nimportScripts(" +
         JsonString(to_set + kWorker) + ");\n";
}

// A site's file and, for a text file, its precompressed copies.
struct Written {
  uint64_t bytes = 0;
  size_t files = 0;
};
// A copy the site already holds (the asset set published before with the same files, under
// the same folder) is kept when it holds exactly the file: the best brotli takes seconds.
Written PutWithCopies(SiteWriter& out, const std::string& name, std::span<const uint8_t> bytes,
                      Effort effort) {
  Written w{bytes.size(), 1};
  out.Write(name, bytes);
  if (!Precompressible(name)) return w;
  using Make = Bytes (*)(std::span<const uint8_t>, Effort);
  using Holds = bool (*)(std::span<const uint8_t>, std::span<const uint8_t>);
  const struct {
    const char* ending;
    Make make;
    Holds holds;
  } kinds[] = {
      {".gz", [](std::span<const uint8_t> b, Effort) { return GzipCopy(b); }, GzipHolds},
      {".br", BrotliCopy, BrotliHolds},
  };
  for (const auto& kind : kinds) {
    Bytes copy;
    if (effort == Effort::kBest && out.ReadBack(name + kind.ending, copy, bytes.size()) &&
        kind.holds(copy, bytes)) {
      w.bytes += copy.size();
      ++w.files;
      continue;
    }
    // (Written even where it is no smaller, as for a file of a few bytes: a copy of the file
    // before that stayed would be sent in its place.)
    copy = kind.make(bytes, effort);
    out.Write(name + kind.ending, copy);
    w.bytes += copy.size();
    ++w.files;
  }
  return w;
}

}  // namespace

std::string WebLayout::IssueFolder(const IssueIdentity& id) const {
  return shelf ? id.key + "/" : "";
}
std::string WebLayout::SetFromIssue() const { return (shelf ? "../" : "") + set_folder; }

WebLayout LayOutWebSite(const std::vector<std::pair<std::string, std::string>>& set_digests,
                        bool shelf) {
  std::string listing;
  for (const auto& [name, digest] : set_digests) listing += digest + "  " + name + "\n";
  return {shelf, std::string(kSetPrefix) + Sha256Hex(BytesOf(listing)).substr(0, 16) + "/"};
}

std::string WebSetFolderOf(const fs::path& site) {
  std::error_code error;
  const fs::path digests = site / kDigests;
  if (!fs::is_regular_file(digests, error) || fs::file_size(digests, error) > (1u << 20)) return "";
  std::ifstream in(digests);
  const std::string worker = std::string("/") + kWorker;
  for (std::string line; std::getline(in, line);) {
    // "DIGEST  NAME": the set's own offline.js names the set.
    if (line.size() < 66) continue;
    std::string name = line.substr(66);
    const bool up = name.starts_with("../");
    if (up) name = name.substr(3);
    if (!name.starts_with(kSetPrefix) || !name.ends_with(worker)) continue;
    const std::string folder = name.substr(0, name.size() - worker.size() + 1);
    if (folder.find('/') != folder.size() - 1) continue;
    return (up ? "../" : "") + folder;
  }
  return "";
}

bool Precompressible(const std::string& name) {
  for (const char* ending : {".html", ".js", ".css", ".wasm", ".json", ".webmanifest", ".EXE",
                             ".sha256", ".txt", "LICENSE"}) {
    const std::string e = ending;
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
      return true;
    }
  }
  return false;
}

void PublishWebRun(const std::vector<fs::path>& sources, const fs::path& out_dir,
                   const fs::path& assets, std::vector<WebSite>* sites, const std::string& title,
                   unsigned jobs, WebSet* shared) {
  if (!title.empty() && sources.size() < 2) {
    throw PackError("--title names the shelf of a run: give two issues or more");
  }
  if (!title.empty()) CheckShelfTitle(title, "--title");
  CheckApart(out_dir, assets);
  // Every issue made and checked first, one per core at once (packing an issue folder is
  // most of a run's work), taken in the order given: the first bad one stops the run.
  const bool shelf = sources.size() > 1;
  std::vector<WebIssue> issues;
  std::map<std::string, fs::path> keys;
  InOrder(
      sources.size(), JobsFor(jobs),
      [&](size_t i) {
        WebIssue issue;
        issue.program = WebProgramFile(sources[i], &issue.summary, &issue.warnings);
        const ProgramFile parsed = ParseProgram(issue.program, sources[i].string());
        issue.id = IdentityOf(parsed);
        for (const uint32_t side : kIconSides) issue.icons.push_back(IssueIconPng(parsed, side));
        if (shelf) issue.title = TitlePng(parsed);
        return issue;
      },
      [&](size_t i, WebIssue&& issue) {
        for (const std::string& warning : issue.warnings) std::cerr << warning << '\n';
        if (shelf) {
          const auto [at, fresh] = keys.emplace(issue.id.key, sources[i]);
          if (!fresh) {
            throw PackError(
                sources[i].string() + " and " + at->second.string() + " are the same issue (" +
                issue.id.key +
                "): each issue of a run needs its own name or number (its key comes from "
                "those two; the date is not part of it)");
          }
        }
        issues.push_back(std::move(issue));
      });
  std::stable_sort(issues.begin(), issues.end(),
                   [](const WebIssue& a, const WebIssue& b) { return IsNewer(a.id, b.id); });
  int error = 0;
  const files::Folder from = files::Folder::Open(assets, error);
  if (error != 0)
    throw PackError(assets.string() + ": cannot be opened: " + files::ErrorText(error));
  std::vector<std::pair<std::string, Bytes>> files;
  ReadAssets(from, "", files);
  // The page (index.html) is each issue's own, made from the assets' one; every other asset
  // is stored once for the run, in the set's folder, named by the digest of its files: a
  // republished asset gets a new address, so no cache holds it under the old one.
  std::string page_template;
  std::vector<std::pair<std::string, Bytes>> set;
  for (const auto& file : files) {
    if (file.first == kPage) {
      page_template.assign(file.second.begin(), file.second.end());
    } else if (file.first != kShelfWorker) {  // the shelf's, written beside it
      set.push_back(file);
    }
  }
  if (page_template.empty()) {
    throw PackError(files::ShownText((assets / kPage).string()) +
                    ": missing: the assets hold no page");
  }
  std::vector<std::pair<std::string, std::string>> set_digests;  // name, digest
  std::set<std::string> set_files;
  for (const auto& file : set) {
    set_files.insert(file.first);
    set_digests.emplace_back(file.first, Sha256Hex(file.second));
  }
  std::sort(set_digests.begin(), set_digests.end());
  const WebLayout layout = LayOutWebSite(set_digests, shelf);

  // The page with no issue of its own would open an issue left in OUT_DIR by an earlier
  // publish: such a folder is refused, and nothing of it removed.
  if (sources.empty()) {
    for (const char* name : {kProgramName, kIssueFile}) {
      std::error_code ec;
      if (fs::exists(fs::symlink_status(out_dir / name, ec))) {
        throw PackError((out_dir / name).string() +
                        ": an issue's file; the page with no issue of its own would open that "
                        "issue: choose another folder, or remove the issue's site first");
      }
    }
  }

  SiteWriter out(out_dir);
  CheckApart(out_dir, assets);  // again, now that a link on the way to OUT_DIR leads somewhere
  if (sources.empty()) {
    // The page with no issue of its own: the assets as they are (its page names them there),
    // its manifest, the digests.
    WebSite site;
    std::string sums;
    std::map<std::string, std::string> digests;
    const std::string manifest = Manifest(kReaderPageName, "", false, true);
    for (const auto& [name, bytes] : files) {
      const Written w = PutWithCopies(out, name, bytes, Effort::kBest);
      digests[name] = Sha256Hex(bytes);
      site.bytes += w.bytes;
      site.files += w.files;
    }
    out.Write(kManifest, BytesOf(manifest));
    digests[kManifest] = Sha256Hex(BytesOf(manifest));
    site.bytes += manifest.size();
    for (const auto& [name, digest] : digests) sums += digest + "  " + name + "\n";
    out.Write(kDigests, BytesOf(sums));
    site.bytes += sums.size();
    site.files += 2;
    out.Keep();
    if (sites != nullptr) *sites = {std::move(site)};
    return;
  }
  WebSet shared_set{layout.set_folder};
  for (const auto& file : set) {
    const Written w =
        PutWithCopies(out, layout.set_folder + file.first, file.second, Effort::kBest);
    shared_set.bytes += w.bytes;
    shared_set.files += w.files;
  }
  const std::string to_set = layout.SetFromIssue();
  std::vector<ShelfEntry> entries;
  std::vector<WebSite> written;
  for (const WebIssue& issue : issues) {
    WebSite site;
    site.issue = issue.summary;
    site.folder = layout.IssueFolder(issue.id);
    std::map<std::string, std::string> digests;  // by name, in sha256sum's order
    const auto put = [&](const std::string& name, std::span<const uint8_t> bytes) {
      const Written w = PutWithCopies(out, site.folder + name, bytes, Effort::kQuick);
      digests[name] = Sha256Hex(bytes);
      site.bytes += w.bytes;
      site.files += w.files;
    };
    put(kPage,
        BytesOf(FilledPage(IssuePage(page_template, set_files, to_set), issue.id.Shown(), shelf)));
    put(kWorker, BytesOf(WorkerStub(to_set)));
    put(kProgramName, issue.program);
    site.program_bytes = issue.program.size();
    put(kIssueFile, BytesOf(IssueJson(issue.id)));
    put(kManifest, BytesOf(Manifest(issue.id.Shown(), "", false)));
    for (size_t i = 0; i < issue.icons.size(); ++i) put(IconFile(kIconSides[i]), issue.icons[i]);
    if (!issue.title.empty()) put(kShelfTitle, issue.title);
    // The set's files, as the issue's folder reaches them: the service worker keeps them with
    // the issue's own, and `sha256sum -c site.sha256` in the folder checks both.
    for (const auto& [name, digest] : set_digests) digests[to_set + name] = digest;
    // Last, the digest of what this publish wrote: the service worker compares it, not the
    // files' times or lengths, so that a new publish is noticed even in the same second.
    std::string sums;
    for (const auto& [name, digest] : digests) sums += digest + "  " + name + "\n";
    put(kDigests, BytesOf(sums));
    entries.push_back(
        {issue.id, site.folder, issue.title.empty() ? "" : site.folder + kShelfTitle});
    written.push_back(std::move(site));
  }
  if (shelf) {
    const auto worker = std::find_if(files.begin(), files.end(),
                                     [](const auto& file) { return file.first == kShelfWorker; });
    // The newest issue's icon is the shelf's too.
    std::string page =
        ShelfPage(entries, "", false, "shelf.css", entries.front().folder + IconFile(kIconSides[0]),
                  kManifest, title);
    if (worker != files.end()) {
      out.Write(kShelfWorker, worker->second);
      page = WithWorker(std::move(page));
    }
    out.Write(kPage, page);
    out.Write("shelf.css", ShelfStyles());
    out.Write(kManifest, BytesOf(Manifest(title.empty() ? issues.front().id.name : title,
                                          entries.front().folder, true)));
  }
  out.Keep();
  if (sites != nullptr) *sites = std::move(written);
  if (shared != nullptr) *shared = shared_set;
}

void PublishWeb(const fs::path& source, const fs::path& out_dir, const fs::path& assets,
                WebSite* site) {
  std::vector<WebSite> sites;
  PublishWebRun({source}, out_dir, assets, &sites);
  if (site != nullptr) *site = sites.front();
}

}  // namespace mirl::pack
