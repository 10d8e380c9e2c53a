// `mirlpack list`, `verify` and `extract` on a fuzzed program file, read as the command
// reads it (ParseProgram), each item unpacked as `list` unpacks it. The first byte picks
// the file: the rest of the input as it is (a foreign or cut file); a valid image and
// tables with the rest as the archive; or the valid program with the rest as byte patches
// of its tables (three bytes of offset, one of value each). Its top bit asks extract for
// the PNG forms. Bad files must end in a PackError.

#include <unistd.h>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "program/program_file.h"
#include "reference_issue.h"

namespace mirl::fuzz::pack_list {

namespace {

std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t mode = static_cast<uint8_t>((in.U8() & 0x7F) % 3);
  std::vector<uint8_t> rest = in.Rest();
  if (mode == 0) return rest;
  const ReferenceIssue& ref = TheReferenceIssue();
  data::IssueTables tables = *ref.tables;
  std::vector<uint8_t> archive = ref.archive;
  if (mode == 1) {
    archive = rest;
    tables.archive_index.negatedSize = -static_cast<int32_t>(archive.size());
  }
  constexpr size_t record_at = 64;  // behind a stand-in executable image
  std::vector<uint8_t> file(record_at + sizeof tables + archive.size(), 'X');
  std::memcpy(file.data() + record_at, &tables, sizeof tables);
  if (!archive.empty())
    std::memcpy(file.data() + record_at + sizeof tables, archive.data(), archive.size());
  if (mode == 2) {
    for (size_t i = 0; i + 4 <= rest.size(); i += 4) {
      const size_t offset =
          (rest[i] | (rest[i + 1] << 8) | (size_t{rest[i + 2]} << 16)) % sizeof tables;
      file[record_at + offset] = rest[i + 3];
    }
  }
  return file;
}

const std::filesystem::path& ExtractFolder() {
  static const auto folder =
      std::filesystem::temp_directory_path() / ("mirl-fuzz-extract-" + std::to_string(::getpid()));
  return folder;
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  pack::ProgramFile program;
  try {
    program = pack::ParseProgram(MakeFile(data, size), "FUZZ.EXE");
  } catch (const pack::PackError&) {
    return;  // refused with a message: what the command does
  }
  if (program.archive_offset > program.file.size()) Broken("archive starts behind the file's end");
  // list
  for (const auto& item : program.items) {
    if (item.offset >= program.ArchiveSize()) Broken("an item outside the archive");
    const pack::UnpackedStream stream =
        pack::UnpackStream(program.Archive() + item.offset, program.ArchiveSize() - item.offset);
    if (stream.ok && stream.consumed > program.ArchiveSize() - item.offset)
      Broken("stream read past the archive");
  }
  // verify; extract, which checks every item again before it writes anything
  const auto problems = pack::VerifyProgram(program);
  for (const auto& problem : problems)
    if (problem.empty()) Broken("verify reported an empty problem");
  std::error_code ec;
  std::filesystem::remove_all(ExtractFolder(), ec);
  try {
    pack::ExtractProgram(program, ExtractFolder(), {size > 0 && (data[0] & 0x80) != 0, true});
  } catch (const pack::PackError&) {
  }
  // Names come from the file: every file written lies directly in the folder.
  if (std::filesystem::exists(ExtractFolder())) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ExtractFolder()))
      if (!entry.is_regular_file() || entry.path().parent_path() != ExtractFolder())
        Broken("extract wrote outside its folder");
  }
  std::filesystem::remove_all(ExtractFolder(), ec);
}

}  // namespace mirl::fuzz::pack_list

MIRL_FUZZ_ENTRY(pack_list)
