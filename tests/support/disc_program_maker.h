#pragma once
// Makes DOS program files of an issue, laid out as the disc's program file is: an MZ header,
// an image of filler code with the issue's tables in its data, the archive appended. No file
// of a disc is used: the tables and the archive are a sample issue's (a program file of
// ours), or made to the documented issue's figures.
//
// The tables stand at shuffled positions among decoys that a careless search would take for
// them: a second "TN", a negatedSize with nothing behind it, a lone CEL header with its
// palette, half a font, text lines of 30 and of 32 bytes, and zero bytes before or after a
// table (so that a table read one entry early or late also looks like a table).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/issue_tables.h"
#include "data/tables_check.h"
#include "dcl/explode.h"
#include "dcl/implode.h"

namespace mirl::test {

using DiscBytes = std::vector<uint8_t>;

enum class DiscTable {
  kArchiveIndex,
  kTocText,
  kTocSlotOffsets,
  kTocSlotKinds,
  kPictureDirectory,
  kIconSet,
  kFont,
  kMenuPalette,
};
inline constexpr DiscTable kAllDiscTables[] = {
    DiscTable::kArchiveIndex, DiscTable::kTocText,          DiscTable::kTocSlotOffsets,
    DiscTable::kTocSlotKinds, DiscTable::kPictureDirectory, DiscTable::kIconSet,
    DiscTable::kFont,         DiscTable::kMenuPalette};

inline const char* DiscTableName(DiscTable table) {
  switch (table) {
    case DiscTable::kArchiveIndex: return "ArchiveIndex";
    case DiscTable::kTocText: return "TocText";
    case DiscTable::kTocSlotOffsets: return "TocSlotOffsets";
    case DiscTable::kTocSlotKinds: return "TocSlotKinds";
    case DiscTable::kPictureDirectory: return "PictureDirectory";
    case DiscTable::kIconSet: return "IconSet";
    case DiscTable::kFont: return "Font8x16";
    case DiscTable::kMenuPalette: return "MenuPalette";
  }
  return "?";
}

enum class PackedImage { kNone, kWithSignature, kDenseOnly };

struct DiscLayout {
  uint32_t seed = 1;
  bool decoys = true;
  std::optional<DiscTable> missing;  // left out of the image
  std::optional<DiscTable> doubled;  // in the image twice
  PackedImage packed = PackedImage::kNone;
  size_t image_bytes = 0;  // pad the image to exactly this length (0: as it comes)
};

// A sample issue: its tables and its archive.
struct DiscIssue {
  std::unique_ptr<data::IssueTables> tables = std::make_unique<data::IssueTables>();
  DiscBytes archive;
};

inline DiscBytes ReadDiscBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + " cannot be read");
  return DiscBytes(std::istreambuf_iterator<char>(in), {});
}

namespace disc_maker {

inline int KeepAll(void* context, const uint8_t* data, unsigned length) {
  auto* out = static_cast<DiscBytes*>(context);
  out->insert(out->end(), data, data + length);
  return 0;
}

// The archive packed again as the disc's is, every stream opening with 00h 06h (literals as
// bytes, a 4 KB dictionary), in the same order, and the tables pointed at the new places.
inline void RepackAsOnTheDisc(DiscIssue& issue) {
  data::IssueTables& t = *issue.tables;
  const DiscBytes& old = issue.archive;
  const uint64_t section = t.archive_index.pictureSectionOffset;
  std::vector<uint64_t> bounds = {section};
  for (const data::ArchiveItemRef& item : data::ListArchiveItems(t)) bounds.push_back(item.offset);
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  DiscBytes packed = {'T', 'N'};
  std::map<uint64_t, uint32_t> moved;
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  const dcl::ImplodeOptions as_on_the_disc{dcl::LiteralMode::kBinary, 4, 2, false, false};
  for (const uint64_t at : bounds) {
    moved[at] = static_cast<uint32_t>(packed.size());
    if (at == section) {
      packed.push_back('T');
      packed.push_back('N');
      continue;
    }
    DiscBytes item;
    dcl::MemorySource source{old.data() + at, old.size() - static_cast<size_t>(at)};
    if (dcl::Explode(dcl::ReadMemory, &source, KeepAll, &item, *work).status !=
        dcl::ExplodeStatus::kOk) {
      throw std::runtime_error("the sample's stream at " + std::to_string(at) + " does not unpack");
    }
    const DiscBytes stream = dcl::Implode(item, as_on_the_disc);
    packed.insert(packed.end(), stream.begin(), stream.end());
  }
  data::ArchiveIndexRecord& a = t.archive_index;
  a.menuPictureOffset = moved.at(a.menuPictureOffset);
  a.titlePictureOffset = moved.at(a.titlePictureOffset);
  a.moduleOffset = moved.at(a.moduleOffset);
  for (uint32_t slot = 0; slot < t.toc_lines; ++slot) {
    if (t.toc_slot_offsets[slot] != 0)
      t.toc_slot_offsets[slot] = moved.at(t.toc_slot_offsets[slot]);
  }
  for (uint32_t i = 0; i < t.picture_count; ++i) {
    data::PictureDirectoryEntry& entry = t.picture_directory[i];
    entry.offset = moved.at(section + entry.offset) - moved.at(section);
  }
  a.pictureSectionOffset = moved.at(section);
  a.negatedSize = -static_cast<int32_t>(packed.size());
  issue.archive = std::move(packed);
}

}  // namespace disc_maker

// The tables and archive of a program file of ours, the archive packed as the disc's.
inline DiscIssue IssueOfProgramFile(const std::filesystem::path& path) {
  DiscIssue issue;
  const DiscBytes file = ReadDiscBytes(path);
  const data::FoundRecord found =
      data::FindTablesRecord(file.data(), file.size(), data::RecordIn::kProgramFile, *issue.tables);
  if (!found.found) throw std::runtime_error(path.string() + ": no tables: " + found.problem);
  const auto archive = static_cast<size_t>(data::ArchiveBytes(*issue.tables));
  issue.archive.assign(file.end() - static_cast<std::ptrdiff_t>(archive), file.end());
  disc_maker::RepackAsOnTheDisc(issue);
  return issue;
}

namespace disc_maker {

inline void Put16(DiscBytes& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Append32(DiscBytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bytes that read like 16-bit code: common opcodes and small operands.
inline void Filler(DiscBytes& out, size_t n, std::mt19937& random) {
  static constexpr uint8_t kCode[] = {
      0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x89, 0x46, 0xFE, 0xE8, 0x50, 0x5D, 0xC3, 0xB8, 0x00, 0x01,
      0x02, 0x04, 0x08, 0x26, 0x2E, 0x74, 0x75, 0xEB, 0xFF, 0x76, 0x7E, 0x3B, 0x33, 0xC0, 0x1E,
      0x07, 0x1F, 0x8E, 0xD8, 0xCD, 0x21, 0x10, 0x16, 0xF6, 0xBF, 0xBE, 0xAC, 0xAA, 0xE2, 0x49,
      0x47, 0x43, 0x40, 0x52, 0x5A, 0x9A, 0xCB, 0x3D, 0x80, 0x7C, 0x0E, 0x06};
  for (size_t i = 0; i < n; ++i) out.push_back(kCode[random() % sizeof kCode]);
}

inline DiscBytes TableBytes(DiscTable table, const data::IssueTables& t) {
  DiscBytes out;
  switch (table) {
    case DiscTable::kArchiveIndex: {
      const data::ArchiveIndexRecord& a = t.archive_index;
      for (const uint32_t v : {static_cast<uint32_t>(a.negatedSize), a.menuPictureOffset,
                               a.pictureSectionOffset, a.titlePictureOffset, a.moduleOffset}) {
        Append32(out, v);
      }
      break;
    }
    case DiscTable::kTocText: out.assign(t.toc_text, t.toc_text + t.toc_text_bytes); break;
    case DiscTable::kTocSlotOffsets:
      for (uint32_t i = 0; i < t.toc_lines; ++i) Append32(out, t.toc_slot_offsets[i]);
      break;
    case DiscTable::kTocSlotKinds:
      out.assign(t.toc_slot_kinds, t.toc_slot_kinds + t.toc_lines);
      break;
    case DiscTable::kPictureDirectory:
      for (uint32_t i = 0; i < t.picture_count; ++i) {
        const auto* name = reinterpret_cast<const uint8_t*>(t.picture_directory[i].name);
        out.insert(out.end(), name, name + data::kPictureEntryNameBytes);
        Append32(out, t.picture_directory[i].offset);
      }
      break;
    case DiscTable::kIconSet: out.assign(t.icon_set, t.icon_set + data::kIconSetBytes); break;
    case DiscTable::kFont: out.assign(t.font, t.font + data::kFontBytes); break;
    case DiscTable::kMenuPalette:
      out.assign(t.menu_palette, t.menu_palette + data::kPaletteBytes);
      break;
  }
  return out;
}

inline DiscBytes Decoy(int kind, const data::IssueTables& t, std::mt19937& random) {
  DiscBytes out;
  switch (kind) {
    case 0:  // a second "TN"
      out = {'T', 'N'};
      break;
    case 1:  // the archive's negatedSize alone
      Append32(out, static_cast<uint32_t>(t.archive_index.negatedSize));
      Filler(out, 16, random);
      break;
    case 2: {  // one CEL of an icon's size, with the palette every CEL of the issue carries
      out.assign(t.icon_set, t.icon_set + data::kCelHeaderBytes + 300);
      break;
    }
    case 3:  // half a font
      out.assign(t.font, t.font + data::kFontBytes / 2);
      break;
    default: {  // table-of-contents lines one byte short or long
      const size_t glyphs = kind == 4 ? 30 : 32;
      for (int line = 0; line < 44; ++line) {
        for (size_t i = 0; i < glyphs; ++i)
          out.push_back(static_cast<uint8_t>('A' + (i + line) % 26));
        out.push_back(0x0D);
        out.push_back(0x0A);
      }
      out.push_back(0);
      break;
    }
  }
  return out;
}
inline constexpr int kDecoyKinds = 6;

inline DiscBytes MzHeader(size_t image_bytes, bool packer_signature) {
  DiscBytes header(32, 0);
  header[0] = 'M';
  header[1] = 'Z';
  Put16(header, 2, static_cast<uint32_t>(image_bytes % 512));
  Put16(header, 4, static_cast<uint32_t>((image_bytes + 511) / 512));
  Put16(header, 8, 2);  // 32 bytes of header
  Put16(header, 10, 0x100);
  Put16(header, 12, 0xFFFF);
  Put16(header, 16, 0x800);
  Put16(header, 24, 0x1C);
  if (packer_signature) std::memcpy(header.data() + 0x1C, "LZ91", 4);
  return header;
}

}  // namespace disc_maker

// A DOS program file of the issue `t` with `archive` appended.
inline DiscBytes MakeDiscProgram(const data::IssueTables& t, const DiscBytes& archive,
                                 const DiscLayout& layout = {}) {
  using namespace disc_maker;
  std::mt19937 random(layout.seed);
  DiscBytes body;
  if (layout.packed != PackedImage::kNone) {
    // A packed image: bytes as dense as compressed data, none of the tables.
    for (int i = 0; i < 60000; ++i) body.push_back(static_cast<uint8_t>(random()));
  } else {
    std::vector<DiscBytes> pieces;
    for (const DiscTable table : kAllDiscTables) {
      if (layout.missing == table) continue;
      pieces.push_back(TableBytes(table, t));
      if (layout.doubled == table) pieces.push_back(TableBytes(table, t));
    }
    if (layout.decoys) {
      for (int kind = 0; kind < kDecoyKinds; ++kind) pieces.push_back(Decoy(kind, t, random));
    }
    for (size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[random() % i]);
    Filler(body, 2000, random);
    for (const DiscBytes& piece : pieces) {
      // Zero bytes on either side, now and then, as data segments have.
      body.insert(body.end(), random() % 3 == 0 ? random() % 9 : 0, uint8_t{0});
      body.insert(body.end(), piece.begin(), piece.end());
      body.insert(body.end(), random() % 3 == 0 ? random() % 9 : 0, uint8_t{0});
      Filler(body, 16 + random() % 600, random);
    }
  }
  const size_t header_bytes = 32;
  if (layout.image_bytes != 0) {
    if (header_bytes + body.size() > layout.image_bytes)
      throw std::runtime_error("the tables do not fit the image's length");
    Filler(body, layout.image_bytes - header_bytes - body.size(), random);
  }
  const size_t image = header_bytes + body.size();
  const DiscBytes header = MzHeader(image, layout.packed == PackedImage::kWithSignature);
  DiscBytes file(image + archive.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(body.begin(), body.end(), file.begin() + header_bytes);
  std::copy(archive.begin(), archive.end(), file.begin() + static_cast<std::ptrdiff_t>(image));
  return file;
}

// The documented issue's figures: an image of 176,408 bytes, an archive of 1,320,750.
inline constexpr size_t kDocumentedImageBytes = 176408;
inline constexpr size_t kDocumentedArchiveBytes = 1320750;
inline constexpr data::ArchiveIndexRecord kDocumentedArchiveIndex = {-1320750, 58565, 68693, 967429,
                                                                     1098362};
inline constexpr std::pair<unsigned, uint32_t> kDocumentedSlotOffsets[] = {
    {27, 2},     {28, 2458},  {29, 3347},  {30, 3571},  {31, 5533},  {32, 6679},
    {33, 8644},  {44, 9512},  {45, 10389}, {50, 11086}, {51, 11592}, {56, 12670},
    {57, 16210}, {65, 33055}, {66, 33630}, {67, 36698}, {68, 41757}, {69, 51603},
    {70, 53142}, {71, 55962}, {72, 57082}, {73, 57994}};

// A 640x480 PCX picture of colour 0 with the 8-bit palette `palette6` gives times 4.
inline DiscBytes BlankBackdrop(const uint8_t* palette6) {
  DiscBytes pcx(128, 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  disc_maker::Put16(pcx, 8, 639);
  disc_maker::Put16(pcx, 10, 479);
  pcx[65] = 1;
  disc_maker::Put16(pcx, 66, 640);
  for (int row = 0; row < 480; ++row) {
    for (int run = 0; run < 640;) {
      const int n = std::min(63, 640 - run);
      pcx.push_back(static_cast<uint8_t>(0xC0 | n));
      pcx.push_back(0);
      run += n;
    }
  }
  pcx.push_back(0x0C);
  for (size_t i = 0; i < data::kPaletteBytes; ++i)
    pcx.push_back(static_cast<uint8_t>(palette6[i] * 4));
  return pcx;
}

// A program file laid out to the documented figures, with the tables of `sample` (whose
// slots are the documented issue's) pointed at streams placed at the documented offsets:
// empty ones for the items, a blank backdrop with the sample's palette for the menu.
inline DiscBytes MakeDocumentedDiscProgram(const data::IssueTables& sample, uint32_t seed = 7) {
  auto t = std::make_unique<data::IssueTables>(sample);
  t->archive_index = kDocumentedArchiveIndex;
  std::fill(t->toc_slot_offsets, t->toc_slot_offsets + t->toc_lines, 0u);
  for (const auto& [slot, offset] : kDocumentedSlotOffsets) t->toc_slot_offsets[slot] = offset;
  std::mt19937 random(seed);
  DiscBytes archive;
  disc_maker::Filler(archive, kDocumentedArchiveBytes, random);
  const DiscBytes empty = dcl::Implode({});
  auto place = [&archive](uint32_t at, const DiscBytes& stream) {
    std::copy(stream.begin(), stream.end(), archive.begin() + at);
  };
  archive[0] = 'T';
  archive[1] = 'N';
  const data::ArchiveIndexRecord& a = t->archive_index;
  archive[a.pictureSectionOffset] = 'T';
  archive[a.pictureSectionOffset + 1] = 'N';
  for (const auto& [slot, offset] : kDocumentedSlotOffsets) place(offset, empty);
  const DiscBytes backdrop = dcl::Implode(BlankBackdrop(sample.menu_palette));
  if (backdrop.size() > a.pictureSectionOffset - a.menuPictureOffset)
    throw std::runtime_error("the blank backdrop does not fit its place");
  place(a.menuPictureOffset, backdrop);
  // The 53 pictures spread over the picture section, back to back in directory order.
  const uint32_t step = (a.titlePictureOffset - a.pictureSectionOffset - 2) / t->picture_count;
  for (uint32_t i = 0; i < t->picture_count; ++i) {
    t->picture_directory[i].offset = 2 + i * step;
    place(a.pictureSectionOffset + 2 + i * step, empty);
  }
  place(a.titlePictureOffset, empty);
  place(a.moduleOffset, empty);
  DiscLayout layout;
  layout.seed = seed;
  layout.image_bytes = kDocumentedImageBytes;
  return MakeDiscProgram(*t, archive, layout);
}

}  // namespace mirl::test
