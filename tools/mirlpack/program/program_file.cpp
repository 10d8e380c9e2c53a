#include "program/program_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <set>

#include "base/error.h"
#include "dcl/explode.h"
#include "files/host_files.h"
#include "files/shown_text.h"
#include "program/program_file_parts.h"
#include "source/markup.h"

namespace mirl::pack {

namespace detail {

std::string At(size_t offset) { return "offset " + std::to_string(offset); }

std::string NamesOf(const std::vector<const ArchiveItem*>& items) {
  std::string names;
  for (size_t i = 0; i < items.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + items[i]->name;
  if (items.size() > 3) names += " and " + std::to_string(items.size() - 3) + " more";
  return names;
}

std::string ItemsAt(const std::vector<const ArchiveItem*>& items) {
  return NamesOf(items) + " at archive " + At(items.front()->offset);
}

// --- Unpacking -----------------------------------------------------------------------------

namespace {

int WriteSink(void* context, const uint8_t* data, unsigned length) {
  auto* sink = static_cast<StreamSink*>(context);
  if (sink->written + length > sink->limit) {
    sink->over_limit = true;
    return 1;
  }
  sink->written += length;
  if (sink->memory != nullptr) sink->memory->insert(sink->memory->end(), data, data + length);
  if (sink->file != nullptr && !sink->file->Write(data, length)) {
    sink->write_failed = true;
    return 1;
  }
  return 0;
}

}  // namespace

UnpackedStream Unpack(const uint8_t* archive, size_t archive_size, size_t start, StreamSink& sink,
                      const std::string& limit_text) {
  UnpackedStream result;
  dcl::MemorySource source{archive + start, archive_size - start};
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  const auto outcome = dcl::Explode(dcl::ReadMemory, &source, WriteSink, &sink, *work);
  result.consumed = outcome.input_offset;
  result.size = sink.written;
  result.ok = outcome.status == dcl::ExplodeStatus::kOk;
  if (!result.ok) {
    result.problem = sink.over_limit     ? limit_text
                     : sink.write_failed ? "cannot be written"
                                         : dcl::ExplodeStatusText(outcome.status);
  }
  return result;
}

std::string StreamLimitText(uint64_t limit) {
  return "unpacks to more than " + std::to_string(limit >> 20) + " MB";
}

std::map<uint32_t, std::vector<const ArchiveItem*>> StreamsOf(const ProgramFile& program) {
  std::map<uint32_t, std::vector<const ArchiveItem*>> streams;
  for (const ArchiveItem& item : program.items) streams[item.offset].push_back(&item);
  return streams;
}

}  // namespace detail

using namespace detail;

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

inline constexpr size_t kMaxProgramBytes = size_t{1} << 30;
// The shortest stream there is: its two header bytes and the end code.
inline constexpr size_t kMinStreamBytes = 4;

// --- Reading the file ----------------------------------------------------------------------

uint64_t Get(const Bytes& file, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | file[at + i];
  return value;
}

// The length of the program image at the file's start when it is a 64-bit little-endian
// ELF executable (as every built reader is): the end of the furthest of its headers,
// sections and segments. `exact` is false when the section headers (at the image's end)
// lie beyond the file: then the image is at least as long as its segments say. 0 when the
// file is no such image.
uint64_t ElfImageBytes(const Bytes& file, bool& exact) {
  exact = false;
  if (file.size() < 64 ||
      std::memcmp(file.data(),
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      file[4] != 2 || file[5] != 1) {
    return 0;
  }
  const uint64_t phoff = Get(file, 0x20, 8), shoff = Get(file, 0x28, 8);
  const uint64_t phentsize = Get(file, 0x36, 2), phnum = Get(file, 0x38, 2);
  const uint64_t shentsize = Get(file, 0x3A, 2), shnum = Get(file, 0x3C, 2);
  if (phoff > file.size() || phnum * phentsize > file.size() - phoff ||
      (phnum > 0 && phentsize < 56)) {
    return 0;
  }
  uint64_t end = std::max(phoff + phnum * phentsize, shoff + shnum * shentsize);
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t at = phoff + i * phentsize;
    end = std::max(end, Get(file, at + 8, 8) + Get(file, at + 32, 8));  // p_offset + p_filesz
  }
  if (shoff > file.size() || shnum * shentsize > file.size() - shoff ||
      (shnum > 0 && shentsize < 64)) {
    return end;
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    const size_t at = shoff + i * shentsize;
    if (Get(file, at + 4, 4) == 8) continue;                             // SHT_NOBITS: no bytes
    end = std::max(end, Get(file, at + 24, 8) + Get(file, at + 32, 8));  // sh_offset + sh_size
  }
  exact = true;
  return end;
}

// The same for a Windows (PE) executable, as the Windows build's readers are: the end of the
// furthest of its headers, its sections' raw data and its COFF symbol table with the string
// table behind it. `exact` is false when the sections lie beyond the file.
uint64_t PeImageBytes(const Bytes& file, bool& exact) {
  exact = false;
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return 0;
  const uint64_t pe = Get(file, 0x3C, 4);
  if (pe > file.size() || file.size() - pe < 24 ||
      std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
    return 0;
  }
  const uint64_t coff = pe + 4;
  const uint64_t sections = Get(file, coff + 2, 2), optional = Get(file, coff + 16, 2);
  const uint64_t symbols_at = Get(file, coff + 8, 4), symbols = Get(file, coff + 12, 4);
  const uint64_t table = coff + 20 + optional;
  if (table > file.size() || sections * 40 > file.size() - table) return 0;
  uint64_t end = table + sections * 40;
  for (uint64_t i = 0; i < sections; ++i) {
    const size_t at = table + i * 40;
    end = std::max(end, Get(file, at + 20, 4) + Get(file, at + 16, 4));  // raw data and size
  }
  exact = end <= file.size();
  if (symbols_at != 0 && exact) {
    const uint64_t strings = symbols_at + symbols * 18;
    if (strings + 4 > file.size()) {
      exact = false;
      return std::max(end, strings);
    }
    end = std::max(end, strings + Get(file, strings, 4));
  }
  return end;
}

// The archive's length that the record at `record` gives (ArchiveIndex.negatedSize).
int64_t ArchiveBytesAt(const Bytes& file, size_t record) {
  int32_t negated = 0;
  std::memcpy(&negated, file.data() + record + data::layout::kArchiveIndex, sizeof negated);
  return -int64_t{negated};
}

// Throws when the file is longer or shorter than its program image and an archive of
// `archive` bytes: one message saying by how much. Nothing when they agree or the file is
// no image whose length can be told.
void CheckLengthAgainstImage(const Bytes& file, const std::string& shown_name, uint64_t archive) {
  bool exact = false;
  uint64_t image = ElfImageBytes(file, exact);
  if (image == 0) image = PeImageBytes(file, exact);
  const uint64_t described = image + archive;
  const uint64_t actual = file.size();
  if (image != 0 && described != actual && (exact || actual < described)) {
    const bool shorter = actual < described;
    throw PackError(shown_name + ": the file is " + (exact ? "" : "at least ") +
                    std::to_string(shorter ? described - actual : actual - described) + " bytes " +
                    (shorter ? "shorter" : "longer") + " than its tables describe (a program of " +
                    (exact ? "" : "at least ") + std::to_string(image) +
                    " bytes and an archive of " + std::to_string(archive) + "): " +
                    (shorter ? "cut short, by a download or a copy?" : "bytes added to it?"));
  }
}

// The archive lies where the tables place it (its length back from the file's end) and
// opens with its "TN", or the file was cut short or had bytes added: one message saying so,
// instead of every stream failing one by one.
void CheckFileLength(const ProgramFile& program) {
  if (data::IsSectionMarker(program.Archive())) return;
  CheckLengthAgainstImage(program.file, program.shown_name, program.ArchiveSize());
  throw PackError(program.shown_name + ": " + At(program.archive_offset) +
                  ": no \"TN\" marker where the tables place the archive (" +
                  std::to_string(program.ArchiveSize()) +
                  " bytes back from the end): the file was cut short or has bytes added");
}

// The tables record of a program file with its archive behind it. A file cut into its
// image can leave too little room behind the tables for the archive, depending on where the
// build placed them: where the tables themselves are whole, the file's length says what
// happened, the same wherever they lie.
size_t ProgramRecord(const Bytes& file, const std::string& shown_name) {
  std::exception_ptr problem;
  try {
    return FindTablesRecord(file, shown_name, true);
  } catch (const PackError&) {
    problem = std::current_exception();
  }
  size_t record = 0;
  try {
    record = FindTablesRecord(file, shown_name, false);
  } catch (const PackError&) {
    std::rethrow_exception(problem);
  }
  const int64_t archive = ArchiveBytesAt(file, record);
  if (archive > 0) CheckLengthAgainstImage(file, shown_name, static_cast<uint64_t>(archive));
  std::rethrow_exception(problem);
}

// Windows opens these as devices under any extension ("CON.CEL" is the console).
bool IsDeviceName(const std::string& name) {
  static const std::set<std::string> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1",
                                                 "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                 "COM8", "COM9", "LPT0", "LPT1", "LPT2", "LPT3",
                                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return kDevices.count(name) != 0;
}

// The record's items with names fit to be file names: a directory name that is no plain
// picture name, a device name or a name used twice is replaced by PICnnn, with a note.
std::vector<ArchiveItem> NamedItems(const IssueTables& t, std::vector<std::string>& notes) {
  std::vector<ArchiveItem> items;
  std::set<std::string> used_names;
  for (const data::ArchiveItemRef& ref : data::ListArchiveItems(t)) {
    ArchiveItem item{ref.kind, ref.name, static_cast<uint32_t>(ref.offset),
                     0,        ref.slot, ref.picture};
    if (ref.kind == ItemKind::kCel) {
      const data::PictureDirectoryEntry& entry = t.picture_directory[ref.picture];
      const std::string name = data::PictureEntryName(entry);
      const bool plain = IsPictureName(name) && !IsDeviceName(name) &&
                         used_names.count(name) == 0 &&
                         std::memcmp(entry.name + data::kPictureNameChars, data::kPictureExtension,
                                     sizeof data::kPictureExtension) == 0;
      if (plain) {
        used_names.insert(name);
      } else {
        const std::string replacement =
            "PIC" + data::ZeroPadded(static_cast<unsigned>(ref.picture), 3);
        notes.push_back("picture entry " + std::to_string(ref.picture) + " has the name '" +
                        files::ShownText(std::string(entry.name, data::kPictureEntryNameBytes)) +
                        "', listed as " + replacement);
        used_names.insert(replacement);
        item.name = replacement + ".CEL";
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Each item's packed bytes: up to the next item's start, the picture section's "TN" or the
// archive's end.
void MeasurePackedBytes(std::vector<ArchiveItem>& items, uint32_t section, uint32_t archive_size) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ArchiveItem& a, const ArchiveItem& b) { return a.offset < b.offset; });
  std::vector<uint32_t> bounds;
  for (const auto& item : items) bounds.push_back(item.offset);
  bounds.push_back(section);
  bounds.push_back(archive_size);
  std::sort(bounds.begin(), bounds.end());
  for (auto& item : items) {
    item.packed = *std::upper_bound(bounds.begin(), bounds.end(), item.offset) - item.offset;
  }
}

}  // namespace

const char* ItemKindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::kArticle: return "article";
    case ItemKind::kPcx: return "pcx";
    case ItemKind::kCel: return "cel";
    case ItemKind::kModule: return "mod";
  }
  return "?";
}

size_t FindTablesRecord(const Bytes& file, const std::string& shown_name, bool with_archive) {
  auto tables = std::make_unique<IssueTables>();
  const data::FoundRecord found = data::FindTablesRecord(
      file.data(), file.size(),
      with_archive ? data::RecordIn::kProgramFile : data::RecordIn::kReaderImage, *tables);
  if (found.found) return found.offset;
  if (found.problem.empty()) {
    throw PackError(shown_name + ": no issue tables found (not a program file built by mirlpack)");
  }
  throw PackError(shown_name + ": " + At(found.offset) + ": " + found.problem);
}

ProgramFile LoadProgram(const fs::path& path) {
  return ParseProgram(ReadFileBytes(path, path.string(), kMaxProgramBytes), path.string());
}

ProgramFile ParseProgram(Bytes file, const std::string& shown_name) {
  ProgramFile program;
  program.shown_name = shown_name;
  program.file = std::move(file);
  program.tables = std::make_unique<IssueTables>();
  if (data::IsDiscProgram(program.file.data(), program.file.size())) {
    const data::StreamUnpacker unpack = [](const uint8_t* stream, size_t bytes, size_t limit,
                                           Bytes& out) {
      UnpackedStream unpacked = UnpackStream(stream, bytes, limit);
      out = std::move(unpacked.data);
      return unpacked.ok;
    };
    const data::DiscProgram disc = data::RecogniseDiscProgram(
        program.file.data(), program.file.size(), unpack, *program.tables);
    if (!disc.ok) throw PackError(shown_name + ": " + disc.error);
    program.disc = true;
    program.disc_places = disc.places;
    program.notes = disc.notes;
    program.archive_offset = static_cast<size_t>(disc.archive_offset);
  } else {
    program.record_offset = ProgramRecord(program.file, shown_name);
    program.record_bytes =
        data::CopyTablesRecord(program.file.data() + program.record_offset,
                               program.file.size() - program.record_offset, *program.tables);
    program.archive_offset =
        program.file.size() - static_cast<uint32_t>(data::ArchiveBytes(*program.tables));
    CheckFileLength(program);
  }
  const IssueTables& t = *program.tables;
  const auto size = static_cast<uint32_t>(data::ArchiveBytes(t));
  program.items = NamedItems(t, program.name_notes);
  if (program.items.size() * kMinStreamBytes > size) {
    throw PackError(shown_name + ": " + At(program.record_offset) + ": the tables describe " +
                    std::to_string(program.items.size()) + " items, more than an archive of " +
                    std::to_string(size) + " bytes can hold");
  }
  MeasurePackedBytes(program.items, t.archive_index.pictureSectionOffset, size);
  return program;
}

uint64_t OutputAllowance(const ProgramFile& program) {
  return std::max(kMinOutputAllowance, kOutputPerArchiveByte * program.ArchiveSize());
}

UnpackedStream UnpackStream(const uint8_t* data, size_t size, size_t max_output) {
  Bytes bytes;
  StreamSink sink{&bytes, nullptr, max_output};
  UnpackedStream result = Unpack(data, size, 0, sink, StreamLimitText(max_output));
  result.data = std::move(bytes);
  return result;
}

UnpackedStream CountStream(const ProgramFile& program, uint32_t offset) {
  StreamSink sink{nullptr, nullptr, kMaxStreamBytes};
  return Unpack(program.Archive(), program.ArchiveSize(), offset, sink,
                StreamLimitText(kMaxStreamBytes));
}

std::vector<ListedItem> ListProgram(const ProgramFile& program) {
  std::map<uint32_t, UnpackedStream> streams;
  OutputBudget budget(program);
  for (const auto& [start, items] : StreamsOf(program)) {
    StreamSink sink{nullptr, nullptr, budget.NextLimit()};
    UnpackedStream stream = budget.Exhausted(1) ? UnpackedStream{false, budget.Text()}
                                                : Unpack(program.Archive(), program.ArchiveSize(),
                                                         start, sink, budget.LimitText());
    budget.Spend(stream.size);
    streams.emplace(start, std::move(stream));
  }
  std::vector<ListedItem> listed;
  for (const ArchiveItem& item : program.items) {
    const UnpackedStream& stream = streams.at(item.offset);
    listed.push_back({&item, stream.ok, stream.size,
                      stream.ok ? ""
                                : item.name + " at archive " + At(item.offset) +
                                      ": stream does not unpack: " + stream.problem});
  }
  return listed;
}

void AppendArchive(const fs::path& image_path, const fs::path& archive_path, const fs::path& out) {
  Bytes image = ReadFileBytes(image_path, image_path.string(), kMaxProgramBytes);
  const Bytes archive = ReadFileBytes(archive_path, archive_path.string(), kMaxProgramBytes);
  const size_t record = FindTablesRecord(image, image_path.string(), false);
  const int64_t described = ArchiveBytesAt(image, record);
  if (described != static_cast<int64_t>(archive.size())) {
    throw PackError(image_path.string() + ": its tables describe an archive of " +
                    std::to_string(described) + " bytes, but " + archive_path.string() + " has " +
                    std::to_string(archive.size()));
  }
  image.insert(image.end(), archive.begin(), archive.end());
  WriteFileAtomic(out, image);
  std::error_code error;
  fs::permissions(out, fs::status(image_path, error).permissions(), error);
}

}  // namespace mirl::pack
