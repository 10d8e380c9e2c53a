/*
 * Collects a site's files under temporary names in folders held open and gives them their names in
 * one pass. Write and ReadBack split a path at its last slash and take the folder from FolderOf,
 * which opens each folder once and keeps it in folders_ below the "" entry made by the
 * constructor. Write queues finished files in staged_; Keep walks that list to place them. Until
 * Keep sets keep_, the destructor takes back what was made.
 */
#include "editions/html_output.h"

#include <sys/stat.h>

#include <system_error>

#include "base/error.h"

namespace mirl::pack {

namespace fs = std::filesystem;

SiteWriter::SiteWriter(const fs::path& out_dir) : out_dir_(out_dir) {
  std::error_code error;
  // The topmost folder that is missing: removed again on an error.
  for (fs::path p = out_dir; !p.empty() && !fs::exists(fs::symlink_status(p, error));
       p = p.parent_path()) {
    // Overwritten on each step up, so the last value is the topmost. With only a/ there, a/b/c
    // sets a/b/c, then a/b, and stops.
    made_root_ = p;
    // A root is its own parent; without this the walk would not end.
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
  // The "" entry ends the recursion in FolderOf.
  folders_.emplace("", std::move(root));
}

SiteWriter::~SiteWriter() {
  if (keep_) return;
  for (const Staged& file : staged_) folders_.at(file.folder).Remove(file.temp);
  std::error_code error;
  // FolderOf records a parent before its child, so going backwards empties a folder before its own
  // turn comes.
  for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) {
    fs::remove(out_dir_ / *it, error);  // only when empty: a folder, never what a link names
  }
  if (!made_root_.empty()) fs::remove_all(made_root_, error);
}

const files::Folder& SiteWriter::FolderOf(const std::string& relative) {
  // References into the map stay good while later calls add folders.
  if (const auto found = folders_.find(relative); found != folders_.end()) return found->second;
  const size_t slash = relative.rfind('/');
  const std::string above = slash == std::string::npos ? "" : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const files::Folder& parent = FolderOf(above);
  const int made = parent.MakeFolder(name);
  // Only a folder made just now is recorded for removal; one already there is left to OpenFolder
  // to accept or refuse.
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
  files::ReplacingFile file;
  if (std::string failed = file.Begin(into, name); !failed.empty()) throw PackError(failed);
  file.Write(bytes.data(), bytes.size());
  std::string temp;
  if (std::string failed = file.Complete(temp); !failed.empty()) throw PackError(failed);
  // Queued only after Complete, so Keep meets no half-written file.
  staged_.push_back({folder, name, std::move(temp)});
}

bool SiteWriter::ReadBack(const std::string& relative, std::vector<uint8_t>& out, size_t limit) {
  const size_t slash = relative.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  const files::Folder& from = FolderOf(folder);
  if (from.KindOf(name) != files::EntryKind::kFile) return false;
  files::Descriptor file;
  struct stat info {};
  if (from.OpenFile(name, files::Access::kRead, file) != 0 || ::fstat(file.get(), &info) != 0 ||
      static_cast<uint64_t>(info.st_size) > limit) {
    return false;
  }
  out.resize(static_cast<size_t>(info.st_size));
  // An empty file succeeds without a read.
  return out.empty() || files::ReadFully(file.get(), out.data(), out.size()) == 0;
}

void SiteWriter::Keep() {
  // Each file in its place, what it replaced kept aside until all are placed.
  std::vector<bool> kept(staged_.size(), false);
  for (size_t i = 0; i < staged_.size(); ++i) {
    const Staged& file = staged_[i];
    bool old_kept = false;
    const int error = folders_.at(file.folder).PlaceKeeping(file.temp, file.name, old_kept);
    if (error != 0) {
      // Undone from i - 1 down to 0, since file i was not placed. Backwards matters when one name
      // was written twice: the later file must give way before the earlier one does.
      for (size_t j = i; j-- > 0;) {
        folders_.at(staged_[j].folder).Unplace(staged_[j].temp, staged_[j].name, kept[j]);
      }
      const std::string relative = file.folder.empty() ? file.name : file.folder + "/" + file.name;
      throw PackError((out_dir_ / relative).string() + ": " +
                      (error == files::kNotRegular
                           ? "is not a regular file (a device, FIFO or socket, or a link to "
                             "one); it is not replaced"
                       : error == EISDIR ? "is a folder, not a file"
                                         : "cannot be replaced: " + files::ErrorText(error)) +
                      "; no file of the site is replaced");
    }
    kept[i] = old_kept;
  }
  // All placed: what they replaced goes.
  for (size_t i = 0; i < staged_.size(); ++i) {
    // After placing, the temporary name holds the replaced file.
    if (kept[i]) folders_.at(staged_[i].folder).Remove(staged_[i].temp);
  }
  staged_.clear();
  keep_ = true;
}

}  // namespace mirl::pack
