#include "editions/html_output.h"

#include <system_error>

#include "base/error.h"

namespace mirl::pack {

namespace fs = std::filesystem;

SiteWriter::SiteWriter(const fs::path& out_dir) : out_dir_(out_dir) {
  std::error_code error;
  // The topmost folder that is missing: removed again on an error.
  for (fs::path p = out_dir; !p.empty() && !fs::exists(fs::symlink_status(p, error));
       p = p.parent_path()) {
    made_root_ = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(out_dir, error);
  int open_error = 0;
  files::Folder root = files::Folder::Open(out_dir, open_error);
  if (open_error != 0) {
    made_root_.clear();
    throw PackError(out_dir.string() +
                    ": cannot be made or opened as a folder: " + files::ErrorText(open_error));
  }
  folders_.emplace("", std::move(root));
}

SiteWriter::~SiteWriter() {
  if (keep_) return;
  const files::Folder& root = folders_.at("");
  for (auto it = made_files_.rbegin(); it != made_files_.rend(); ++it) root.Remove(*it);
  std::error_code error;
  for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) {
    fs::remove(out_dir_ / *it, error);  // only when empty: a folder, never what a link names
  }
  if (!made_root_.empty()) fs::remove_all(made_root_, error);
}

const files::Folder& SiteWriter::FolderOf(const std::string& relative) {
  if (const auto found = folders_.find(relative); found != folders_.end()) return found->second;
  const size_t slash = relative.rfind('/');
  const std::string above = slash == std::string::npos ? "" : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const files::Folder& parent = FolderOf(above);
  const int made = parent.MakeFolder(name);
  if (made == 0) made_folders_.push_back(relative);
  int error = 0;
  files::Folder folder = parent.OpenFolder(name, error);
  if (error != 0) {
    const std::string why = error == ELOOP || error == EXDEV
                                ? "is a link; the site is not written through it"
                            : error == ENOTDIR ? "is in the way: not a folder"
                                               : "cannot be made: " + files::ErrorText(error);
    throw PackError((out_dir_ / relative).string() + ": " + why + "");
  }
  return folders_.emplace(relative, std::move(folder)).first->second;
}

void SiteWriter::Write(const std::string& relative, std::span<const uint8_t> bytes) {
  const size_t slash = relative.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const files::Folder& into = FolderOf(folder);
  const bool existed = into.KindOf(name) != files::EntryKind::kMissing;
  files::ReplacingFile file;
  if (std::string failed = file.Begin(into, name); !failed.empty()) throw PackError(failed);
  file.Write(bytes.data(), bytes.size());
  if (std::string failed = file.Commit(); !failed.empty()) throw PackError(failed);
  if (!existed) made_files_.push_back(relative);
}

}  // namespace mirl::pack
