#pragma once
// The issue's built-in data: the tables that point into the archive appended to the
// program file, the table-of-contents text, the button icons, the font and the menu
// palette. `mirlpack build` writes one C++ source that defines `kIssueTables`; the build
// compiles it into the reader. The record starts with a signature so that `mirlpack list`
// can find it again in a built program file. Multi-byte fields are little-endian (the
// record is read as bytes by the packer), which is what every supported host uses.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/issue_format.h"
#include "data/issue_identity.h"

namespace mirl::data {

static_assert(std::endian::native == std::endian::little,
              "the issue tables are stored little-endian");

inline constexpr char kIssueTablesSignature[16] = {'M', 'I', 'R', 'L', '#', 'C', 'D',  ' ',
                                                   'T', 'A', 'B', 'L', 'E', 'S', 0x1A, 1};
inline constexpr size_t kMaxTocTextBytes = kMaxTocLines * kTocLineBytes + 1;
inline constexpr size_t kMaxPictures = 256;
inline constexpr size_t kFontBytes = 4096;
inline constexpr size_t kPaletteBytes = 768;

// Five 32-bit values, in this order.
struct ArchiveIndexRecord {
  int32_t negatedSize;            // minus the archive's length in bytes
  uint32_t menuPictureOffset;     // menu backdrop PCX
  uint32_t pictureSectionOffset;  // start of the picture section ("TN")
  uint32_t titlePictureOffset;    // title PCX
  uint32_t moduleOffset;          // music module
};

// One picture of the directory: "NAME    .CEL" and the stream's offset from
// pictureSectionOffset.
struct PictureDirectoryEntry {
  char name[kPictureEntryNameBytes];
  uint32_t offset;
};
static_assert(sizeof(PictureDirectoryEntry) == 16);

struct IssueTables {
  char signature[16];
  uint32_t record_bytes;    // sizeof(IssueTables), a check for readers of the record
  uint32_t toc_lines;       // slots: lines of TocText
  uint32_t picture_count;   // entries of PictureDirectory
  uint32_t toc_text_bytes;  // TocText bytes including the closing 0
  ArchiveIndexRecord archive_index;
  uint32_t toc_slot_offsets[kMaxTocLines];  // TocSlotOffsets, toc_lines used
  uint8_t toc_slot_kinds[kMaxTocLines];     // TocSlotKinds, toc_lines used
  PictureDirectoryEntry picture_directory[kMaxPictures];
  uint8_t toc_text[kMaxTocTextBytes];   // TocText, 0-terminated
  uint8_t icon_set[kIconSetBytes];      // IconSet: 14 CEL files back to back
  uint8_t font[kFontBytes];             // Font8x16
  uint8_t menu_palette[kPaletteBytes];  // MenuPalette, 6-bit RGB
  // The issue's name, number and date. Records written before the identity end before it
  // (their record_bytes is layout::kRecordBytesBeforeIdentity); read, their identity is empty.
  IssueIdentity identity;
};

// Offsets of the fields inside the record as bytes, for the packer's reader.
namespace layout {
inline constexpr size_t kArchiveIndex = offsetof(IssueTables, archive_index);
inline constexpr size_t kTocSlotOffsets = offsetof(IssueTables, toc_slot_offsets);
inline constexpr size_t kTocSlotKinds = offsetof(IssueTables, toc_slot_kinds);
inline constexpr size_t kPictureDirectory = offsetof(IssueTables, picture_directory);
inline constexpr size_t kTocText = offsetof(IssueTables, toc_text);
inline constexpr size_t kIconSet = offsetof(IssueTables, icon_set);
inline constexpr size_t kFont = offsetof(IssueTables, font);
inline constexpr size_t kMenuPalette = offsetof(IssueTables, menu_palette);
inline constexpr size_t kIdentity = offsetof(IssueTables, identity);
inline constexpr size_t kRecordBytes = sizeof(IssueTables);
inline constexpr size_t kRecordBytesBeforeIdentity = kIdentity;
}  // namespace layout

// The issue's key (data/issue_identity.h): from its name and number, or for an issue
// without a name from its table-of-contents text.
inline std::string IssueKey(const IssueTables& t) {
  const size_t toc_bytes =
      t.toc_text_bytes < sizeof t.toc_text ? t.toc_text_bytes : sizeof t.toc_text;
  return IssueKey(t.identity, t.toc_text, toc_bytes);
}

// The key earlier versions gave this issue (data/issue_identity.h).
inline std::string EarlierIssueKey(const IssueTables& t) {
  const size_t toc_bytes =
      t.toc_text_bytes < sizeof t.toc_text ? t.toc_text_bytes : sizeof t.toc_text;
  return EarlierIssueKey(t.identity, t.toc_text, toc_bytes);
}

// Defined by the generated source of the issue the reader is built with.
extern const IssueTables kIssueTables;

}  // namespace mirl::data
