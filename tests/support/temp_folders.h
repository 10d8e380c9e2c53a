#pragma once
// Temporary folders for tests. Every folder made here goes when its owner is done with it:
// a TempFolder when the object goes, a FreshFolder when the test that made it ends, a
// ProgramFolder (a cache several tests share) when the test program ends. A folder whose
// test failed is kept instead, and its path printed, so that its files can be looked at.
//
// Whether the running test failed comes from the GoogleTest listener in
// temp_folders_listener.cpp, linked into every test program. Programs without it (the fuzz
// targets) keep nothing.

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace mirl::test {

namespace temp_folders {

// Set by the listener: whether the running test (or, between tests, any test) has failed.
inline bool (*g_failed)() = nullptr;

inline bool Failed() { return g_failed != nullptr && g_failed(); }

inline long ProcessId() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return static_cast<long>(::getpid());
#endif
}

// Makes "mirl-<name>-<pid>-<n>" under the temporary folder, fresh and empty.
inline std::filesystem::path Make(const std::string& name) {
  static int counter = 0;
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("mirl-" + name + "-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);  // a folder an earlier process of the same id left
  std::filesystem::create_directories(dir);
  return dir;
}

// Removes `dir`, or keeps it and says so when `keep`.
inline void Settle(const std::filesystem::path& dir, bool keep) {
  if (keep) {
    std::fprintf(stderr, "kept the temporary folder %s\n", dir.string().c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The folders waiting for the end of the running test and of the test program.
struct Pending {
  std::vector<std::filesystem::path> test, program;
  // What the listener did not settle (a program without it) goes at exit.
  ~Pending() {
    for (const auto& dir : test) Settle(dir, false);
    for (const auto& dir : program) Settle(dir, false);
  }
};
inline Pending& PendingFolders() {
  static Pending pending;
  return pending;
}

}  // namespace temp_folders

// A fresh empty folder for the running test; it goes when the test ends.
inline std::filesystem::path FreshFolder(const std::string& name) {
  auto dir = temp_folders::Make(name);
  temp_folders::PendingFolders().test.push_back(dir);
  return dir;
}

// A fresh empty folder that serves the whole test program (a cache shared by its tests); it
// goes when the program ends.
inline std::filesystem::path ProgramFolder(const std::string& name) {
  auto dir = temp_folders::Make(name);
  temp_folders::PendingFolders().program.push_back(dir);
  return dir;
}

// A fresh empty folder that goes with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) : path_(temp_folders::Make(name)) {}
  ~TempFolder() { temp_folders::Settle(path_, temp_folders::Failed()); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mirl::test
