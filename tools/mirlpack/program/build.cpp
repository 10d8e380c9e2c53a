#include "program/build.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "base/error.h"
#include "base/io.h"
#include "data/issue_format.h"
#include "data/screen_layout.h"
#include "data/tables_check.h"
#include "dcl/implode.h"
#include "files/host_files.h"
#include "platform/module_audition.h"
#include "program/program_file.h"
#include "source/font.h"
#include "source/manifest.h"
#include "source/markup.h"
#include "source/pictures.h"
#include "source/toc_file.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;

inline constexpr size_t kScreenWidth = screen::kWidth;
inline constexpr size_t kScreenHeight = screen::kHeight;
inline constexpr size_t kTocLineGlyphs = data::kTocLineGlyphs;
inline constexpr size_t kBlockLines = data::kTocColumnLines;
inline constexpr size_t kMaxArticleBytes = data::kMaxArticleBytes;
// 100 pages of 20 lines, fewer than 2,000 line ends.
inline constexpr size_t kMaxArticleLines = data::kMaxArticlePages * data::kArticlePageLines - 1;
inline constexpr size_t kLongLineGlyphs = screen::kArticleLineGlyphs;
inline constexpr size_t kButtonBarTop =
    screen::kTextAreaBottom;  // the text area ends above the buttons

struct IconSize {
  uint32_t width, height;
};
constexpr IconSize IconSizeOf(size_t icon) {
  return IconSize{data::IconWidth(icon), data::kIconHeight};
}

// An entry of either notation, with where it was given (for messages).
struct SlotEntry {
  EntrySource source;
  std::string where;  // "issue/issue.txt:80" or "issue/toc.txt:28:20"
};

class Builder {
 public:
  Builder(const fs::path& dir, const BuildProgress& progress) : dir_(dir), progress_(progress) {}

  BuiltIssue Run() {
    ReadManifest();
    Step("converting the palette, the font, the backdrop, the title and the icons");
    Sources sources = ConvertSources();
    Step("checking " + Shown(manifest_.toc.path));
    const std::vector<Bytes>& toc_lines = ReadToc();
    errors_.Keep([&] { GatherEntries(); });
    if (entries_.empty() && errors_.empty()) {
      Fail(Shown("issue.txt"), "no entry: end a line of " + manifest_.toc.path +
                                   " with {entry article FILE}, or give an 'entry' directive");
    }
    Step("converting " + std::to_string(entries_.size()) + " entries");
    const std::map<unsigned, SlotItem> items = ConvertEntries(toc_lines);
    errors_.Keep([&] { CheckPages(SlotsWithEntries(), Shown(manifest_.toc.path)); });
    errors_.ThrowIfAny();
    for (std::string& warning :
         UnattachedTitleWarnings(toc_, SlotsWithEntries(), Shown(manifest_.toc.path))) {
      warnings_.push_back(std::move(warning));
    }

    BuiltIssue built;
    built.tables = std::make_unique<data::IssueTables>();
    built.archive = Archive(items, sources, *built.tables);
    FillTables(toc_lines, sources, *built.tables);
    // Warnings quote names and lines of the sources: their control bytes are shown escaped.
    for (std::string& warning : warnings_) warning = files::ShownLines(warning);
    for (std::string& note : notes_) note = files::ShownLines(note);
    built.warnings = std::move(warnings_);
    built.notes = std::move(notes_);
    built.items = std::move(packed_);
    built.toc_file = Shown(manifest_.toc.path);
    return built;
  }

 private:
  static std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

  // The converted sources besides the entries.
  struct Sources {
    Font8x16 font{};
    Bytes backdrop, title, module, icons;
    std::vector<Bytes> cels;  // in the picture directory's order
  };
  struct SlotItem {
    EntryKind kind;
    std::shared_ptr<const Bytes> data;
    std::string source;
  };

  // issue.txt read and checked; every line in error is named before the build stops,
  // and a build without a file every issue needs stops here.
  void ReadManifest() {
    const std::string manifest_name = Shown("issue.txt");
    Step("checking " + manifest_name);
    int error = 0;
    folder_ = files::Folder::Open(dir_, error);
    if (error != 0) Fail(dir_.string(), "cannot be opened: " + files::ErrorText(error));
    const Bytes manifest_text =
        ReadSourceFile(folder_, "issue.txt", manifest_name, manifest_name, size_t{256} << 20);
    manifest_ = ParseManifest(AsText(manifest_text), manifest_name, errors_);
    bool whole = manifest_.palette.given && manifest_.font.given && manifest_.backdrop.given &&
                 manifest_.title.given && manifest_.module.given && manifest_.toc.given;
    for (const auto& icon : manifest_.icons) whole = whole && icon.given;
    if (!whole) errors_.ThrowIfAny();
  }

  // The palette (which every picture needs: without it the build stops), then each of the
  // other sources on its own, so that every one in error is named.
  Sources ConvertSources() {
    if (!errors_.Keep([&] { ReadPalettes(); })) errors_.ThrowIfAny();
    Sources sources;
    errors_.Keep(
        [&] { sources.font = ParseFont(Read(manifest_.font), Shown(manifest_.font.path)); });
    errors_.Keep([&] { sources.backdrop = FullScreenPcx(manifest_.backdrop, false); });
    errors_.Keep([&] { sources.title = FullScreenPcx(manifest_.title, false); });
    errors_.Keep([&] { sources.module = Module(); });
    for (size_t i = 0; i < kIconCount; ++i) {
      errors_.Keep([&] { AddIcon(sources.icons, i); });
    }
    Step("converting " + std::to_string(manifest_.pictures.size()) + " pictures");
    for (const auto& picture : manifest_.pictures) {
      Bytes cel;
      if (!errors_.Keep([&] { cel = Cel(picture); })) failed_pictures_.insert(picture.name);
      sources.cels.push_back(std::move(cel));
    }
    return sources;
  }

  Bytes Module() const {
    Bytes module = Read(manifest_.module);
    if (module.empty()) Fail(Shown(manifest_.module.path), "the module file is empty");
    // Refused here what one edition would not play, or what would be heard in none: the
    // issue would be silent there.
    if (const platform::ModuleCheck m = platform::AuditionModule(module.data(), module.size());
        m.channels == 0) {
      Fail(Shown(manifest_.module.path), m.problem);
    }
    return module;
  }

  // Each entry checked and converted, by slot (archive order). A file named by several
  // entries (of one kind, dithered alike) is converted and stored once: their slots share its
  // stream, as the reader opens each slot at its offset.
  std::map<unsigned, SlotItem> ConvertEntries(const std::vector<Bytes>& toc_lines) {
    std::map<unsigned, SlotItem> items;
    std::map<std::tuple<EntryKind, std::string, bool>, std::shared_ptr<const Bytes>> converted;
    for (const auto& entry : entries_) {
      errors_.Keep([&] {
        const SourceFile& file = entry.source.file;
        auto& data = converted[{entry.source.kind, file.path, file.dither}];
        if (data == nullptr) {
          data = std::make_shared<const Bytes>(Entry(entry, toc_lines).second);
        } else {
          Entry(entry, toc_lines, false);  // the slot's own checks
        }
        items[entry.source.slot] = {entry.source.kind, data, file.path};
      });
    }
    return items;
  }

  // The archive: "TN", the table-of-contents items in slot order, the backdrop, "TN" (the
  // picture section), the CEL pictures in directory order, the title, the module; the
  // tables' offsets into it filled in on the way.
  Bytes Archive(const std::map<unsigned, SlotItem>& items, const Sources& sources,
                data::IssueTables& tables) {
    Bytes archive = {data::kSectionMarker[0], data::kSectionMarker[1]};
    std::map<const Bytes*, uint32_t> stored;  // each converted file's stream
    for (const auto& [slot, item] : items) {
      tables.toc_slot_kinds[slot] = static_cast<uint8_t>(item.kind);
      const auto [at, fresh] =
          stored.try_emplace(item.data.get(), static_cast<uint32_t>(archive.size()));
      tables.toc_slot_offsets[slot] = at->second;
      if (!fresh) continue;
      Pack(archive, *item.data, data::SlotItemName(slot, item.kind == EntryKind::kPicture),
           item.source);
    }
    auto& index = tables.archive_index;
    index.menuPictureOffset = static_cast<uint32_t>(archive.size());
    Pack(archive, sources.backdrop, data::kMenuPictureItem, manifest_.backdrop.path);
    index.pictureSectionOffset = static_cast<uint32_t>(archive.size());
    archive.push_back(data::kSectionMarker[0]);
    archive.push_back(data::kSectionMarker[1]);
    for (size_t i = 0; i < sources.cels.size(); ++i) {
      auto& entry = tables.picture_directory[i];
      std::memset(entry.name, ' ', data::kPictureNameChars);
      std::memcpy(entry.name, manifest_.pictures[i].name.data(), manifest_.pictures[i].name.size());
      std::memcpy(entry.name + data::kPictureNameChars, data::kPictureExtension,
                  sizeof data::kPictureExtension);
      entry.offset = static_cast<uint32_t>(archive.size() - index.pictureSectionOffset);
      Pack(archive, sources.cels[i], manifest_.pictures[i].name + ".CEL",
           manifest_.pictures[i].file.path);
    }
    index.titlePictureOffset = static_cast<uint32_t>(archive.size());
    Pack(archive, sources.title, data::kTitlePictureItem, manifest_.title.path);
    index.moduleOffset = static_cast<uint32_t>(archive.size());
    Pack(archive, sources.module, data::kModuleItem, manifest_.module.path);
    if (archive.size() > 0x7FFFFFFF) Fail(Shown("issue.txt"), "the archive would exceed 2 GB");
    index.negatedSize = -static_cast<int32_t>(archive.size());
    return archive;
  }

  // The rest of the tables record: its header, the table of contents' text, the icons, the
  // font, the menu's palette and the issue's identity.
  void FillTables(const std::vector<Bytes>& toc_lines, const Sources& sources,
                  data::IssueTables& tables) const {
    std::memcpy(tables.signature, data::kIssueTablesSignature, sizeof tables.signature);
    tables.record_bytes = sizeof(data::IssueTables);
    tables.toc_lines = static_cast<uint32_t>(toc_lines.size());
    tables.picture_count = static_cast<uint32_t>(sources.cels.size());
    size_t at = 0;
    for (const auto& line : toc_lines) {
      if (!line.empty()) std::memcpy(&tables.toc_text[at], line.data(), line.size());
      std::memset(&tables.toc_text[at + line.size()], ' ', kTocLineGlyphs - line.size());
      at += kTocLineGlyphs;
      tables.toc_text[at++] = 0x0D;
      tables.toc_text[at++] = 0x0A;
    }
    tables.toc_text[at++] = 0;
    tables.toc_text_bytes = static_cast<uint32_t>(at);
    std::memcpy(tables.icon_set, sources.icons.data(), sources.icons.size());
    std::memcpy(tables.font, sources.font.data(), sources.font.size());
    std::memcpy(tables.menu_palette, menu_palette_.data(), menu_palette_.size());
    // Zero-filled by make_unique; the manifest's parser checked that each text fits.
    auto& identity = tables.identity;
    std::memcpy(identity.name, manifest_.name.text.data(), manifest_.name.text.size());
    std::memcpy(identity.number, manifest_.number.text.data(), manifest_.number.text.size());
    std::memcpy(identity.date, manifest_.date.text.data(), manifest_.date.text.size());
  }

  std::string Shown(const std::string& path) const { return (dir_ / path).generic_string(); }

  // No source may be larger than a stream may unpack to (what list and extract take).
  // Every source is read below the issue folder's descriptor, never outside it. A file that
  // cannot be read is named with the place that names it.
  Bytes Read(const SourceFile& file) const {
    const std::string named_in = file.named_in.empty() ? Shown("issue.txt") : file.named_in;
    const std::string named_at = Where(named_in, file.line, file.column);
    try {
      return ReadSourceFile(folder_, file.path, Shown(file.path), named_at, kMaxStreamBytes);
    } catch (const PackError& e) {
      const std::string what = e.what();
      if (file.line == 0 || what.rfind(named_at, 0) == 0) throw;
      throw PackError(named_at + ": " + what);
    }
  }

  void Step(const std::string& stage) const {
    if (progress_) progress_(stage);
  }

  void Pack(Bytes& archive, const Bytes& item, const std::string& name, const std::string& source) {
    Step("packing " + name + " (" + source + ")");
    // The smallest stream there is, its header (literal mode, dictionary) chosen for the
    // item: the whole sample issue packs in about 0.5 s.
    const auto packed = dcl::Implode(item, dcl::kSmallestStream);
    archive.insert(archive.end(), packed.begin(), packed.end());
    packed_.push_back({name, source, item.size(), packed.size()});
  }

  void ReadPalettes() {
    issue_palette_ =
        ParseJascPalette(AsText(Read(manifest_.palette)), Shown(manifest_.palette.path));
    menu_palette_ = ToSixBit(issue_palette_);
    for (const auto& entry : manifest_.overrides) {
      menu_palette_[entry.index * 3] = entry.red;
      menu_palette_[entry.index * 3 + 1] = entry.green;
      menu_palette_[entry.index * 3 + 2] = entry.blue;
    }
    matches_ = {&issue_palette_, &menu_palette_};
  }

  PngPicture Png(const SourceFile& file) const { return DecodePng(Read(file), Shown(file.path)); }

  // Named with the line that names the file (issue.txt's directive, toc.txt's entry).
  [[noreturn]] void SizeError(const SourceFile& file, const PngPicture& png,
                              const std::string& wanted) const {
    const std::string what = Shown(file.path) + ": picture is " + std::to_string(png.width) + "x" +
                             std::to_string(png.height) + ", " + wanted;
    if (file.line == 0) throw PackError(what);
    const std::string named_in = file.named_in.empty() ? Shown("issue.txt") : file.named_in;
    throw PackError(Where(named_in, file.line, file.column) + ": " + what);
  }

  Bytes FullScreenPcx(const SourceFile& file, bool low_resolution_allowed) const {
    const PngPicture png = Png(file);
    const bool full = png.width == kScreenWidth && png.height == kScreenHeight;
    const bool low = png.width == 320 && png.height == 200;
    if (!full && !(low && low_resolution_allowed)) {
      SizeError(file, png,
                low_resolution_allowed ? "must be 640x480 or 320x200" : "must be 640x480");
    }
    return EncodePcx(png.width, png.height,
                     MapToPalette(png, matches_, IndexRule::kAll, file.dither), issue_palette_);
  }

  void AddIcon(Bytes& icons, size_t icon) const {
    const SourceFile& file = manifest_.icons[icon];
    const PngPicture png = Png(file);
    const IconSize size = IconSizeOf(icon);
    if (png.width != size.width || png.height != size.height) {
      SizeError(file, png,
                "icon " + std::to_string(icon) + " must be " + std::to_string(size.width) + "x" +
                    std::to_string(size.height));
    }
    const Bytes cel =
        EncodeCel(png.width, png.height, MapToPalette(png, matches_, IndexRule::kAll, file.dither),
                  ToSixBit(issue_palette_));
    icons.insert(icons.end(), cel.begin(), cel.end());
  }

  Bytes Cel(const PictureSource& picture) {
    const PngPicture png = Png(picture.file);
    if (png.width > kScreenWidth || png.height > kScreenHeight) {
      SizeError(picture.file, png, "at most 640x480");
    }
    sizes_[picture.name] = {png.width, png.height};
    return EncodeCel(png.width, png.height,
                     MapToPalette(png, matches_, IndexRule::kTransparentZero, picture.file.dither),
                     ToSixBit(issue_palette_));
  }

  // Converts toc.txt into its lines (without padding); checks lengths, blocks, pictures.
  // Without a readable toc.txt the build stops; each picture it shows is checked on its own.
  const std::vector<Bytes>& ReadToc() {
    const std::string name = Shown(manifest_.toc.path);
    if (!errors_.Keep([&] { toc_ = ReadTocFile(AsText(Read(manifest_.toc)), name); })) {
      errors_.ThrowIfAny();
    }
    shown_slots_ = toc_.shown_slots;
    toc_entries_ = std::move(toc_.entries);
    for (const auto& mention : toc_.pictures) {
      errors_.Keep([&] {
        const auto size = PictureSize(name, mention);
        if (!size || mention.text_line >= shown_slots_) return;  // never drawn
        const size_t row = mention.text_line % kBlockLines;
        const bool left = (mention.text_line / kBlockLines) % 2 == 0;
        CheckPlace(name, mention, *size,
                   static_cast<size_t>(screen::kTocTextLeft[left ? 0 : 1]) +
                       screen::kTocGlyphAdvance * mention.glyph_column,
                   screen::kTextTop + screen::kTocLineHeight * row, kScreenHeight);
      });
    }
    return toc_.lines;
  }

  // The size of a picture a text names; none for a picture whose own file is in error
  // (named already). One the directory lacks is an error that says which line to add.
  std::optional<std::pair<uint32_t, uint32_t>> PictureSize(const std::string& file,
                                                           const PictureMention& mention) const {
    if (failed_pictures_.count(mention.name) != 0) return std::nullopt;
    const auto found = sizes_.find(mention.name);
    if (found == sizes_.end()) {
      std::string lower = mention.name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      Fail(file, mention.source_line, mention.source_column,
           "picture " + mention.name + " is not in the picture directory of issue.txt: add a " +
               "line 'picture " + mention.name + " pictures/" + lower +
               ".png' there (its PNG file, at most 640x480)");
    }
    return found->second;
  }

  void CheckPlace(const std::string& file, const PictureMention& mention,
                  std::pair<uint32_t, uint32_t> size, size_t x, size_t y, size_t warn_bottom) {
    const std::string what = "picture " + mention.name + " (" + std::to_string(size.first) + "x" +
                             std::to_string(size.second) + ") at x " + std::to_string(x) + ", y " +
                             std::to_string(y);
    if (x + size.first > kScreenWidth) {
      Fail(file, mention.source_line, mention.source_column,
           what + " runs past the screen's right edge (x + width = " +
               std::to_string(x + size.first) + " > 640)");
    }
    if (y + size.second > kScreenHeight) {
      Fail(file, mention.source_line, mention.source_column,
           what + " runs past the screen's bottom (y + height = " +
               std::to_string(y + size.second) + " > 480)");
    }
    if (y + size.second > warn_bottom) {
      warnings_.push_back(Where(file, mention.source_line, mention.source_column) +
                          ": warning: " + what + " reaches into the button bar (y + height = " +
                          std::to_string(y + size.second) + " > 416)");
    }
  }

  // The entries of issue.txt and of toc.txt in one list; a slot takes one entry.
  void GatherEntries() {
    const std::string manifest_name = Shown("issue.txt");
    const std::string toc_name = Shown(manifest_.toc.path);
    std::map<unsigned, std::string> given;
    for (const auto& entry : manifest_.entries) {
      entries_.push_back({entry, Where(manifest_name, entry.file.line)});
      given[entry.slot] = entries_.back().where;
    }
    for (const auto& mention : toc_entries_) {
      SlotEntry entry;
      entry.source.slot = static_cast<unsigned>(mention.text_line);
      entry.source.kind = mention.picture ? EntryKind::kPicture : EntryKind::kArticle;
      entry.source.file.path = mention.path;
      entry.source.file.dither = mention.dither;
      entry.source.file.given = true;
      entry.source.file.line = mention.source_line;
      entry.source.file.column = mention.source_column;
      entry.source.file.named_in = toc_name;
      entry.where = Where(toc_name, mention.source_line, mention.source_column);
      if (auto found = given.find(entry.source.slot); found != given.end()) {
        errors_.Add(entry.where + ": slot " + std::to_string(entry.source.slot) +
                    " already has an entry, given at " + found->second);
        continue;
      }
      given[entry.source.slot] = entry.where;
      entries_.push_back(std::move(entry));
    }
  }

  // The entry's slot checked and its file converted (without `convert`, the checks alone).
  std::pair<EntryKind, Bytes> Entry(const SlotEntry& slot_entry, const std::vector<Bytes>& toc,
                                    bool convert = true) {
    const EntrySource& entry = slot_entry.source;
    const std::string& where = slot_entry.where;
    const std::string slot = "entry " + std::to_string(entry.slot);
    if (entry.slot >= toc.size()) {
      throw PackError(where + ": entry " + std::to_string(entry.slot) +
                      ": the table of contents has only " + std::to_string(toc.size()) + " lines");
    }
    if (entry.slot >= shown_slots_) {
      throw PackError(where + ": " + slot + ": the line is after the last complete block (" +
                      std::to_string(shown_slots_) + " lines are shown)");
    }
    const LineLook look = LookOf(toc[entry.slot]);
    if (look == LineLook::kBlank || look == LineLook::kRule) {
      throw PackError(where + ": " + slot + ": the line is " +
                      (look == LineLook::kBlank ? "blank" : "a rule") + " (" +
                      Shown(manifest_.toc.path) + " line " +
                      std::to_string(toc_.source_lines[entry.slot]) +
                      "), so nothing a reader can see opens the entry (has a line been inserted "
                      "or deleted above it?)");
    }
    if (!convert) return {entry.kind, {}};
    if (entry.kind == EntryKind::kPicture) return {entry.kind, FullScreenPcx(entry.file, true)};
    const std::string name = Shown(entry.file.path);
    const size_t before = errors_.size();
    ConvertedText text = ConvertText(AsText(Read(entry.file)), TextKind::kArticle, name, &errors_);
    if (errors_.size() != before) return {entry.kind, {}};  // its characters are named
    if (text.bytes.size() > kMaxArticleBytes) {
      Fail(name, "the article is " + std::to_string(text.bytes.size()) + " bytes, at most " +
                     std::to_string(kMaxArticleBytes) + " fit the reader's buffer");
    }
    const auto lines = static_cast<size_t>(std::count(text.bytes.begin(), text.bytes.end(), 0x0D));
    if (lines > kMaxArticleLines) {
      Fail(name, "the article has " + std::to_string(lines) + " lines, fewer than " +
                     std::to_string(kMaxArticleLines + 1) + " fit the reader's " +
                     std::to_string(data::kMaxArticlePages) + " pages");
    }
    if (lines != 0 && lines % data::kArticlePageLines == 0) {
      notes_.push_back(name + ": note: " + std::to_string(lines) + " lines, a multiple of " +
                       std::to_string(data::kArticlePageLines) +
                       ": the article's last page shows nothing but its end (drop its last "
                       "line end, or add a line, to end on the page before)");
    }
    for (size_t i = 0; i < text.line_glyphs.size(); ++i) {
      if (text.line_glyphs[i] > kLongLineGlyphs) {
        warnings_.push_back(Where(name, text.source_lines[i]) + ": warning: line of " +
                            std::to_string(text.line_glyphs[i]) +
                            " glyphs runs past the screen's right edge (78 fit)");
      }
    }
    for (const auto& mention : text.pictures) {
      const auto size = PictureSize(name, mention);
      if (!size) continue;
      CheckPlace(name, mention, *size,
                 screen::kArticleLeft + screen::kArticleGlyphAdvance * mention.glyph_column,
                 screen::kTextTop +
                     screen::kArticleLineHeight * (mention.text_line % data::kArticlePageLines),
                 kButtonBarTop);
    }
    return {entry.kind, std::move(text.bytes)};
  }

  // The slots that open an entry, of those the pages show.
  std::vector<bool> SlotsWithEntries() const {
    std::vector<bool> has_entry(shown_slots_, false);
    for (const auto& entry : entries_) has_entry[entry.source.slot] = true;
    return has_entry;
  }

  fs::path dir_;
  files::Folder folder_;  // the issue folder, held open: every source is read below it
  const BuildProgress& progress_;
  Manifest manifest_;
  std::vector<EntryMention> toc_entries_;
  TocFile toc_;
  std::vector<SlotEntry> entries_;
  std::vector<PackedItem> packed_;
  Palette8 issue_palette_{};
  Palette6 menu_palette_{};
  PaletteMatch matches_;
  std::map<std::string, std::pair<uint32_t, uint32_t>> sizes_;
  size_t shown_slots_ = 0;
  std::vector<std::string> warnings_;
  std::vector<std::string> notes_;
  ErrorList errors_;                       // every error of the build, named at its end
  std::set<std::string> failed_pictures_;  // pictures whose files are in error
};

}  // namespace

BuiltIssue BuildIssue(const std::filesystem::path& issue_dir, const BuildProgress& progress) {
  return Builder(issue_dir, progress).Run();
}

Bytes TablesBytes(const data::IssueTables& tables) {
  Bytes out(sizeof tables);
  std::memcpy(out.data(), &tables, sizeof tables);
  return out;
}

Bytes RecordAndArchive(const BuiltIssue& issue) {
  Bytes out;
  out.reserve(sizeof *issue.tables + issue.archive.size());
  out.resize(sizeof *issue.tables);
  std::memcpy(out.data(), issue.tables.get(), sizeof *issue.tables);
  out.insert(out.end(), issue.archive.begin(), issue.archive.end());
  return out;
}

void WriteBuiltIssue(const BuiltIssue& issue, const std::filesystem::path& out_dir) {
  std::error_code error;
  std::filesystem::create_directories(out_dir, error);
  if (error) Fail(out_dir.string(), "cannot be created: " + error.message());
  // Both files, or on an error neither: the pair always matches.
  OutputSet outputs;
  outputs.Add(out_dir / "archive.bin", issue.archive);
  outputs.Add(out_dir / "issue_tables.cpp", TablesSource(*issue.tables));
  outputs.Commit();
}

}  // namespace mirl::pack
