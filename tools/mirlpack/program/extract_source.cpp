#include "program/extract_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "data/issue_format.h"
#include "data/tables_check.h"
#include "files/shown_text.h"
#include "source/manifest.h"
#include "source/markup.h"
#include "source/pictures.h"
#include "source/png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;

inline constexpr size_t kEntryColumn = 36;  // where {entry ...} items line up in toc.txt

std::string Digits(unsigned value, size_t width) { return data::ZeroPadded(value, width); }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Code points of a UTF-8 text (what an editor shows as columns).
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

class SourceWriter {
 public:
  SourceWriter(const ProgramFile& program) : program_(program), t_(*program.tables) {}

  void Run(fs::path out_dir) {
    if (out_dir.filename().empty()) out_dir = out_dir.parent_path();  // "issue/" is "issue"
    // The identity becomes directive lines of issue.txt: one that issue.txt could not have
    // given (a line end in the name, say, which would start a directive of its own) is
    // refused before anything is written.
    if (const auto problems = IdentityProblems(t_.identity); !problems.empty()) {
      throw PackError(program_.shown_name + ": " + files::ShownText(problems.front()) +
                      "; issue.txt could not hold it, so no issue folder is extracted");
    }
    CheckTarget(out_dir);
    Unpack();
    Staging staging(out_dir);
    folder_ = staging.path();
    const DecodedPicture menu = Pcx(Item(data::kMenuPictureItem));
    Palette(menu.palette);
    std::string manifest = "# Issue folder written by `mirlpack extract --source` from " +
                           fs::path(program_.shown_name).filename().string() +
                           ".\n# `mirlpack publish` turns it back into the same archive.\n";
    const std::pair<const char*, std::string_view> identity[] = {
        {"name      ", data::IssueName(t_.identity)},
        {"number    ", data::IssueNumber(t_.identity)},
        {"date      ", data::IssueDate(t_.identity)}};
    for (const auto& [directive, text] : identity) {
      if (!text.empty()) manifest += directive + std::string(text) + "\n";
    }
    manifest += "palette   art/issue.pal\n";
    const Palette6 shown = ToSixBit(palette_);
    for (unsigned i = 0; i < 256; ++i) {
      if (std::memcmp(&shown[3 * i], &t_.menu_palette[3 * i], 3) == 0) continue;
      manifest += "menu-palette-override " + std::to_string(i) + " " +
                  std::to_string(t_.menu_palette[3 * i]) + " " +
                  std::to_string(t_.menu_palette[3 * i + 1]) + " " +
                  std::to_string(t_.menu_palette[3 * i + 2]) + "\n";
    }
    Add("font/font.bin", Bytes(t_.font, t_.font + sizeof t_.font));
    manifest += "font      font/font.bin\n";
    AddPng("art/menu.png", menu);
    manifest += "backdrop  art/menu.png\n";
    AddPcx("art/title.png", Item(data::kTitlePictureItem));
    manifest += "title     art/title.png\n";
    Add("music/module.mod", Item(data::kModuleItem).data);
    manifest += "module    music/module.mod\n";
    Icons(manifest);
    Pictures(manifest);
    manifest += "toc       toc.txt\n";
    Add("toc.txt", Toc());
    Add("issue.txt", manifest);
    staging.Finish();
  }

 private:
  struct Unpacked {
    const ArchiveItem* item;
    Bytes data;
  };

  // The folder the files go to as they are made, beside OUT_DIR, which it becomes when
  // complete; removed with what it holds when the run fails.
  class Staging {
   public:
    explicit Staging(const fs::path& out_dir) : out_dir_(out_dir) {
      const fs::path parent = out_dir.has_parent_path() ? out_dir.parent_path() : fs::path(".");
      std::error_code error;
      fs::create_directories(parent, error);
      for (unsigned attempt = 0; attempt < 64 && path_.empty(); ++attempt) {
        const fs::path candidate = parent / (out_dir.filename().string() + "." +
                                             data::ZeroPadded(Random() % 100000000, 8) + ".part");
        if (fs::create_directory(candidate, error)) path_ = candidate;
      }
      if (path_.empty()) throw PackError(parent.string() + ": a folder cannot be created there");
    }
    ~Staging() {
      if (path_.empty()) return;
      std::error_code error;
      fs::remove_all(path_, error);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& path() const { return path_; }
    // Puts the complete folder in OUT_DIR's place (an empty folder there goes).
    void Finish() {
      std::error_code error;
      if (fs::is_directory(out_dir_, error)) fs::remove(out_dir_, error);
      fs::rename(path_, out_dir_, error);
      if (error) throw PackError(out_dir_.string() + ": cannot be written: " + error.message());
      path_.clear();
    }

   private:
    static unsigned Random() {
      static std::mt19937 random{std::random_device{}()};
      return static_cast<unsigned>(random());
    }
    fs::path out_dir_;
    fs::path path_;
  };

  // OUT_DIR must be new or an empty folder.
  static void CheckTarget(const fs::path& out_dir) {
    std::error_code error;
    if (!fs::exists(out_dir, error)) return;
    if (!fs::is_directory(out_dir, error))
      throw PackError(out_dir.string() + ": is a file, not a folder");
    if (!fs::is_empty(out_dir, error)) {
      throw PackError(out_dir.string() +
                      ": the folder is not empty; --source writes a whole issue folder, into a "
                      "new or empty folder");
    }
  }

  [[noreturn]] void Damaged(const ArchiveItem& item, const std::string& what) const {
    throw PackError(program_.shown_name + ": offset " +
                    std::to_string(program_.archive_offset + item.offset) + ": " + item.name +
                    ": " + what);
  }

  // Every stream unpacks (each once, counted, not kept), and the items together stay
  // within the allowance that list and extract keep to, so that tables pointing many times
  // at one large stream cannot make the folder without end. The items are unpacked again
  // one at a time as their files are written.
  void Unpack() {
    const uint64_t allowance = OutputAllowance(program_);
    std::map<uint32_t, uint64_t> sizes;  // by archive offset
    uint64_t total = 0;
    for (const auto& item : program_.items) {
      auto [size_at, fresh] = sizes.try_emplace(item.offset);
      if (fresh) {
        const UnpackedStream stream = CountStream(program_, item.offset);
        if (!stream.ok) Damaged(item, "does not unpack: " + stream.problem);
        size_at->second = stream.size;
      }
      // Each item becomes a file of its own, also where items share a stream.
      total += size_at->second;
      if (total > allowance) {
        Damaged(item, "the items would unpack to more than " + std::to_string(allowance) +
                          " bytes together, too much for an archive of " +
                          std::to_string(program_.ArchiveSize()) + " bytes");
      }
      items_.emplace(item.name, &item);
    }
  }

  Unpacked Item(const std::string& name) const {
    const ArchiveItem* item = items_.at(name);
    UnpackedStream stream =
        UnpackStream(program_.Archive() + item->offset, program_.ArchiveSize() - item->offset);
    if (!stream.ok) Damaged(*item, "does not unpack: " + stream.problem);
    return {item, std::move(stream.data)};
  }

  DecodedPicture Pcx(const Unpacked& item) const {
    DecodedPicture picture;
    std::string why;
    if (!DecodePcx(item.data, picture, why)) Damaged(*item.item, why);
    return picture;
  }

  // The issue palette: the one every PCX picture of the issue carries (the backdrop's).
  void Palette(const Palette8& palette) {
    palette_ = palette;
    std::string text = "JASC-PAL\n0100\n256\n";
    for (size_t i = 0; i < 256; ++i) {
      text += std::to_string(palette_[3 * i]) + " " + std::to_string(palette_[3 * i + 1]) + " " +
              std::to_string(palette_[3 * i + 2]) + "\n";
    }
    Add("art/issue.pal", text);
  }

  void AddPng(const std::string& path, const DecodedPicture& picture) {
    Add(path, EncodeIndexedPng(picture.width, picture.height, picture.pixels, picture.palette));
  }
  void AddPcx(const std::string& path, const Unpacked& item) { AddPng(path, Pcx(item)); }

  // Indices kept as they are: the PNG's palette is the issue palette.
  void AddCel(const std::string& path, const uint8_t* data, size_t size, const std::string& what) {
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(data, size, picture, why)) {
      throw PackError(program_.shown_name + ": " + what + ": " + why);
    }
    Add(path, EncodeIndexedPng(picture.width, picture.height, picture.pixels, palette_));
  }

  void Icons(std::string& manifest) {
    for (unsigned icon = 0; icon < data::kIconCount; ++icon) {
      const std::string path = "icons/icon" + Digits(icon, 2) + ".png";
      AddCel(path, t_.icon_set + data::IconOffset(icon), data::IconBytes(icon),
             "icon " + std::to_string(icon));
      manifest += "icon " + std::to_string(icon) + (icon < 10 ? "    " : "   ") + path + "\n";
    }
  }

  void Pictures(std::string& manifest) {
    std::map<int, std::string> lines;  // by directory entry
    for (const auto& item : program_.items) {
      if (item.kind != ItemKind::kCel) continue;
      const std::string name = item.name.substr(0, item.name.size() - 4);  // without ".CEL"
      const std::string path = "pictures/" + Lower(name) + ".png";
      const Bytes data = Item(item.name).data;
      AddCel(path, data.data(), data.size(), item.name);
      lines.emplace(item.picture,
                    "picture " + name + std::string(9 - name.size(), ' ') + path + "\n");
    }
    for (const auto& [index, line] : lines) manifest += line;  // directory order
  }

  std::string Toc() {
    std::map<int, const ArchiveItem*> by_slot;
    for (const auto& item : program_.items) {
      if (item.slot >= 0) by_slot[item.slot] = &item;
    }
    std::string toc;
    for (unsigned slot = 0; slot < t_.toc_lines; ++slot) {
      const uint8_t* start = t_.toc_text + slot * data::kTocLineBytes;
      size_t length = data::kTocLineGlyphs;
      while (length > 0 && start[length - 1] == ' ') --length;
      std::string line = TextToSource(start, length, TextKind::kTableOfContents);
      if (auto found = by_slot.find(static_cast<int>(slot)); found != by_slot.end()) {
        const ArchiveItem& item = *found->second;
        std::string path;
        if (item.kind == ItemKind::kArticle) {
          path = "articles/" + Digits(slot, 3) + ".txt";
          const Bytes text = Item(item.name).data;
          Add(path, TextToSource(text.data(), text.size(), TextKind::kArticle));
        } else {
          path = "art/slot" + Digits(slot, 3) + ".png";
          AddPcx(path, Item(item.name));
        }
        const size_t columns = Columns(line);
        line += std::string(columns < kEntryColumn ? kEntryColumn - columns : 1, ' ');
        line += std::string("{entry ") +
                (item.kind == ItemKind::kArticle ? "article " : "picture ") + path + "}";
      }
      toc += line + "\n";
    }
    return toc;
  }

  // Writes one file of the folder.
  void Add(const std::string& path, const Bytes& bytes) const {
    const fs::path target = folder_ / path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
      throw PackError(target.parent_path().string() + ": cannot be created: " + error.message());
    WriteFileAtomic(target, bytes);
  }
  void Add(const std::string& path, const std::string& text) const {
    Add(path, Bytes(text.begin(), text.end()));
  }

  const ProgramFile& program_;
  const data::IssueTables& t_;
  std::map<std::string, const ArchiveItem*> items_;
  fs::path folder_;  // where the files go: the staging folder
  Palette8 palette_{};
};

}  // namespace

void ExtractSource(const ProgramFile& program, const std::filesystem::path& out_dir) {
  SourceWriter(program).Run(out_dir);
}

}  // namespace mirl::pack
