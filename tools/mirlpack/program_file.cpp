#include "program_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "dcl/explode.h"
#include "error.h"
#include "files/host_files.h"
#include "manifest.h"
#include "markup.h"
#include "pictures.h"
#include "png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

inline constexpr size_t kTocLineBytes = data::kTocLineBytes;
inline constexpr size_t kMaxProgramBytes = size_t{1} << 30;
// The shortest stream there is: its two header bytes and the end code.
inline constexpr size_t kMinStreamBytes = 4;

std::string At(size_t offset) { return "offset " + std::to_string(offset); }

// "CIKK.030", or "CIKK.030, CIKK.031" when items share one stream ("... and 797 more"
// beyond three).
std::string NamesOf(const std::vector<const ArchiveItem*>& items) {
  std::string names;
  for (size_t i = 0; i < items.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + items[i]->name;
  if (items.size() > 3) names += " and " + std::to_string(items.size() - 3) + " more";
  return names;
}

// "CIKK.030 at archive offset 4790".
std::string ItemsAt(const std::vector<const ArchiveItem*>& items) {
  return NamesOf(items) + " at archive " + At(items.front()->offset);
}

// --- Unpacking -----------------------------------------------------------------------------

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

// Explodes the stream at archive offset `start` into `sink`. `limit_text` says what an
// overrun of the sink's limit means.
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
std::map<uint32_t, std::vector<const ArchiveItem*>> StreamsOf(const ProgramFile& program) {
  std::map<uint32_t, std::vector<const ArchiveItem*>> streams;
  for (const ArchiveItem& item : program.items) streams[item.offset].push_back(&item);
  return streams;
}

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

bool MarkerAt(const uint8_t* at) {
  return at[0] == data::kSectionMarker[0] && at[1] == data::kSectionMarker[1];
}

// The archive lies where the tables place it (its length back from the file's end) and
// opens with its "TN", or the file was cut short or had bytes added: one message saying so,
// instead of every stream failing one by one.
void CheckFileLength(const ProgramFile& program) {
  if (MarkerAt(program.Archive())) return;
  bool exact = false;
  const uint64_t image = ElfImageBytes(program.file, exact);
  const uint64_t archive = program.ArchiveSize();
  const uint64_t described = image + archive;
  const uint64_t actual = program.file.size();
  if (image != 0 && described != actual && (exact || actual < described)) {
    const bool shorter = actual < described;
    throw PackError(program.shown_name + ": the file is " + (exact ? "" : "at least ") +
                    std::to_string(shorter ? described - actual : actual - described) + " bytes " +
                    (shorter ? "shorter" : "longer") + " than its tables describe (a program of " +
                    (exact ? "" : "at least ") + std::to_string(image) +
                    " bytes and an archive of " + std::to_string(archive) + "): " +
                    (shorter ? "cut short, by a download or a copy?" : "bytes added to it?"));
  }
  throw PackError(program.shown_name + ": " + At(program.archive_offset) +
                  ": no \"TN\" marker where the tables place the archive (" +
                  std::to_string(archive) +
                  " bytes back from the end): the file was cut short or has bytes added");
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
                        std::string(entry.name, data::kPictureEntryNameBytes) + "', listed as " +
                        replacement);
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

// --- The checks of verify ------------------------------------------------------------------

using Problems = std::vector<std::string>;

void ArchiveProblem(Problems& problems, size_t offset, const std::string& what) {
  problems.push_back("archive " + At(offset) + ": " + what);
}

// "TN" opens the archive and the picture section, and a stream starts behind each.
void CheckMarkers(const ProgramFile& program, Problems& problems) {
  const uint8_t* archive = program.Archive();
  const size_t size = program.ArchiveSize();
  const uint32_t section = program.tables->archive_index.pictureSectionOffset;
  if (!MarkerAt(archive)) ArchiveProblem(problems, 0, "no \"TN\" marker");
  if (section + 2 > size || !MarkerAt(archive + section)) {
    ArchiveProblem(problems, section, "no \"TN\" marker at the picture section");
  }
  const auto streams = StreamsOf(program);
  if (!streams.empty() && streams.begin()->first != 2) {
    ArchiveProblem(problems, 2, "no stream starts behind the first \"TN\"");
  }
  if (streams.count(section + 2) == 0) {
    ArchiveProblem(problems, section + 2, "no stream starts behind the picture section's \"TN\"");
  }
}

// The picture names a text mentions: FDh, the name up to '.', the '.' and 3 characters.
std::vector<std::pair<size_t, std::string>> MentionedPictures(const uint8_t* text, size_t size) {
  std::vector<std::pair<size_t, std::string>> names;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != 0xFD) continue;
    std::string name;
    size_t j = i + 1;
    while (j < size && text[j] != '.' && name.size() < 9) name += static_cast<char>(text[j++]);
    names.emplace_back(i, name);
    i = std::min(size, j + 3);
  }
  return names;
}

// Every picture a text mentions is in the picture directory (as FindPicture compares:
// at most 8 characters, padded with blanks, then ".CEL").
void CheckPictureNames(const IssueTables& t, const std::string& text_name, const uint8_t* text,
                       size_t size, Problems& problems) {
  std::set<std::string> directory;
  for (unsigned i = 0; i < t.picture_count; ++i) {
    directory.insert(std::string(t.picture_directory[i].name, data::kPictureEntryNameBytes));
  }
  for (const auto& [position, picture] : MentionedPictures(text, size)) {
    std::string key = picture.substr(0, std::min<size_t>(picture.size(), data::kPictureNameChars));
    key.resize(data::kPictureNameChars, ' ');
    key.append(data::kPictureExtension, sizeof data::kPictureExtension);
    if (directory.count(key) == 0) {
      problems.push_back(text_name + ": byte " + std::to_string(position) + ": picture '" +
                         picture + "' is not in the picture directory");
    }
  }
}

// What the unpacked bytes of items of one kind must be: an article within ArticleBuffer
// (and its pictures in the directory), a PCX or CEL picture that decodes. Items of one kind
// that share a stream are checked once, under all their names.
void CheckItemContent(const ProgramFile& program, const std::vector<const ArchiveItem*>& items,
                      const Bytes& bytes, Problems& problems) {
  const std::string what = ItemsAt(items) + ": ";
  DecodedPicture picture;
  std::string why;
  switch (items.front()->kind) {
    case ItemKind::kArticle:
      if (bytes.size() > data::kMaxArticleBytes) {
        problems.push_back(what + "article longer than " + std::to_string(data::kMaxArticleBytes) +
                           " bytes");
      }
      CheckPictureNames(*program.tables, NamesOf(items), bytes.data(), bytes.size(), problems);
      break;
    case ItemKind::kPcx:
      if (!DecodePcx(bytes, picture, why)) problems.push_back(what + why);
      break;
    case ItemKind::kCel:
      if (!DecodeCel(bytes.data(), bytes.size(), picture, why)) problems.push_back(what + why);
      break;
    case ItemKind::kModule: break;
  }
}

// Every stream unpacks and ends where the next one starts; its items' contents are sound.
// Each stream is unpacked once and dropped when its items are checked.
void CheckStreams(const ProgramFile& program, Problems& problems) {
  const size_t size = program.ArchiveSize();
  const uint32_t section = program.tables->archive_index.pictureSectionOffset;
  const auto streams = StreamsOf(program);
  OutputBudget budget(program);
  for (auto it = streams.begin(); it != streams.end(); ++it) {
    const auto& [start, items] = *it;
    if (budget.Exhausted(1)) {
      problems.push_back(ItemsAt(items) + ": not unpacked: " + budget.Text());
      break;
    }
    Bytes bytes;
    StreamSink sink{&bytes, nullptr, budget.NextLimit()};
    const UnpackedStream stream = Unpack(program.Archive(), size, start, sink, budget.LimitText());
    budget.Spend(stream.size);
    uint64_t expected_end = std::next(it) != streams.end() ? std::next(it)->first : size;
    if (start < section && section < expected_end) expected_end = section;
    if (!stream.ok) {
      problems.push_back(ItemsAt(items) + ": stream does not unpack: " + stream.problem);
      continue;
    }
    if (start + stream.consumed != expected_end) {
      problems.push_back(ItemsAt(items) + ": stream ends at " +
                         std::to_string(start + stream.consumed) + " but the next item starts at " +
                         std::to_string(expected_end));
    }
    std::map<ItemKind, std::vector<const ArchiveItem*>> by_kind;
    for (const ArchiveItem* item : items) by_kind[item->kind].push_back(item);
    for (const auto& [kind, same_kind] : by_kind)
      CheckItemContent(program, same_kind, bytes, problems);
  }
}

// The slots and the table-of-contents text: no offset without an entry, lines of 31 bytes
// and CR LF, the pictures it mentions in the directory.
void CheckTableOfContents(const IssueTables& t, Problems& problems) {
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    if (t.toc_slot_kinds[slot] == data::kNoEntry && t.toc_slot_offsets[slot] != 0) {
      problems.push_back("slot " + std::to_string(slot) + ": kind 0 (no entry) but offset " +
                         std::to_string(t.toc_slot_offsets[slot]));
    }
  }
  for (size_t line = 0; line < t.toc_lines; ++line) {
    const uint8_t* end = t.toc_text + line * kTocLineBytes + data::kTocLineGlyphs;
    if (end[0] != 0x0D || end[1] != 0x0A) {
      problems.push_back("table of contents line " + std::to_string(line) +
                         " does not end in CR LF");
    }
  }
  CheckPictureNames(t, "the table of contents", t.toc_text, t.toc_text_bytes - 1, problems);
}

// The icons: 14 CEL files back to back, each of its button's size.
void CheckIcons(const IssueTables& t, Problems& problems) {
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + data::IconOffset(icon), data::IconBytes(icon), picture, why) ||
        picture.width != data::IconWidth(icon) || picture.height != data::kIconHeight) {
      problems.push_back("icon " + std::to_string(icon) + ": " +
                         (why.empty() ? "wrong size" : why));
    }
  }
}

// --- Extracting ----------------------------------------------------------------------------

Palette8 CelPalette(const IssueTables& t) {
  Palette6 menu{};
  std::memcpy(menu.data(), t.menu_palette, menu.size());
  return ExpandSixBit(menu);
}

// The picture of an item, for its PNG; "" or why it does not decode.
std::string DecodeItemPicture(const ArchiveItem& item, const Bytes& bytes,
                              DecodedPicture& picture) {
  std::string why;
  if (item.kind == ItemKind::kPcx) DecodePcx(bytes, picture, why);
  if (item.kind == ItemKind::kCel) DecodeCel(bytes.data(), bytes.size(), picture, why);
  return why;
}

bool NeedsBytes(const ArchiveItem& item, const ExtractOptions& options) {
  return (options.png && (item.kind == ItemKind::kPcx || item.kind == ItemKind::kCel)) ||
         (options.utf8 && item.kind == ItemKind::kArticle);
}

// The first pass of extract: every stream unpacks (counted, or decoded where a PNG is asked
// for) and all the files together stay within the allowance. Throws at the first problem.
void CheckExtractable(const ProgramFile& program, const ExtractOptions& options) {
  OutputBudget budget(program);
  for (const auto& [start, items] : StreamsOf(program)) {
    Bytes bytes;
    const bool keep = std::any_of(items.begin(), items.end(), [&](const ArchiveItem* item) {
      return NeedsBytes(*item, options);
    });
    StreamSink sink{keep ? &bytes : nullptr, nullptr, kMaxStreamBytes};
    const UnpackedStream stream = Unpack(program.Archive(), program.ArchiveSize(), start, sink,
                                         StreamLimitText(kMaxStreamBytes));
    if (!stream.ok) {
      throw PackError(program.shown_name + ": " + At(program.archive_offset + start) + ": " +
                      ItemsAt(items) + ": does not unpack: " + stream.problem);
    }
    // Each item is a file of its own, also where items share a stream.
    if (budget.Exhausted(stream.size * items.size()))
      throw PackError(program.shown_name + ": " + budget.Text());
    budget.Spend(stream.size * items.size());
    std::set<ItemKind> decoded;
    for (const ArchiveItem* item : items) {
      if (!options.png || !decoded.insert(item->kind).second) continue;
      DecodedPicture picture;
      if (const std::string why = DecodeItemPicture(*item, bytes, picture); !why.empty()) {
        throw PackError(program.shown_name + ": " + At(program.archive_offset + start) + ": " +
                        item->name + ": " + why);
      }
    }
  }
}

void Commit(files::ReplacingFile& file) {
  if (const std::string failed = file.Commit(); !failed.empty()) throw PackError(failed);
}

// Unpacks one item straight into its file under `out_dir` (and its PNG or UTF-8 form).
void ExtractItem(const ProgramFile& program, const ArchiveItem& item, const fs::path& out_dir,
                 const ExtractOptions& options) {
  const fs::path path = out_dir / item.name;
  files::ReplacingFile file;
  if (const std::string failed = file.Begin(path); !failed.empty()) throw PackError(failed);
  Bytes bytes;
  const bool keep = NeedsBytes(item, options);
  StreamSink sink{keep ? &bytes : nullptr, &file, kMaxStreamBytes};
  const UnpackedStream stream = Unpack(program.Archive(), program.ArchiveSize(), item.offset, sink,
                                       StreamLimitText(kMaxStreamBytes));
  if (sink.write_failed) Commit(file);  // says why the file cannot be written
  if (!stream.ok) {
    throw PackError(program.shown_name + ": " + At(program.archive_offset + item.offset) + ": " +
                    item.name + " at archive " + At(item.offset) +
                    ": does not unpack: " + stream.problem);
  }
  Commit(file);
  if (options.png && (item.kind == ItemKind::kPcx || item.kind == ItemKind::kCel)) {
    DecodedPicture picture;
    if (const std::string why = DecodeItemPicture(item, bytes, picture); !why.empty()) {
      throw PackError(program.shown_name + ": " + At(program.archive_offset + item.offset) + ": " +
                      item.name + ": " + why);
    }
    const Palette8 palette =
        item.kind == ItemKind::kPcx ? picture.palette : CelPalette(*program.tables);
    WriteFileAtomic(out_dir / (item.name + ".png"),
                    EncodeIndexedPng(picture.width, picture.height, picture.pixels, palette));
  }
  if (options.utf8 && item.kind == ItemKind::kArticle) {
    WriteFileAtomic(out_dir / (item.name + ".txt"),
                    TextToSource(bytes.data(), bytes.size(), TextKind::kArticle));
  }
}

// The icons as PNG files (ICON00.png ... ICON13.png); each is checked before any is written.
void ExtractIcons(const ProgramFile& program, const fs::path& out_dir, bool write) {
  const IssueTables& t = *program.tables;
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + data::IconOffset(icon), data::IconBytes(icon), picture, why)) {
      throw PackError(program.shown_name + ": " +
                      At(program.record_offset + data::layout::kIconSet + data::IconOffset(icon)) +
                      ": icon " + std::to_string(icon) + ": " + why);
    }
    if (write) {
      WriteFileAtomic(
          out_dir / ("ICON" + data::ZeroPadded(static_cast<unsigned>(icon), 2) + ".png"),
          EncodeIndexedPng(picture.width, picture.height, picture.pixels, CelPalette(t)));
    }
  }
}

// The table of contents in the source notation, one line per slot.
std::string TocSource(const IssueTables& t) {
  std::string toc;
  for (size_t line = 0; line < t.toc_lines; ++line) {
    const uint8_t* start = t.toc_text + line * kTocLineBytes;
    size_t length = data::kTocLineGlyphs;
    while (length > 0 && start[length - 1] == ' ') --length;
    toc += TextToSource(start, length, TextKind::kTableOfContents);
    toc += '\n';
  }
  return toc;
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
  const auto* signature = reinterpret_cast<const uint8_t*>(data::kIssueTablesSignature);
  std::string first_problem;
  size_t first_offset = 0;
  auto at = file.begin();
  for (;;) {
    at = std::search(at, file.end(), signature, signature + sizeof data::kIssueTablesSignature);
    if (at == file.end()) break;
    const auto offset = static_cast<size_t>(at - file.begin());
    ++at;
    std::string problem;
    auto tables = std::make_unique<IssueTables>();
    const size_t record_bytes =
        data::CopyTablesRecord(file.data() + offset, file.size() - offset, *tables);
    if (record_bytes == 0) {
      problem = "tables record cut off by the end of the file";
    } else {
      problem = data::RecordLayoutProblem(*tables);
      if (problem.empty() && with_archive) {
        problem = data::ArchiveSizeProblem(*tables, file.size() - offset - record_bytes);
      }
    }
    if (problem.empty()) return offset;
    if (first_problem.empty()) {
      first_problem = problem;
      first_offset = offset;
    }
  }
  if (first_problem.empty()) {
    throw PackError(shown_name + ": no issue tables found (not a program file built by mirlpack)");
  }
  throw PackError(shown_name + ": " + At(first_offset) + ": " + first_problem);
}

ProgramFile LoadProgram(const fs::path& path) {
  return ParseProgram(ReadFileBytes(path, path.string(), kMaxProgramBytes), path.string());
}

ProgramFile ParseProgram(Bytes file, const std::string& shown_name) {
  ProgramFile program;
  program.shown_name = shown_name;
  program.file = std::move(file);
  program.record_offset = FindTablesRecord(program.file, shown_name, true);
  program.tables = std::make_unique<IssueTables>();
  program.record_bytes =
      data::CopyTablesRecord(program.file.data() + program.record_offset,
                             program.file.size() - program.record_offset, *program.tables);
  const IssueTables& t = *program.tables;
  const auto size = static_cast<uint32_t>(data::ArchiveBytes(t));
  program.archive_offset = program.file.size() - size;
  CheckFileLength(program);
  if (const std::string problem = data::OffsetsProblem(t); !problem.empty()) {
    throw PackError(shown_name + ": " + At(program.record_offset) + ": " + problem);
  }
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

std::vector<std::string> VerifyProgram(const ProgramFile& program) {
  Problems problems = program.name_notes;
  CheckMarkers(program, problems);
  CheckStreams(program, problems);
  CheckTableOfContents(*program.tables, problems);
  CheckIcons(*program.tables, problems);
  for (std::string& problem : IdentityProblems(program.tables->identity)) {
    problems.push_back(std::move(problem));
  }
  return problems;
}

void ExtractProgram(const ProgramFile& program, const fs::path& out_dir,
                    const ExtractOptions& options) {
  CheckExtractable(program, options);
  if (options.png) ExtractIcons(program, out_dir, false);
  std::error_code error;
  fs::create_directories(out_dir, error);
  if (error || !fs::is_directory(out_dir)) {
    throw PackError(out_dir.string() + ": cannot be created as a folder");
  }
  for (const ArchiveItem& item : program.items) ExtractItem(program, item, out_dir, options);
  if (options.png) ExtractIcons(program, out_dir, true);
  if (options.utf8) WriteFileAtomic(out_dir / "TOC.txt", TocSource(*program.tables));
}

void AppendArchive(const fs::path& image_path, const fs::path& archive_path, const fs::path& out) {
  Bytes image = ReadFileBytes(image_path, image_path.string(), kMaxProgramBytes);
  const Bytes archive = ReadFileBytes(archive_path, archive_path.string(), kMaxProgramBytes);
  const size_t record = FindTablesRecord(image, image_path.string(), false);
  int32_t negated = 0;
  std::memcpy(&negated, image.data() + record + data::layout::kArchiveIndex, sizeof negated);
  if (-int64_t{negated} != static_cast<int64_t>(archive.size())) {
    throw PackError(image_path.string() + ": its tables describe an archive of " +
                    std::to_string(-int64_t{negated}) + " bytes, but " + archive_path.string() +
                    " has " + std::to_string(archive.size()));
  }
  image.insert(image.end(), archive.begin(), archive.end());
  WriteFileAtomic(out, image);
  std::error_code error;
  fs::permissions(out, fs::status(image_path, error).permissions(), error);
}

}  // namespace mirl::pack
