// The browser edition's program file and where its page's assets are: the parts of
// `publish --web` that need nothing of the editions' sites (publish_web.cpp writes those).

#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "editions/publish_web.h"
#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {

namespace fs = std::filesystem;

namespace {

// What a folder must hold to be the page's assets.
constexpr const char* kRequiredAssets[] = {"index.html", "page.js", "reader.js", "reader.wasm"};

bool HoldsAssets(const fs::path& dir) {
  std::error_code ec;
  for (const char* name : kRequiredAssets) {
    if (!fs::is_regular_file(dir / name, ec)) return false;
  }
  return true;
}

}  // namespace

Bytes WebProgramFile(const fs::path& source, IssueSummary* summary,
                     std::vector<std::string>* warnings) {
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    const BuiltIssue issue = BuildIssue(source);
    if (warnings != nullptr) {
      warnings->insert(warnings->end(), issue.warnings.begin(), issue.warnings.end());
    } else {
      for (const auto& warning : issue.warnings) std::cerr << warning << '\n';
    }
    if (summary != nullptr) *summary = SummaryOf(issue);
    return RecordAndArchive(issue);
  }
  // The record in today's layout (a record made before the identity gains an empty one).
  const ProgramFile program = LoadProgram(source);
  if (summary != nullptr) *summary = SummaryOf(program);
  Bytes out = TablesBytes(*program.tables);
  out.insert(out.end(), program.Archive(), program.Archive() + program.ArchiveSize());
  return out;
}

fs::path FindWebAssets(const fs::path& chosen, const fs::path& packer) {
  if (!chosen.empty()) {
    if (HoldsAssets(chosen)) return chosen;
    throw PackError(chosen.string() +
                    ": not the web edition's assets (index.html, page.js, "
                    "reader.js and reader.wasm are needed; scripts/web.sh builds them)");
  }
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("MIRLCD_WEB_ASSETS"); env != nullptr && *env != 0) {
    candidates.emplace_back(env);
  }
  std::error_code ec;
  fs::path self = files::OwnProgramFile();
  if (self.empty()) self = fs::absolute(packer, ec);
  const fs::path dir = self.parent_path();
  candidates.push_back(dir.parent_path() / "share" / "mirlcd" / "web");
  candidates.push_back(dir / "web");  // the Windows zip: web\ beside mirlpack.exe
  // The build tree's own (build/mirlpack: the target mirl_web_assets builds build/web/assets),
  // then the checkout's scripts/web.sh output beside it.
  candidates.push_back(dir / "web" / "assets");
  candidates.push_back(dir.parent_path() / "build-web" / "assets");
  std::string looked;
  for (const auto& c : candidates) {
    if (HoldsAssets(c)) return c;
    looked += "\n  " + c.string();
  }
  throw PackError("the web edition's assets were not found; looked in:" + looked +
                  "\n(build them with `cmake --build build --target mirl_web_assets` or "
                  "scripts/web.sh, or name them with --site DIR)");
}

}  // namespace mirl::pack
