/*
 * Builds the web edition of one or more issues: each source becomes a program, is parsed for its
 * identity, and is written with a copy of the asset files and a small JSON description.
 * PublishWebRun makes and checks the issues and reads the assets into memory before it creates the
 * SiteWriter, so a bad source is reported before writing begins. One source goes straight into
 * OUT_DIR; several go into a subfolder each, named by key, with a shelf page at the top. The
 * writer's Keep comes after the last write. PublishWeb is the same run with a single source.
 */
#include "publish_web.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <span>
#include <system_error>
#include <vector>

#include "build.h"
#include "error.h"
#include "files/host_files.h"
#include "html_issue.h"
#include "html_output.h"
#include "html_site.h"
#include "program_file.h"

namespace mirl::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramName = "MIRL#CD.EXE";
constexpr const char* kIssueFile = "issue.json";
constexpr const char* kShelfTitle = "shelf-title.png";  // the issue's title, for the shelf

// Whether `inner` is `outer` or lies inside it, links resolved.
bool Inside(const fs::path& inner, const fs::path& outer) {
  // weakly_canonical resolves the part of a path that exists and tidies the rest, so an OUT_DIR
  // not made yet can be compared too.
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  // Equal paths give ".", /a/out seen from /a gives "out", and /a seen from /a/out gives "..": a
  // path that starts by climbing is outside. An empty result means the two cannot be related.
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
    // The whole relative path is compared, so only these names at the top are skipped;
    // sub/issue.json is still copied. Both are written anew for each issue.
    if (relative == kProgramName || relative == kIssueFile) continue;  // an old issue's
    const fs::path shown = folder.path() / relative;
    switch (folder.KindOf(relative)) {
      case files::EntryKind::kFolder: ReadAssets(folder, relative, out); break;
      case files::EntryKind::kFile: {
        files::Descriptor file;
        struct stat info {};
        int error = folder.OpenFile(relative, files::Access::kRead, file);
        // The size comes from the open descriptor, so it belongs to the very file that is read.
        // The first error stays in `error` and the steps after it are skipped.
        if (error == 0 && ::fstat(file.get(), &info) != 0) error = errno;
        Bytes bytes(error == 0 ? static_cast<size_t>(info.st_size) : 0);
        if (error == 0 && !bytes.empty() &&
            !files::ReadFully(file.get(), bytes.data(), bytes.size(), error)) {
          // A failed read that left no error number must still stop the run, so it gets a general
          // one.
          if (error == 0) error = EIO;
        }
        if (error != 0) {
          throw PackError(shown.string() + ": cannot be read: " + files::ErrorText(error));
        }
        out.emplace_back(relative, std::move(bytes));
        break;
      }
      case files::EntryKind::kOutside:
        std::cerr << shown.string() << ": a link out of the assets' folder: left out\n";
        break;
      case files::EntryKind::kOther:
        std::cerr << shown.string() << ": not a regular file: left out\n";
        break;
      case files::EntryKind::kMissing: break;
    }
  }
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and would
    // be dropped as a control character.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

std::string IssueJson(const IssueIdentity& id) {
  return "{\"key\":" + Json(id.key) + ",\"name\":" + Json(id.name) +
         ",\"number\":" + Json(id.number) + ",\"date\":" + Json(id.date) +
         ",\"line\":" + Json(id.line) + "}\n";
}

struct WebIssue {
  Bytes program;
  IssueIdentity id;
  Bytes title;  // the title picture as PNG, for the shelf
  IssueSummary summary;
};

}  // namespace

// `sites` may be null; when given, it is replaced only after Keep, in the sorted order and not in
// that of `sources`.
void PublishWebRun(const std::vector<fs::path>& sources, const fs::path& out_dir,
                   const fs::path& assets, std::vector<WebSite>* sites) {
  if (sources.empty()) throw PackError("no issue to publish");
  CheckApart(out_dir, assets);
  // Every issue made and checked first.
  const bool shelf = sources.size() > 1;
  std::vector<WebIssue> issues;
  std::map<std::string, fs::path> keys;
  for (const fs::path& source : sources) {
    WebIssue issue;
    issue.program = WebProgramFile(source, &issue.summary);
    const ProgramFile parsed = ParseProgram(issue.program, source.string());
    issue.id = IdentityOf(parsed);
    if (shelf) {
      issue.title = TitlePng(parsed);
      // emplace leaves an existing entry alone, so on a clash `at` still names the first source
      // with that key. A single issue skips this, as its key names no folder.
      const auto [at, fresh] = keys.emplace(issue.id.key, source);
      if (!fresh) {
        throw PackError(source.string() + " and " + at->second.string() + " are the same issue (" +
                        issue.id.key + "): each issue of a run needs its own name, number or date");
      }
    }
    issues.push_back(std::move(issue));
  }
  std::stable_sort(issues.begin(), issues.end(),
                   [](const WebIssue& a, const WebIssue& b) { return IsNewer(a.id, b.id); });
  int error = 0;
  const files::Folder from = files::Folder::Open(assets, error);
  if (error != 0)
    throw PackError(assets.string() + ": cannot be opened: " + files::ErrorText(error));
  std::vector<std::pair<std::string, Bytes>> files;
  ReadAssets(from, "", files);

  SiteWriter out(out_dir);
  CheckApart(out_dir, assets);  // again, now that a link on the way to OUT_DIR leads somewhere
  std::vector<ShelfEntry> entries;
  std::vector<WebSite> written;
  for (const WebIssue& issue : issues) {
    WebSite site;
    site.issue = issue.summary;
    site.folder = shelf ? issue.id.key + "/" : "";
    // The files of an issue all pass through here, so its byte and file counts match what was
    // written. The shelf's own two files below bypass it and count for no issue.
    const auto put = [&](const std::string& name, std::span<const uint8_t> bytes) {
      out.Write(site.folder + name, bytes);
      site.bytes += bytes.size();
      ++site.files;
    };
    for (const auto& [name, bytes] : files) put(name, bytes);
    put(kProgramName, issue.program);
    site.program_bytes = issue.program.size();
    const std::string json = IssueJson(issue.id);
    put(kIssueFile, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    if (!issue.title.empty()) put(kShelfTitle, issue.title);
    entries.push_back(
        {issue.id, site.folder, issue.title.empty() ? "" : site.folder + kShelfTitle});
    written.push_back(std::move(site));
  }
  if (shelf) {
    out.Write("index.html", ShelfPage(entries, "", false, "shelf.css", ""));
    out.Write("shelf.css", ShelfStyles());
  }
  out.Keep();
  if (sites != nullptr) *sites = std::move(written);
}

void PublishWeb(const fs::path& source, const fs::path& out_dir, const fs::path& assets,
                WebSite* site) {
  std::vector<WebSite> sites;
  PublishWebRun({source}, out_dir, assets, &sites);
  // One source yields exactly one site, so front() has an element.
  if (site != nullptr) *site = sites.front();
}

}  // namespace mirl::pack
