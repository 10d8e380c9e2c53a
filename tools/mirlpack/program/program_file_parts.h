#pragma once
// What the reading, the checks (verify) and the extraction of a program file share: the
// unpacking of its streams into a sink, the allowance of a whole run, the streams in
// archive order, and the wording of offsets and item names in messages.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/host_files.h"
#include "program/program_file.h"

namespace mirl::pack::detail {

inline constexpr size_t kTocLineBytes = data::kTocLineBytes;

// "offset 1234".
std::string At(size_t offset);

// "CIKK.030", or "CIKK.030, CIKK.031" when items share one stream ("... and 797 more"
// beyond three).
std::string NamesOf(const std::vector<const ArchiveItem*>& items);

// "CIKK.030 at archive offset 4790".
std::string ItemsAt(const std::vector<const ArchiveItem*>& items);

// Where unpacked bytes go: kept in memory, written to a file, or only counted; never more
// than `limit` of them.
struct StreamSink {
  Bytes* memory = nullptr;
  files::ReplacingFile* file = nullptr;
  uint64_t limit = kMaxStreamBytes;
  uint64_t written = 0;
  bool over_limit = false;
  bool write_failed = false;
};

// Explodes the stream at archive offset `start` into `sink`. `limit_text` says what an
// overrun of the sink's limit means.
UnpackedStream Unpack(const uint8_t* archive, size_t archive_size, size_t start, StreamSink& sink,
                      const std::string& limit_text);

std::string StreamLimitText(uint64_t limit);

// The allowance of a whole run (OutputAllowance), spent stream by stream.
class OutputBudget {
 public:
  explicit OutputBudget(const ProgramFile& program)
      : allowance_(OutputAllowance(program)), archive_bytes_(program.ArchiveSize()) {}
  // The limit for the next stream: what is left, at most one stream's limit.
  uint64_t NextLimit() const { return std::min<uint64_t>(kMaxStreamBytes, allowance_ - spent_); }
  bool StreamLimitIsTheBudget() const { return allowance_ - spent_ < kMaxStreamBytes; }
  void Spend(uint64_t bytes) { spent_ += std::min(bytes, allowance_ - spent_); }
  bool Exhausted(uint64_t more = 0) const { return more > allowance_ - spent_; }
  std::string LimitText() const {
    return StreamLimitIsTheBudget() ? Text() : StreamLimitText(kMaxStreamBytes);
  }
  std::string Text() const {
    return "the items unpack to more than " + std::to_string(kOutputPerArchiveByte) +
           " times the archive's " + std::to_string(archive_bytes_) + " bytes (" +
           std::to_string(allowance_) +
           " bytes in all), more than an issue ever does: a crafted file?";
  }

 private:
  uint64_t allowance_;
  uint64_t archive_bytes_;
  uint64_t spent_ = 0;
};

// The streams of a program file in archive order, each with the items that start there.
std::map<uint32_t, std::vector<const ArchiveItem*>> StreamsOf(const ProgramFile& program);

}  // namespace mirl::pack::detail
