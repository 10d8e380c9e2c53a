#pragma once
// The checks of an IssueTables record that both the reader's host (once, at start-up,
// before the reader trusts its tables) and the packer (reading a program file) make, and
// the items of the archive the record describes, named as the packer lists them.
//
// A record is sound when its counts stay inside its own fixed-size arrays, its texts are as
// long as its counts say, its archive fits the program file, and every offset it holds
// points into that archive. Whether the streams unpack is not a question of the record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/issue_tables.h"

namespace mirl::data {

// The archive's length in bytes as the record gives it (negatedSize negated).
inline int64_t ArchiveBytes(const IssueTables& t) { return -int64_t{t.archive_index.negatedSize}; }

// What is wrong with the record's counts and lengths, or "" when nothing is. These are the
// limits of the record's own layout: a count beyond them would index past its arrays.
inline std::string RecordLayoutProblem(const IssueTables& t) {
  if (t.record_bytes != sizeof(IssueTables)) {
    return "tables record says " + std::to_string(t.record_bytes) + " bytes, expected " +
           std::to_string(sizeof(IssueTables)) + " (built with another version?)";
  }
  if (t.toc_lines == 0 || t.toc_lines > kMaxTocLines) {
    return "table of contents line count " + std::to_string(t.toc_lines) + " out of range (1 to " +
           std::to_string(kMaxTocLines) + ")";
  }
  if (t.picture_count > kMaxPictures) {
    return "picture count " + std::to_string(t.picture_count) + " out of range (0 to " +
           std::to_string(kMaxPictures) + ")";
  }
  if (t.toc_text_bytes != t.toc_lines * kTocLineBytes + 1) {
    return "table of contents text length " + std::to_string(t.toc_text_bytes) +
           " does not match its " + std::to_string(t.toc_lines) + " lines";
  }
  if (t.toc_text[t.toc_text_bytes - 1] != 0) return "table of contents text does not end in 0";
  if (t.identity.name[kIssueNameBytes - 1] != 0 || t.identity.number[kIssueNumberBytes - 1] != 0 ||
      t.identity.date[kIssueDateBytes - 1] != 0) {
    return "the issue's name, number or date does not end in 0";
  }
  return {};
}

// Copies a record as it stands in a file (`available` bytes from its signature on) into
// `t`: today's layout, or the shorter one written before the issue's identity, which is
// read with an empty identity and today's record_bytes. Returns the record's length in the
// file, or 0 when the bytes are too few for it. Whether the record is sound is
// RecordLayoutProblem's question.
inline size_t CopyTablesRecord(const uint8_t* bytes, size_t available, IssueTables& t) {
  uint32_t stated = 0;
  if (available < offsetof(IssueTables, toc_lines)) return 0;
  std::memcpy(&stated, bytes + offsetof(IssueTables, record_bytes), sizeof stated);
  if (stated == layout::kRecordBytesBeforeIdentity) {
    if (available < layout::kRecordBytesBeforeIdentity) return 0;
    std::memcpy(&t, bytes, layout::kRecordBytesBeforeIdentity);
    std::memset(&t.identity, 0, sizeof t.identity);
    t.record_bytes = sizeof(IssueTables);
    return layout::kRecordBytesBeforeIdentity;
  }
  if (available < sizeof(IssueTables)) return 0;
  std::memcpy(&t, bytes, sizeof(IssueTables));
  return sizeof(IssueTables);
}

// Whether the archive the record describes fits in `room` bytes (the program file's bytes
// behind the record), "" when it does.
inline std::string ArchiveSizeProblem(const IssueTables& t, uint64_t room) {
  const int64_t size = ArchiveBytes(t);
  if (size < 4 || static_cast<uint64_t>(size) > room) {
    return "archive size " + std::to_string(size) + " does not fit the " + std::to_string(room) +
           " bytes of the file behind the tables";
  }
  return {};
}

enum class ArchiveItemKind : uint8_t { kArticle, kPcx, kCel, kModule };

// One item of the archive: what the record points at.
struct ArchiveItemRef {
  ArchiveItemKind kind = ArchiveItemKind::kArticle;
  std::string name;     // CIKK.027, MIRL0040.PCX, MENU.PCX, NAME.CEL, TITLE.PCX, MIRL#CD.MOD
  uint64_t offset = 0;  // archive offset of its stream
  int slot = -1;        // table-of-contents slot, for articles and slot pictures
  int picture = -1;     // directory entry, for CEL pictures
};

// "027" for (27, 3).
inline std::string ZeroPadded(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The names of the archive's items, as list and extract show them and the packer reports
// them: a slot's article or full-screen picture, and the items of fixed name.
inline std::string SlotItemName(unsigned slot, bool picture) {
  return picture ? "MIRL0" + ZeroPadded(slot, 3) + ".PCX" : "CIKK." + ZeroPadded(slot, 3);
}
inline constexpr char kMenuPictureItem[] = "MENU.PCX";
inline constexpr char kTitlePictureItem[] = "TITLE.PCX";
inline constexpr const auto& kModuleItem = kModuleFileName;

// The directory name of a picture entry without its padding ("LOGO" of "LOGO    .CEL").
inline std::string PictureEntryName(const PictureDirectoryEntry& entry) {
  std::string name(entry.name, kPictureNameChars);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The items in the record's order: the slots, the menu picture, the directory's pictures
// (named by their directory names plus ".CEL"), the title picture, the module. The record's
// layout must be sound (RecordLayoutProblem).
inline std::vector<ArchiveItemRef> ListArchiveItems(const IssueTables& t) {
  std::vector<ArchiveItemRef> items;
  const ArchiveIndexRecord& index = t.archive_index;
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    const uint8_t kind = t.toc_slot_kinds[slot];
    if (kind == kNoEntry) continue;
    const bool picture = kind == kPictureEntry;
    items.push_back({picture ? ArchiveItemKind::kPcx : ArchiveItemKind::kArticle,
                     SlotItemName(slot, picture), t.toc_slot_offsets[slot], static_cast<int>(slot),
                     -1});
  }
  items.push_back({ArchiveItemKind::kPcx, kMenuPictureItem, index.menuPictureOffset, -1, -1});
  for (unsigned i = 0; i < t.picture_count; ++i) {
    const PictureDirectoryEntry& entry = t.picture_directory[i];
    items.push_back({ArchiveItemKind::kCel, PictureEntryName(entry) + ".CEL",
                     uint64_t{index.pictureSectionOffset} + entry.offset, -1, static_cast<int>(i)});
  }
  items.push_back({ArchiveItemKind::kPcx, kTitlePictureItem, index.titlePictureOffset, -1, -1});
  items.push_back({ArchiveItemKind::kModule, kModuleItem, index.moduleOffset, -1, -1});
  return items;
}

// The first offset of the record that points outside its archive (streams start behind the
// archive's two-byte "TN"), or "" when every one points inside. The record's layout must be
// sound.
inline std::string OffsetsProblem(const IssueTables& t) {
  const uint64_t size = static_cast<uint64_t>(ArchiveBytes(t));
  auto outside = [&](uint64_t offset, const std::string& what) -> std::string {
    if (offset >= 2 && offset < size) return {};
    return what + " points at archive offset " + std::to_string(offset) +
           ", outside the archive of " + std::to_string(size) + " bytes";
  };
  std::string problem = outside(t.archive_index.pictureSectionOffset, "the picture section entry");
  for (const ArchiveItemRef& item : ListArchiveItems(t)) {
    if (!problem.empty()) break;
    const std::string what = item.slot >= 0      ? "slot " + std::to_string(item.slot)
                             : item.picture >= 0 ? "picture entry " + std::to_string(item.picture)
                                                 : "the " + item.name + " entry";
    problem = outside(item.offset, what);
  }
  return problem;
}

// The one check of a record found in a file, in one order: its layout (RecordLayoutProblem),
// then that its archive fits the `room` bytes of the file behind the record
// (ArchiveSizeProblem), then that its offsets point into that archive (OffsetsProblem).
// "" when the record is sound.
inline std::string RecordProblem(const IssueTables& t, uint64_t room) {
  std::string problem = RecordLayoutProblem(t);
  if (problem.empty()) problem = ArchiveSizeProblem(t, room);
  if (problem.empty()) problem = OffsetsProblem(t);
  return problem;
}

// What a record is looked for in: a program file (the record and the archive behind it),
// or a reader image without its archive (only the record's layout can be checked).
enum class RecordIn : uint8_t { kProgramFile, kReaderImage };

struct FoundRecord {
  bool found = false;
  size_t offset = 0;  // of the record's signature
  size_t bytes = 0;   // the record's length in the file (CopyTablesRecord)
  // When none is sound: what is wrong with the first record that carries the signature (at
  // `offset`; `t` then holds no sound record), or "" when no signature stands in the file.
  std::string problem;
};

// The first record in `file` whose signature is followed by a sound record (the signature
// may also stand elsewhere: in the reader's own code or data, or in a record left damaged).
// The record found is copied into `t`. Every reader of a program file finds its record this
// way: the reader's host, the browser, mirlpack.
inline FoundRecord FindTablesRecord(const uint8_t* file, size_t size, RecordIn in, IssueTables& t) {
  const auto* signature = reinterpret_cast<const uint8_t*>(kIssueTablesSignature);
  FoundRecord first;
  for (const uint8_t* at = file; size > 0;) {
    at = std::search(at, file + size, signature, signature + sizeof kIssueTablesSignature);
    if (at == file + size) break;
    const auto offset = static_cast<size_t>(at - file);
    ++at;
    const size_t bytes = CopyTablesRecord(file + offset, size - offset, t);
    std::string problem;
    if (bytes == 0) {
      problem = "tables record cut off by the end of the file";
    } else if (in == RecordIn::kReaderImage) {
      problem = RecordLayoutProblem(t);
    } else {
      problem = RecordProblem(t, size - offset - bytes);
    }
    if (problem.empty()) return {true, offset, bytes, {}};
    if (first.problem.empty()) first = {false, offset, bytes, problem};
  }
  return first;
}

}  // namespace mirl::data
