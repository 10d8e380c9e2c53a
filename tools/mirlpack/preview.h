#pragma once
// `mirlpack preview`: the issue built into a cache folder and shown in the reader, rebuilt
// and restarted on a change of its sources (--watch).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mirl::pack {

// The folder a preview of `issue_dir` is built in: $XDG_CACHE_HOME/mirlcd/preview/KEY
// (~/.cache when XDG_CACHE_HOME is not set or not absolute), KEY naming the issue
// folder by its name and a hash of its absolute path.
std::filesystem::path PreviewFolder(const std::filesystem::path& issue_dir);

// What a watch compares: every file under the issue folder, with its size and time.
struct SourceStamp {
  uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const SourceStamp&) const = default;
};
using SourceSnapshot = std::map<std::filesystem::path, SourceStamp>;
SourceSnapshot TakeSnapshot(const std::filesystem::path& issue_dir);

struct PreviewOptions {
  std::filesystem::path issue_dir;
  std::filesystem::path reader;            // empty: the default reader
  bool watch = false;
  std::vector<std::string> reader_arguments;   // passed to the reader as they are
  std::chrono::milliseconds poll_interval{300};
};

// Builds and runs the reader until it ends; returns its exit status (1 when the first
// build fails without --watch, or the reader cannot be started).
int RunPreview(const PreviewOptions& options);

}  // namespace mirl::pack
