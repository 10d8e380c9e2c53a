#pragma once
// Where the editions write their sites: the folder the user named, held open. Every folder
// and file of a site is made and opened below it one name at a time with O_NOFOLLOW, so a
// link planted at OUT_DIR/pic (or anywhere below) is refused and never written through;
// every file goes to a temporary name in its folder and takes its name when complete (a
// link at a file's name is replaced, as by every output of the packer). Until Keep(), the
// writer undoes what it made when it goes (an error, an exception): the files and folders
// that were not there before, and OUT_DIR itself when it made that.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "files/host_files.h"

namespace mirl::pack {

class SiteWriter {
 public:
  // Opens OUT_DIR, making it (and its parents) when it is not there. Throws PackError.
  explicit SiteWriter(const std::filesystem::path& out_dir);
  ~SiteWriter();
  SiteWriter(const SiteWriter&) = delete;
  SiteWriter& operator=(const SiteWriter&) = delete;

  // Writes the file `relative` ('/' between names), making its folders. Throws PackError
  // naming the file or the folder that is in the way.
  void Write(const std::string& relative, std::span<const uint8_t> bytes);
  void Write(const std::string& relative, const std::string& text) {
    Write(relative, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Makes the folder `relative` (and those above it); throws PackError as Write does.
  void MakeFolder(const std::string& relative) { FolderOf(relative); }
  // Everything written stays.
  void Keep() { keep_ = true; }
  const std::filesystem::path& path() const { return out_dir_; }

 private:
  const files::Folder& FolderOf(const std::string& relative);
  std::filesystem::path out_dir_;
  std::filesystem::path made_root_;  // the topmost folder made for OUT_DIR, when one was
  std::map<std::string, files::Folder> folders_;  // "" is OUT_DIR
  std::vector<std::string> made_folders_, made_files_;
  bool keep_ = false;
};

}  // namespace mirl::pack
