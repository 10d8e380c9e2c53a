#pragma once
// `mirlpack preview`: the issue built into a cache folder and shown in the reader, rebuilt
// and restarted on a change of its sources (--watch).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "data/issue_tables.h"
#include "files/host_files.h"

namespace mirl::pack {

// The folder a preview of `issue_dir` is built in: $XDG_CACHE_HOME/mirlcd/preview/KEY
// (~/.cache when XDG_CACHE_HOME is not set or not absolute), KEY naming the issue
// folder by its name and a hash of its absolute path.
std::filesystem::path PreviewFolder(const std::filesystem::path& issue_dir);

// What a watch compares: each watched file's size and time (a missing file as missing).
struct SourceStamp {
  bool exists = false;
  uint64_t size = 0;
  int64_t changed_ns = 0;
  bool operator==(const SourceStamp&) const = default;
};
using SourceSnapshot = std::map<std::string, SourceStamp>;

// The watch of an issue folder: the files it looks at are issue.txt, every file it names,
// and the entries of the table of contents (relative to the issue folder). Whatever else the
// folder holds is never looked at, so a watch costs the same in a folder of 100,000 other
// files. Everything is reached below the folder's descriptor, held from the start: a name
// that is absolute, goes up ('..') or is a link leading out is never opened nor looked at
// (the build refuses it and says why). A look takes the files' metadata alone; issue.txt
// and the table of contents are read again (and the list made anew) only when their own
// metadata changed. A manifest or a table of contents that does not parse names what could
// be read of it.
class SourceWatch {
 public:
  // Throws PackError when the folder cannot be opened.
  explicit SourceWatch(const std::filesystem::path& issue_dir);
  // The watched files' stamps now.
  SourceSnapshot Take();
  // The files watched at the last Take, sorted.
  const std::vector<std::string>& files() const { return files_; }

 private:
  SourceStamp StampOf(const std::string& name) const;
  void List();

  files::Folder folder_;
  std::vector<std::string> files_;
  std::string toc_;                           // the toc's name, as issue.txt gives it
  SourceStamp listed_manifest_, listed_toc_;  // the stamps the list was made from
  bool listed_ = false;
};

struct PreviewOptions {
  std::filesystem::path issue_dir;
  std::filesystem::path reader;  // empty: the default reader
  bool watch = false;
  std::vector<std::string> reader_arguments;  // passed to the reader as they are (--setup
                                              // only to the first start)
  std::chrono::milliseconds poll_interval{300};
};

// The builds of a preview: the program file in the cache folder, and on a watch the
// rebuild once the sources have changed and then held still for one more look. A build
// that fails prints its problem and leaves the last good program file as it was.
class PreviewBuilds {
 public:
  PreviewBuilds(const PreviewOptions& options, Bytes reader, std::string reader_name);

  ~PreviewBuilds();
  PreviewBuilds(const PreviewBuilds&) = delete;
  PreviewBuilds& operator=(const PreviewBuilds&) = delete;

  // The program file the reader runs: FOLDER/MIRL#CD.EXE.
  const std::filesystem::path& program() const { return program_; }
  // Where the reader keeps its place (--place): FOLDER/place.txt, removed at the start.
  const std::filesystem::path& place() const { return place_; }

  // Takes the sources' snapshot and builds the program file; false when the build failed.
  bool BuildFirst();

  enum class Change {
    kNone,     // the sources are as they were, or still changing
    kRebuilt,  // a new build waits beside the program file: Install() puts it in place
    kFailed,   // the sources changed and do not build; the program file stays
  };
  Change Poll();

  // Puts the build that Poll() made in the program file's place.
  void Install();

 private:
  bool Build(const std::filesystem::path& out);

  PreviewOptions options_;
  Bytes reader_;
  std::string reader_name_;
  std::filesystem::path program_, next_, place_;
  files::Descriptor lock_;                        // FOLDER/lock, locked while the preview runs
  std::unique_ptr<data::IssueTables> last_good_;  // the tables of the last good build
  SourceWatch watch_;
  SourceSnapshot built_from_, pending_;
};

// Builds and runs the reader until it ends; returns its exit status (1 when the first
// build fails without --watch, or the reader cannot be started; 128 + N when signal N
// ended the preview, the reader first).
int RunPreview(const PreviewOptions& options);

}  // namespace mirl::pack
