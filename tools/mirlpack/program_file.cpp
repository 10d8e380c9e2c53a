#include "program_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "dcl/explode.h"
#include "error.h"
#include "markup.h"
#include "pictures.h"
#include "png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

inline constexpr size_t kTocLineBytes = data::kTocLineBytes;
inline constexpr size_t kMaxProgramBytes = size_t{1} << 30;

std::string At(size_t offset) { return "offset " + std::to_string(offset); }

[[noreturn]] void Damaged(const std::string& file, size_t offset, const std::string& what) {
  throw PackError(file + ": " + At(offset) + ": " + what);
}

// Why a candidate record is not the tables of an issue, or empty when it is.
std::string RecordProblem(const IssueTables& t, size_t record_offset, size_t file_size,
                          bool with_archive) {
  if (t.record_bytes != sizeof(IssueTables)) {
    return "tables record says " + std::to_string(t.record_bytes) + " bytes, expected " +
           std::to_string(sizeof(IssueTables)) + " (built with another version?)";
  }
  if (t.toc_lines == 0 || t.toc_lines > data::kMaxTocLines) {
    return "table of contents line count " + std::to_string(t.toc_lines) + " out of range";
  }
  if (t.picture_count > data::kMaxPictures) {
    return "picture count " + std::to_string(t.picture_count) + " out of range";
  }
  if (t.toc_text_bytes != t.toc_lines * kTocLineBytes + 1) {
    return "table of contents text length " + std::to_string(t.toc_text_bytes) +
           " does not match its " + std::to_string(t.toc_lines) + " lines";
  }
  const int64_t size = -int64_t{t.archive_index.negatedSize};
  const size_t record_end = record_offset + sizeof(IssueTables);
  if (size < 4 || (with_archive && static_cast<uint64_t>(size) > file_size - record_end)) {
    return "archive size " + std::to_string(size) + " does not fit the file behind the tables";
  }
  return {};
}

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};

int ReadSource(void* context, uint8_t* buffer, unsigned requested) {
  auto* source = static_cast<MemorySource*>(context);
  const size_t count = std::min<size_t>(requested, source->size - source->position);
  std::memcpy(buffer, source->data + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

struct MemorySink {
  Bytes* out;
  size_t max;
};

int WriteSink(void* context, const uint8_t* data, unsigned length) {
  auto* sink = static_cast<MemorySink*>(context);
  if (sink->out->size() + length > sink->max) return 1;
  sink->out->insert(sink->out->end(), data, data + length);
  return 0;
}

std::string ThreeDigits(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  while (digits.size() < width) digits.insert(digits.begin(), '0');
  return digits;
}

std::string DirectoryName(const data::PictureDirectoryEntry& entry) {
  std::string name(entry.name, data::kPictureNameChars);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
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

std::string NameKey(const std::string& name) {
  std::string key = name.substr(0, std::min<size_t>(name.size(), data::kPictureNameChars));
  key.resize(data::kPictureNameChars, ' ');
  return key + ".CEL";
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
    if (file.size() - offset < sizeof(IssueTables)) {
      problem = "tables record cut off by the end of the file";
    } else {
      auto tables = std::make_unique<IssueTables>();
      std::memcpy(tables.get(), file.data() + offset, sizeof(IssueTables));
      problem = RecordProblem(*tables, offset, file.size(), with_archive);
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
  Damaged(shown_name, first_offset, first_problem);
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
  std::memcpy(program.tables.get(), program.file.data() + program.record_offset, sizeof(IssueTables));
  const IssueTables& t = *program.tables;
  const size_t size = static_cast<size_t>(-int64_t{t.archive_index.negatedSize});
  program.archive_offset = program.file.size() - size;
  const auto& index = t.archive_index;

  auto check = [&](uint32_t offset, const std::string& what) {
    if (offset < 2 || offset >= size) {
      Damaged(shown_name, program.record_offset,
              what + " points at archive offset " + std::to_string(offset) +
                  ", outside the archive of " + std::to_string(size) + " bytes");
    }
  };
  check(index.menuPictureOffset, "the menu picture entry");
  check(index.pictureSectionOffset, "the picture section entry");
  check(index.titlePictureOffset, "the title picture entry");
  check(index.moduleOffset, "the module entry");

  std::vector<ArchiveItem> items;
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    const uint8_t kind = t.toc_slot_kinds[slot];
    if (kind == data::kNoEntry) continue;
    const uint32_t offset = t.toc_slot_offsets[slot];
    check(offset, "slot " + std::to_string(slot));
    ArchiveItem item;
    item.kind = kind == data::kPictureEntry ? ItemKind::kPcx : ItemKind::kArticle;
    item.name = kind == data::kPictureEntry ? "MIRL0" + ThreeDigits(slot, 3) + ".PCX" : "CIKK." + ThreeDigits(slot, 3);
    item.offset = offset;
    item.slot = static_cast<int>(slot);
    items.push_back(item);
  }
  items.push_back({ItemKind::kPcx, "MENU.PCX", index.menuPictureOffset, 0, -1, -1});
  std::set<std::string> used_names;
  for (unsigned i = 0; i < t.picture_count; ++i) {
    const auto& entry = t.picture_directory[i];
    const uint64_t offset = uint64_t{index.pictureSectionOffset} + entry.offset;
    if (offset > UINT32_MAX) check(UINT32_MAX, "picture entry " + std::to_string(i));
    check(static_cast<uint32_t>(offset), "picture entry " + std::to_string(i));
    // Names come from the file: only a proper directory name becomes a file name.
    std::string name = DirectoryName(entry);
    if (!IsPictureName(name) || std::memcmp(entry.name + data::kPictureNameChars, data::kPictureExtension, sizeof data::kPictureExtension) != 0 ||
        used_names.count(name) != 0) {
      const std::string replacement = "PIC" + ThreeDigits(i, 3);
      program.name_notes.push_back("picture entry " + std::to_string(i) + " has the name '" +
                                   std::string(entry.name, data::kPictureEntryNameBytes) + "', listed as " + replacement);
      name = replacement;
    }
    used_names.insert(name);
    items.push_back({ItemKind::kCel, name + ".CEL", static_cast<uint32_t>(offset), 0, -1,
                     static_cast<int>(i)});
  }
  items.push_back({ItemKind::kPcx, "TITLE.PCX", index.titlePictureOffset, 0, -1, -1});
  items.push_back({ItemKind::kModule, "MIRL#CD.MOD", index.moduleOffset, 0, -1, -1});
  std::stable_sort(items.begin(), items.end(),
                   [](const ArchiveItem& a, const ArchiveItem& b) { return a.offset < b.offset; });
  std::vector<uint32_t> bounds;
  for (const auto& item : items) bounds.push_back(item.offset);
  bounds.push_back(index.pictureSectionOffset);
  bounds.push_back(static_cast<uint32_t>(size));
  std::sort(bounds.begin(), bounds.end());
  for (auto& item : items) {
    item.packed = *std::upper_bound(bounds.begin(), bounds.end(), item.offset) - item.offset;
  }
  program.items = std::move(items);
  return program;
}

UnpackedStream UnpackStream(const uint8_t* data, size_t size, size_t max_output) {
  UnpackedStream result;
  MemorySource source{data, size};
  MemorySink sink{&result.data, max_output};
  auto work = std::make_unique<dcl::ExplodeWorkArea>();
  const auto outcome = dcl::Explode(ReadSource, &source, WriteSink, &sink, *work);
  result.consumed = outcome.input_offset;
  result.ok = outcome.status == dcl::ExplodeStatus::kOk;
  if (!result.ok) {
    result.problem = outcome.status == dcl::ExplodeStatus::kSinkFailed
                         ? std::string("unpacks to more than ") + std::to_string(max_output >> 20) + " MB"
                         : dcl::ExplodeStatusText(outcome.status);
  }
  return result;
}

std::vector<std::string> VerifyProgram(const ProgramFile& program) {
  std::vector<std::string> problems = program.name_notes;
  const IssueTables& t = *program.tables;
  const uint8_t* archive = program.Archive();
  const size_t size = program.ArchiveSize();
  const uint32_t section = t.archive_index.pictureSectionOffset;
  auto problem = [&](size_t offset, const std::string& what) {
    problems.push_back("archive " + At(offset) + ": " + what);
  };
  if (archive[0] != data::kSectionMarker[0] || archive[1] != data::kSectionMarker[1]) problem(0, "no \"TN\" marker");
  if (section + 2 > size || archive[section] != data::kSectionMarker[0] ||
      archive[section + 1] != data::kSectionMarker[1]) {
    problem(section, "no \"TN\" marker at the picture section");
  }

  // Every stream, in archive order, must end where the next one starts.
  std::map<std::string, Bytes> articles;
  std::vector<uint32_t> starts;
  for (const auto& item : program.items) starts.push_back(item.offset);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (!starts.empty() && starts.front() != 2) problem(2, "no stream starts behind the first \"TN\"");
  if (std::find(starts.begin(), starts.end(), section + 2) == starts.end()) {
    problem(section + 2, "no stream starts behind the picture section's \"TN\"");
  }
  std::map<uint32_t, UnpackedStream> streams;
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t start = starts[i];
    UnpackedStream stream = UnpackStream(archive + start, size - start);
    uint64_t expected_end = i + 1 < starts.size() ? starts[i + 1] : size;
    if (start < section && section < expected_end) expected_end = section;
    if (!stream.ok) {
      problem(start, "stream does not unpack: " + stream.problem);
    } else if (start + stream.consumed != expected_end) {
      problem(start, "stream ends at " + std::to_string(start + stream.consumed) +
                         " but the next item starts at " + std::to_string(expected_end));
    }
    streams.emplace(start, std::move(stream));
  }
  std::vector<std::pair<std::string, Bytes>> texts;
  for (const auto& item : program.items) {
    const UnpackedStream& stream = streams.at(item.offset);
    if (!stream.ok) continue;
    const std::string what = item.name + " at " + At(item.offset) + ": ";
    DecodedPicture picture;
    std::string why;
    switch (item.kind) {
      case ItemKind::kArticle:
        if (stream.data.size() > data::kMaxArticleBytes) {
          problem(item.offset, what + "article longer than " + std::to_string(data::kMaxArticleBytes) + " bytes");
        }
        texts.emplace_back(item.name, stream.data);
        break;
      case ItemKind::kPcx:
        if (!DecodePcx(stream.data, picture, why)) problem(item.offset, what + why);
        break;
      case ItemKind::kCel:
        if (!DecodeCel(stream.data.data(), stream.data.size(), picture, why)) {
          problem(item.offset, what + why);
        }
        break;
      case ItemKind::kModule: break;
    }
  }
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    if (t.toc_slot_kinds[slot] == data::kNoEntry && t.toc_slot_offsets[slot] != 0) {
      problems.push_back("slot " + std::to_string(slot) + ": kind 0 (no entry) but offset " +
                         std::to_string(t.toc_slot_offsets[slot]));
    }
  }
  // The table-of-contents text: lines of 31 bytes and CR LF, then 0.
  const size_t toc_bytes = t.toc_text_bytes;
  for (size_t line = 0; line < t.toc_lines; ++line) {
    const uint8_t* end = t.toc_text + line * kTocLineBytes + data::kTocLineGlyphs;
    if (end[0] != 0x0D || end[1] != 0x0A) {
      problems.push_back("table of contents line " + std::to_string(line) + " does not end in CR LF");
    }
  }
  if (t.toc_text[toc_bytes - 1] != 0) problems.push_back("table of contents text does not end in 0");
  texts.emplace_back("the table of contents", Bytes(t.toc_text, t.toc_text + toc_bytes - 1));
  std::set<std::string> directory;
  for (unsigned i = 0; i < t.picture_count; ++i) {
    directory.insert(std::string(t.picture_directory[i].name, data::kPictureEntryNameBytes));
  }
  for (const auto& [name, text] : texts) {
    for (const auto& [position, picture] : MentionedPictures(text.data(), text.size())) {
      if (directory.count(NameKey(picture)) == 0) {
        problems.push_back(name + ": byte " + std::to_string(position) + ": picture '" + picture +
                           "' is not in the picture directory");
      }
    }
  }
  // The icons: 14 CEL files back to back.
  size_t at = 0;
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    const size_t length = data::IconBytes(icon);
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + at, length, picture, why) ||
        picture.width != data::IconWidth(icon) || picture.height != data::kIconHeight) {
      problems.push_back("icon " + std::to_string(icon) + ": " + (why.empty() ? "wrong size" : why));
    }
    at += length;
  }
  return problems;
}

void ExtractProgram(const ProgramFile& program, const fs::path& out_dir,
                    const ExtractOptions& options) {
  const IssueTables& t = *program.tables;
  std::vector<std::pair<std::string, Bytes>> files;
  const Palette8 cel_palette = [&] {
    Palette6 menu{};
    std::memcpy(menu.data(), t.menu_palette, menu.size());
    return ExpandSixBit(menu);
  }();
  auto picture_png = [&](const std::string& name, const DecodedPicture& picture,
                         const Palette8& palette) {
    files.emplace_back(name + ".png",
                       EncodeIndexedPng(picture.width, picture.height, picture.pixels, palette));
  };
  for (const auto& item : program.items) {
    UnpackedStream stream = UnpackStream(program.Archive() + item.offset,
                                         program.ArchiveSize() - item.offset);
    if (!stream.ok) {
      Damaged(program.shown_name, program.archive_offset + item.offset,
              item.name + " (archive " + At(item.offset) + ") does not unpack: " + stream.problem);
    }
    DecodedPicture picture;
    std::string why;
    if (options.png && item.kind == ItemKind::kPcx) {
      if (!DecodePcx(stream.data, picture, why)) {
        Damaged(program.shown_name, program.archive_offset + item.offset, item.name + ": " + why);
      }
      picture_png(item.name, picture, picture.palette);
    }
    if (options.png && item.kind == ItemKind::kCel) {
      if (!DecodeCel(stream.data.data(), stream.data.size(), picture, why)) {
        Damaged(program.shown_name, program.archive_offset + item.offset, item.name + ": " + why);
      }
      picture_png(item.name, picture, cel_palette);
    }
    if (options.utf8 && item.kind == ItemKind::kArticle) {
      const std::string text = TextToSource(stream.data.data(), stream.data.size(), TextKind::kArticle);
      files.emplace_back(item.name + ".txt", Bytes(text.begin(), text.end()));
    }
    files.emplace_back(item.name, std::move(stream.data));
  }
  if (options.png) {
    size_t at = 0;
    for (size_t icon = 0; icon < data::kIconCount; ++icon) {
      const size_t length = data::IconBytes(icon);
      DecodedPicture picture;
      std::string why;
      if (!DecodeCel(t.icon_set + at, length, picture, why)) {
        Damaged(program.shown_name, program.record_offset + data::layout::kIconSet + at,
                "icon " + std::to_string(icon) + ": " + why);
      }
      picture_png("ICON" + ThreeDigits(static_cast<unsigned>(icon), 2), picture, cel_palette);
      at += length;
    }
  }
  if (options.utf8) {
    std::string toc;
    for (size_t line = 0; line < t.toc_lines; ++line) {
      const uint8_t* start = t.toc_text + line * kTocLineBytes;
      size_t length = data::kTocLineGlyphs;
      while (length > 0 && start[length - 1] == ' ') --length;
      toc += TextToSource(start, length, TextKind::kTableOfContents);
      toc += '\n';
    }
    files.emplace_back("TOC.txt", Bytes(toc.begin(), toc.end()));
  }
  std::error_code error;
  fs::create_directories(out_dir, error);
  if (error || !fs::is_directory(out_dir)) {
    throw PackError(out_dir.string() + ": cannot be created as a folder");
  }
  for (const auto& [name, bytes] : files) WriteFileAtomic(out_dir / name, bytes);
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
