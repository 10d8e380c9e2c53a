#include "program/preview.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "files/child_process.h"
#include "files/host_files.h"

#include "base/error.h"
#include "files/shown_text.h"
#include "program/build.h"
#include "program/publish.h"
#include "source/manifest.h"
#include "source/markup.h"
#include "source/toc_shift.h"

namespace mirl::pack {

namespace fs = std::filesystem;

fs::path PreviewFolder(const fs::path& issue_dir) {
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(issue_dir, error), error);
  if (absolute.empty()) absolute = issue_dir;
  fs::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME");
      xdg != nullptr && fs::path(xdg).is_absolute()) {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    cache = fs::path(home) / ".cache";
  } else {
    throw PackError("neither XDG_CACHE_HOME nor HOME is set: no cache folder for the preview");
  }
  // FNV-1a of the absolute path: one folder per issue folder.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : absolute.string()) hash = (hash ^ c) * 1099511628211ull;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (const char c : absolute.filename().string()) {
    key += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') ? c : '_';
  }
  if (key.empty()) key = "issue";
  key += '-';
  for (int shift = 60; shift >= 0; shift -= 4) key += kDigits[(hash >> shift) & 15];
  return cache / "mirlcd" / "preview" / key;
}

namespace {

// Whether `name` is a plain relative path below the issue folder: not absolute, no '..'.
// Only such names are watched; the build refuses the others.
bool BelowTheFolder(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

SourceWatch::SourceWatch(const fs::path& issue_dir) {
  int error = 0;
  folder_ = files::Folder::Open(issue_dir, error);
  if (!folder_.valid()) {
    throw PackError(files::ShownText(issue_dir.string()) +
                    ": cannot be opened: " + files::ErrorText(error));
  }
}

SourceStamp SourceWatch::StampOf(const std::string& name) const {
  SourceStamp stamp;
  // The entry itself, not what a link names: the build refuses links that lead out anyway.
  if (BelowTheFolder(name) && folder_.StampOf(name, stamp.size, stamp.changed_ns) == 0) {
    stamp.exists = true;
  }
  return stamp;
}

void SourceWatch::List() {
  files_ = {"issue.txt"};
  toc_.clear();
  // Read below the folder as the build reads them: a name leading out is not read.
  const auto text_of = [&](const std::string& name) {
    const Bytes bytes = ReadSourceFile(folder_, name, name, name, size_t{16} << 20);
    return std::string(bytes.begin(), bytes.end());
  };
  Manifest manifest;
  try {
    manifest = ParseManifest(text_of("issue.txt"), "issue.txt");
  } catch (const PackError&) {
    return;  // the manifest is what is being mended
  }
  for (const SourceFile* file : {&manifest.palette, &manifest.font, &manifest.backdrop,
                                 &manifest.title, &manifest.module, &manifest.toc}) {
    files_.push_back(file->path);
  }
  for (const auto& icon : manifest.icons) files_.push_back(icon.path);
  for (const auto& picture : manifest.pictures) files_.push_back(picture.file.path);
  for (const auto& entry : manifest.entries) files_.push_back(entry.file.path);
  toc_ = manifest.toc.path;
  try {
    const ConvertedText toc =
        ConvertText(text_of(manifest.toc.path), TextKind::kTableOfContents, manifest.toc.path);
    for (const auto& entry : toc.entries) files_.push_back(entry.path);
  } catch (const PackError&) {
    // The table of contents itself is watched; its entries are known again once it converts.
  }
  std::erase_if(files_, [](const std::string& name) { return !BelowTheFolder(name); });
  std::sort(files_.begin(), files_.end());
  files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
}

SourceSnapshot SourceWatch::Take() {
  const SourceStamp manifest = StampOf("issue.txt");
  if (!listed_ || manifest != listed_manifest_ || StampOf(toc_) != listed_toc_) {
    List();
    listed_ = true;
    listed_manifest_ = manifest;
    listed_toc_ = StampOf(toc_);
  }
  SourceSnapshot snapshot;
  for (const auto& name : files_) snapshot.emplace(name, StampOf(name));
  return snapshot;
}

PreviewBuilds::PreviewBuilds(const PreviewOptions& options, Bytes reader, std::string reader_name)
    : options_(options),
      reader_(std::move(reader)),
      reader_name_(std::move(reader_name)),
      watch_(options.issue_dir) {
  const fs::path folder = PreviewFolder(options.issue_dir);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw PackError(folder.string() + ": cannot be created: " + error.message());
  // One preview of a folder at a time: a second would replace the first one's program
  // file under its running reader.
  int e = 0;
  const files::Folder held = files::Folder::Open(folder, e);
  if (e == 0) e = held.CreateFile("lock", lock_);
  if (e != 0) {
    throw PackError((folder / "lock").string() + ": cannot be opened: " + files::ErrorText(e));
  }
  if (files::LockExclusive(lock_.get(), false) != 0) {
    lock_.Reset();
    throw PackError(options.issue_dir.string() +
                    ": another mirlpack preview of this issue folder is running (its cache "
                    "folder " +
                    folder.string() + " is in use); end that one first");
  }
  // The reader opens its program file as MIRL#CD.EXE: the preview keeps that name.
  program_ = folder / "MIRL#CD.EXE";
  next_ = folder / "next.exe";
  // A new preview starts at the title: the place of an earlier one is forgotten.
  place_ = folder / "place.txt";
  fs::remove(place_, error);
}

PreviewBuilds::~PreviewBuilds() = default;

bool PreviewBuilds::Build(const fs::path& out) {
  try {
    BuiltIssue issue = BuildIssue(options_.issue_dir);
    for (const auto& warning : issue.warnings) std::cerr << warning << '\n';
    if (last_good_) {
      if (const auto shift =
              TocShiftWarning(*last_good_, *issue.tables, "the last good build", issue.toc_file)) {
        std::cerr << *shift << '\n';
      }
    }
    WriteProgramFile(out, PublishProgram(issue, reader_, reader_name_));
    last_good_ = std::move(issue.tables);
    return true;
  } catch (const PackError& problem) {
    std::cerr << "mirlpack: " << problem.what() << '\n';
    return false;
  }
}

bool PreviewBuilds::BuildFirst() {
  built_from_ = watch_.Take();
  pending_ = built_from_;
  return Build(program_);
}

PreviewBuilds::Change PreviewBuilds::Poll() {
  SourceSnapshot now = watch_.Take();
  if (now == built_from_) {
    pending_ = std::move(now);
    return Change::kNone;
  }
  // Let an editor finish writing: the sources must look the same twice in a row.
  if (now != pending_) {
    pending_ = std::move(now);
    return Change::kNone;
  }
  built_from_ = std::move(now);
  std::cerr << "mirlpack: the sources changed, rebuilding\n";
  // The new build goes beside the running one; only a good build replaces it.
  if (!Build(next_)) {
    std::cerr << "mirlpack: the last good build keeps running\n";
    return Change::kFailed;
  }
  return Change::kRebuilt;
}

void PreviewBuilds::Install() {
  std::error_code error;
  fs::rename(next_, program_, error);
  if (error) throw PackError(program_.string() + ": cannot be replaced: " + error.message());
}

namespace {

// The signal that asked the preview to end (SIGINT, SIGTERM, SIGHUP), 0 while none has.
volatile sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal) { g_stop_signal = signal; }

// While it lives, those signals set g_stop_signal instead of ending mirlpack at once, so
// that the preview can end its reader first; the old handlers come back afterwards.
#if defined(_WIN32)
// Windows has Ctrl+C (SIGINT) and Ctrl+Break (SIGBREAK) for console programs only.
class StopSignals {
 public:
  StopSignals() {
    g_stop_signal = 0;
    for (size_t i = 0; i < kSignals.size(); ++i) old_[i] = std::signal(kSignals[i], OnStopSignal);
  }
  ~StopSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) std::signal(kSignals[i], old_[i]);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGBREAK};
  std::array<void (*)(int), 3> old_{};
};
#else
class StopSignals {
 public:
  StopSignals() {
    g_stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &old_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> old_{};
};
#endif

// Starts the reader: the arguments go to it as they are, no shell, behind the option that
// keeps its place. The reader is told to end when the preview is gone, however the preview
// ended.
files::ChildProcess Start(const fs::path& program, const fs::path& place,
                          const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"--place", place.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  files::ChildProcess child;
  if (std::string e = child.Start(program, all); !e.empty()) {
    std::cerr << "mirlpack: cannot start the reader: " << e << '\n';
  }
  return child;
}

}  // namespace

int RunPreview(const PreviewOptions& options) {
  std::error_code error;
  if (!fs::is_regular_file(options.issue_dir / "issue.txt", error)) {
    throw PackError(options.issue_dir.string() + ": no issue.txt in this folder");
  }
  const fs::path reader_path = options.reader.empty() ? DefaultReader() : options.reader;
  PreviewBuilds builds(options, ReadFileBytes(reader_path, reader_path.string()),
                       reader_path.string());
  const StopSignals signals;

  const bool built = builds.BuildFirst();
  if (!options.watch) {
    if (!built) return 1;
    files::ChildProcess child = Start(builds.program(), builds.place(), options.reader_arguments);
    if (!child.running()) return 1;
    for (;;) {
      if (const std::optional<int> status = child.Wait(true)) return *status;
      if (!child.running()) return 1;
      // A signal meant for the preview ends the reader the same way.
      if (g_stop_signal != 0) child.Forward(g_stop_signal);
    }
  }

  // The first-run questions are asked once a preview: a restart does not ask them again.
  // (Words after "--" are the DOS command tail, passed as they are.)
  std::vector<std::string> restart_arguments;
  bool tail = false;
  for (const auto& argument : options.reader_arguments) {
    tail = tail || argument == "--";
    const bool setup = argument == "--setup" || argument.rfind("--setup=", 0) == 0;
    if (tail || !setup) restart_arguments.push_back(argument);
  }
  files::ChildProcess child;
  if (built) child = Start(builds.program(), builds.place(), options.reader_arguments);
  bool started = built;
  if (!built) std::cerr << "mirlpack: waiting for the sources to change\n";
  for (;;) {
    std::this_thread::sleep_for(options.poll_interval);
    if (g_stop_signal != 0) {
      child.Stop();
      return 128 + g_stop_signal;
    }
    if (const std::optional<int> status = child.Wait(false)) return *status;
    if (builds.Poll() != PreviewBuilds::Change::kRebuilt) continue;
    child.Stop();
    builds.Install();
    child = Start(builds.program(), builds.place(),
                  started ? restart_arguments : options.reader_arguments);
    started = true;
  }
}

}  // namespace mirl::pack
