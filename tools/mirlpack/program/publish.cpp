#include "program/publish.h"

#include <cstring>
#include <memory>

#include "base/error.h"
#include "program/program_file.h"

namespace mirl::pack {

namespace fs = std::filesystem;

ReaderImage ReaderImageOf(const Bytes& reader, const std::string& shown_name) {
  ReaderImage out;
  // The disc's DOS program holds an issue but is no reader of ours to publish with.
  if (data::IsDiscProgram(reader.data(), reader.size())) {
    throw PackError(shown_name +
                    ": the DOS program file of a disc, not a reader of ours: publish with the "
                    "reader installed beside mirlpack, or name one with --reader FILE");
  }
  // A reader with its archive: the tables describe the archive at the file's end.
  // Both "TN" markers must be where the tables put them, or the tail is not an archive.
  try {
    ProgramFile program = ParseProgram(reader, shown_name);
    const uint8_t* archive = program.Archive();
    const uint32_t section = program.tables->archive_index.pictureSectionOffset;
    const bool marked = data::IsSectionMarker(archive) && section + 2 <= program.ArchiveSize() &&
                        data::IsSectionMarker(archive + section);
    if (!marked) throw PackError("no archive");
    out.record_offset = program.record_offset;
    out.record_bytes = program.record_bytes;
    out.image.assign(reader.begin(),
                     reader.begin() + static_cast<std::ptrdiff_t>(program.archive_offset));
    return out;
  } catch (const PackError&) {
    // Not a complete program file: a reader image without an archive is used as it is.
  }
  out.record_offset = FindTablesRecord(reader, shown_name, false);
  auto tables = std::make_unique<data::IssueTables>();
  out.record_bytes = data::CopyTablesRecord(reader.data() + out.record_offset,
                                            reader.size() - out.record_offset, *tables);
  out.image = reader;
  return out;
}

Bytes PublishProgram(const BuiltIssue& issue, const Bytes& reader, const std::string& reader_name) {
  ReaderImage reader_image = ReaderImageOf(reader, reader_name);
  // A reader made before the issue's identity has a shorter record, which today's record
  // would overrun; that reader would refuse it anyway.
  if (reader_image.record_bytes != sizeof(data::IssueTables)) {
    throw PackError(reader_name + ": a reader older than this packer (its tables record has " +
                    std::to_string(reader_image.record_bytes) + " bytes, today's " +
                    std::to_string(sizeof(data::IssueTables)) +
                    "); publish with the reader installed beside mirlpack or a program file "
                    "made with it");
  }
  Bytes program = std::move(reader_image.image);
  const Bytes record = TablesBytes(*issue.tables);
  std::memcpy(program.data() + reader_image.record_offset, record.data(), record.size());
  program.insert(program.end(), issue.archive.begin(), issue.archive.end());
  return program;
}

std::vector<fs::path> ReaderCandidates(const fs::path& packer) {
  const fs::path dir = packer.parent_path();
  return {dir / "MIRL#CD.EXE", dir / ".." / "lib" / "mirlcd" / "MIRL#CD.EXE",
          dir / ".." / "share" / "mirlcd" / "MIRL#CD.EXE",
          dir / "mirlcd.exe"};  // the Windows zip: the reader beside mirlpack.exe
}

fs::path DefaultReader() {
  std::error_code error;
  const fs::path self = files::OwnProgramFile();
  if (self.empty())
    throw PackError("cannot find the packer's own folder; name the reader with --reader FILE");
  std::string looked;
  for (const auto& candidate : ReaderCandidates(self)) {
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal();
    looked += "\n  " + candidate.lexically_normal().string();
  }
  throw PackError("no reader found; name one with --reader FILE (looked at:" + looked + ")");
}

void WriteProgramFile(const fs::path& out, const Bytes& program) {
  std::error_code error;
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    Fail(out.string(), "the folder " + folder.string() + " does not exist");
  }
  if (fs::is_directory(out, error)) Fail(out.string(), "is a folder; give the program file's name");
  // rwx for the owner, r-x for the others, less what the umask takes away; set on the new
  // file before it takes its name (or on the unchanged file through its own descriptor),
  // never by a name a link could lead elsewhere.
  const unsigned mask = files::CreationMask();
  WriteFileAtomic(out, program, static_cast<int>(0755 & ~mask));
}

}  // namespace mirl::pack
