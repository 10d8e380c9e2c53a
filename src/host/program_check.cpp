#include "host/program_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "data/tables_check.h"
#include "dcl/explode.h"
#include "files/host_files.h"
#include "files/shown_text.h"
#include "host/console_output.h"

namespace mirl::host {

namespace {

// The most one item may unpack to here: beyond any item the reader can show or play.
constexpr uint64_t kMaxItemBytes = uint64_t{64} << 20;

// Counts the bytes; refuses more than kMaxItemBytes.
int CountBytes(void* context, const uint8_t*, unsigned length) {
  // The running total lives in the caller, since one stream arrives in several pieces. A nonzero
  // return stops the unpacking, which the caller sees as kSinkFailed.
  auto* count = static_cast<uint64_t*>(context);
  *count += length;
  return *count > kMaxItemBytes ? 1 : 0;
}

}  // namespace

std::string CheckIssueTables(const data::IssueTables& tables,
                             const std::filesystem::path& program_file) {
  files::Descriptor file;
  uint64_t size = 0;
  // Without the file, the archive's size is not checked against it.
  uint64_t room = UINT64_MAX;
  if (files::OpenForReading(program_file, file, size) == 0) {
    room = size > sizeof(data::IssueTables) ? size - sizeof(data::IssueTables) : 0;
  }
  const std::string problem = data::RecordProblem(tables, room);
  if (problem.empty()) return {};
  return program_file.string() + ": the issue tables are damaged: " + problem;
}

bool ReadArchive(const data::IssueTables& tables, const std::filesystem::path& program_file,
                 uint64_t offset, std::vector<uint8_t>& bytes) {
  bytes.clear();
  files::Descriptor file;
  uint64_t size = 0;
  if (files::OpenForReading(program_file, file, size) != 0) return false;
  const auto archive_bytes = static_cast<uint64_t>(data::ArchiveBytes(tables));
  if (archive_bytes > size || offset > archive_bytes) return false;
  bytes.resize(static_cast<size_t>(archive_bytes - offset));
  int error = 0;
  if (files::SeekTo(file.get(), static_cast<long long>(size - archive_bytes + offset), SEEK_SET,
                    error) < 0 ||
      files::ReadFully(file.get(), bytes.data(), bytes.size()) != 0) {
    bytes.clear();
    return false;
  }
  return true;
}

int ReportDamagedItems(const data::IssueTables& tables, const std::filesystem::path& program_file) {
  // Without the file the reader finds no item; an archive larger than the file is
  // refused by CheckIssueTables.
  std::vector<uint8_t> archive;
  if (!ReadArchive(tables, program_file, 0, archive)) return 0;
  // Each stream once, however many items start at it.
  std::map<uint64_t, std::string> problems;
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  int damaged = 0;
  for (const data::ArchiveItemRef& item : data::ListArchiveItems(tables)) {
    auto [known, fresh] = problems.try_emplace(item.offset);
    if (fresh) {
      dcl::MemorySource source{archive.data() + item.offset,
                               static_cast<size_t>(archive.size() - item.offset)};
      uint64_t count = 0;
      const auto outcome = dcl::Explode(dcl::ReadMemory, &source, CountBytes, &count, *work);
      if (outcome.status == dcl::ExplodeStatus::kSinkFailed) {
        known->second = "unpacks to more than " + std::to_string(kMaxItemBytes >> 20) + " MB";
      } else if (outcome.status != dcl::ExplodeStatus::kOk) {
        known->second = dcl::ExplodeStatusText(outcome.status);
      }
    }
    if (known->second.empty()) continue;
    // A picture's name comes from the file: its control bytes are shown escaped.
    HostMessage(files::ShownText(item.name) + " at archive offset " + std::to_string(item.offset) +
                ": cannot be unpacked: " + known->second);
    ++damaged;
  }
  return damaged;
}

}  // namespace mirl::host
