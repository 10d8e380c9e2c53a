// `extract`: a program file's items as files, with their PNG and UTF-8 forms; everything is
// unpacked and checked before anything is written.

#include <algorithm>
#include <cstring>
#include <set>

#include "base/error.h"
#include "program/program_file.h"
#include "program/program_file_parts.h"
#include "source/markup.h"
#include "source/pictures.h"
#include "source/png_io.h"

namespace mirl::pack {

using namespace detail;

namespace {

namespace fs = std::filesystem;
using data::IssueTables;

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
                      At((program.disc ? program.disc_places.icon_set
                                       : program.record_offset + data::layout::kIconSet) +
                         data::IconOffset(icon)) +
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

}  // namespace mirl::pack
