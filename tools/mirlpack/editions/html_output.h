#pragma once
// Where the editions write their sites: the folder the user named, held open. Every folder
// and file of a site is made and opened below it one name at a time with O_NOFOLLOW, so a
// link planted at OUT_DIR/pic (or anywhere below) is refused and never written through;
// every file goes to a temporary name in its folder, complete, and all of them take their
// names together at Keep() (a link at a file's name is replaced, as by every output of the
// packer). So a run that fails part-way (a FIFO at a late name, a full disk) leaves the site
// that was there before whole: until Keep() no file of it is replaced, and when Keep() cannot
// put one file in place, those already placed are put back. Without Keep() the writer undoes
// what it made when it goes (an error, an exception): the temporary files, the folders that
// were not there before, and OUT_DIR itself when it made that.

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
  // The file `relative` as the site holds it before this run's files are placed, read below
  // the site's descriptor: false when it is not a regular file there or is larger than
  // `limit` bytes. (Makes the folders on its way, as Write does.)
  bool ReadBack(const std::string& relative, std::vector<uint8_t>& out, size_t limit);
  // Makes the folder `relative` (and those above it); throws PackError as Write does.
  void MakeFolder(const std::string& relative) { FolderOf(relative); }
  // Every file written takes its name, or (throwing PackError naming the one that could
  // not) none does.
  void Keep();
  const std::filesystem::path& path() const { return out_dir_; }

 private:
  const files::Folder& FolderOf(const std::string& relative);
  std::filesystem::path out_dir_;
  std::filesystem::path made_root_;  // the topmost folder made for OUT_DIR, when one was
  std::map<std::string, files::Folder> folders_;  // "" is OUT_DIR
  struct Staged {
    std::string folder, name, temp;  // the folder (as in folders_), the file's name, its temp
  };
  std::vector<Staged> staged_;  // complete files under their temporary names
  std::vector<std::string> made_folders_;
  bool keep_ = false;
};

}  // namespace mirl::pack
