#include "host/issue_drive.h"

#include <cctype>
#include <memory>
#include <optional>

#include "data/tables_check.h"
#include "dcl/explode.h"
#include "files/host_files.h"
#include "host/program_check.h"

namespace mirl::host {

namespace fs = std::filesystem;

namespace {

using data::kProgramFolder;
constexpr const char* kModuleName = data::kModuleFileName;
constexpr const char* kSettingsName = data::kSettingsFileName;
// A settings file is 4 bytes; a larger one is no settings file of the program's.
constexpr size_t kMaxSettingsBytes = 4096;
// The most a module may unpack to here (the packer's limit for any item).
constexpr size_t kMaxModuleBytes = size_t{16} << 20;

bool SameNameAnyCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  }
  return i == a.size() && b[i] == 0;
}

// The entries of `folder` (relative to `root`) named `name` in any case and of `kind`,
// as relative paths.
std::vector<std::string> EntriesNamed(const files::Folder& root, const std::string& folder,
                                      const char* name, files::EntryKind kind) {
  std::vector<std::string> names, found;
  if (root.List(folder, names) != 0) return found;
  for (const std::string& entry : names) {
    if (!SameNameAnyCase(entry, name)) continue;
    const std::string relative = folder.empty() ? entry : folder + "/" + entry;
    if (root.KindOf(relative) == kind) found.push_back(relative);
  }
  return found;
}

// The program's files of `name` in the "MIRL#CD" folders of the drive held by `root`.
std::vector<std::string> ProgramFiles(const files::Folder& root, const char* name) {
  std::vector<std::string> files;
  for (const std::string& folder :
       EntriesNamed(root, "", kProgramFolder, files::EntryKind::kFolder)) {
    for (std::string& file : EntriesNamed(root, folder, name, files::EntryKind::kFile))
      files.push_back(std::move(file));
  }
  return files;
}

// The bytes of a regular file below `root`, at most `limit` + 1 of them (one more than
// `limit` tells a larger file); nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadBelow(const files::Folder& root,
                                              const std::string& relative, size_t limit) {
  std::vector<uint8_t> bytes;
  if (root.ReadFile(relative, limit, bytes) != 0) return std::nullopt;
  return bytes;
}

struct ModuleSink {
  std::vector<uint8_t>* out;
};

int CollectBytes(void* context, const uint8_t* data, unsigned length) {
  auto* sink = static_cast<ModuleSink*>(context);
  if (sink->out->size() + length > kMaxModuleBytes) return 1;
  sink->out->insert(sink->out->end(), data, data + length);
  return 0;
}

enum class SharedModule { kNone, kOurs, kOthers };

// Whose module the shared drive holds.
SharedModule ModuleOf(const files::Folder& drive, const ModuleSource& module) {
  const std::vector<std::string> copies = ProgramFiles(drive, kModuleName);
  if (copies.empty()) return SharedModule::kNone;
  const std::vector<uint8_t>* ours = module();
  if (ours == nullptr) return SharedModule::kOthers;  // unknown: take nothing that may not be ours
  for (const std::string& copy : copies) {
    const auto bytes = ReadBelow(drive, copy, ours->size());
    if (!bytes || *bytes != *ours) return SharedModule::kOthers;
  }
  return SharedModule::kOurs;
}

}  // namespace

std::string MakeProgramFolder(const fs::path& drive_c) {
  int error = 0;
  const files::Folder drive = files::Folder::Open(drive_c, error);
  if (error != 0) return "drive C: folder " + drive_c.string() + ": " + files::ErrorText(error);
  std::vector<std::string> names;
  if (drive.List("", names) != 0) return "";
  for (const std::string& name : names) {
    if (SameNameAnyCase(name, kProgramFolder)) return "";  // there, or a name taken
  }
  if (const int e = drive.MakeFolder(kProgramFolder); e != 0) {
    return (drive_c / kProgramFolder).string() + " cannot be made: " + files::ErrorText(e);
  }
  return "";
}

bool ReadIssueModule(const data::IssueTables& tables, const fs::path& program_file,
                     std::vector<uint8_t>& module) {
  module.clear();
  std::vector<uint8_t> stream;
  if (!ReadArchive(tables, program_file, tables.archive_index.moduleOffset, stream) ||
      stream.empty()) {
    return false;
  }
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  dcl::MemorySource source{stream.data(), stream.size()};
  ModuleSink sink{&module};
  const auto outcome = dcl::Explode(dcl::ReadMemory, &source, CollectBytes, &sink, *work);
  if (outcome.status != dcl::ExplodeStatus::kOk) {
    module.clear();
    return false;
  }
  return true;
}

int RemoveStaleModule(const fs::path& drive_c, const ModuleSource& module) {
  int error = 0;
  const files::Folder drive = files::Folder::Open(drive_c, error);
  if (!drive.valid()) return 0;
  int removed = 0;
  for (const std::string& copy : ProgramFiles(drive, kModuleName)) {
    const std::vector<uint8_t>* ours = module();
    if (ours == nullptr) return removed;
    const auto bytes = ReadBelow(drive, copy, ours->size());
    if (bytes && *bytes == *ours) continue;
    if (drive.Remove(copy) == 0) ++removed;
  }
  return removed;
}

DriveAdoption AdoptEarlierDriveC(const fs::path& shared, const fs::path& own,
                                 const ModuleSource& module) {
  std::error_code ec;
  if (fs::symlink_status(own, ec).type() != fs::file_type::not_found) return {};
  if (fs::symlink_status(shared, ec).type() != fs::file_type::directory) return {};
  int error = 0;
  const files::Folder drive = files::Folder::Open(shared, error);
  if (!drive.valid()) return {};
  if (ModuleOf(drive, module) != SharedModule::kOthers) {
    // The whole folder moves, below the data folder that holds both (the nearest folder
    // above each).
    fs::path base;
    const fs::path shared_parent = shared.parent_path(), own_parent = own.parent_path();
    for (auto a = shared_parent.begin(), b = own_parent.begin();
         a != shared_parent.end() && b != own_parent.end() && *a == *b; ++a, ++b) {
      base /= *a;
    }
    const fs::path from = shared.lexically_relative(base), to = own.lexically_relative(base);
    const files::Folder parent = files::Folder::Open(base, error);
    fs::create_directories(own.parent_path(), ec);
    if (parent.valid() && !from.empty() && *from.begin() != ".." && !to.empty() &&
        *to.begin() != ".." && parent.Rename(from.generic_string(), to.generic_string()) == 0) {
      // The earlier key's folder, now empty, goes too (never when it still holds anything).
      if (shared.parent_path() != base) fs::remove(shared.parent_path(), ec);
      return {DriveAdoption::Step::kMoved, {}};
    }
    return {};
  }
  // Another issue's drive: it stays; this issue takes its first-run answers along.
  const std::vector<std::string> settings = ProgramFiles(drive, kSettingsName);
  if (settings.empty()) return {};
  const auto bytes = ReadBelow(drive, settings.front(), kMaxSettingsBytes);
  if (!bytes || bytes->size() > kMaxSettingsBytes) return {};
  // A failed step takes away the folders it made: `own` must not exist afterwards, or a
  // later start would take it for this issue's drive and never copy the answers.
  const auto undo = [&own] {
    std::error_code ignored;
    fs::remove(own / kProgramFolder, ignored);  // only while empty
    fs::remove(own, ignored);
  };
  fs::create_directories(own / kProgramFolder, ec);
  if (ec) {
    undo();
    return {};
  }
  const fs::path target = own / kProgramFolder / kSettingsName;
  if (!files::WriteFileReplacing(target, bytes->data(), bytes->size()).empty()) {
    undo();
    return {};
  }
  return {DriveAdoption::Step::kAnswersCopied, shared / settings.front()};
}

std::string DescribeAdoption(const DriveAdoption& adoption, const fs::path& shared,
                             const fs::path& own) {
  switch (adoption.step) {
    case DriveAdoption::Step::kNone: return {};
    case DriveAdoption::Step::kMoved:
      return "drive C: " + shared.string() + " is now this issue's own drive C: " + own.string();
    case DriveAdoption::Step::kAnswersCopied:
      return "the first-run answers of " + adoption.answers.string() +
             " were copied to this issue's own drive C: " + own.string() +
             " (that folder holds another issue's module and stays for it)";
  }
  return {};
}

}  // namespace mirl::host
