/*
 * Turns a loaded program file into an issue folder: manifest, palette, font, module, articles and
 * PNG pictures. Every stream is unpacked into memory first, then each step decodes what it needs
 * and queues a path with its bytes, while manifest lines gather in one string. The disk is touched
 * only at the end, so a damaged item or picture stops the run before anything is written. The
 * steps share one writer object and depend on their order: items before everything, the issue
 * palette before icons and CEL pictures.
 */
#include "extract_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/issue_format.h"
#include "data/tables_check.h"
#include "error.h"
#include "markup.h"
#include "pictures.h"
#include "png_io.h"

namespace mirl::pack {

namespace {

namespace fs = std::filesystem;

inline constexpr size_t kEntryColumn = 36;   // where {entry ...} items line up in toc.txt
// The most the unpacked items may come to: the folder is made in memory before it is written.
inline constexpr uint64_t kMaxHeldBytes = uint64_t{96} << 20;

std::string Digits(unsigned value, size_t width) { return data::ZeroPadded(value, width); }

// Changes ASCII letters only, so the result does not depend on the locale.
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
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: the two bytes C3 A9 count
    // once, for C3.
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// Meant for one Run per object, since the queue and maps only grow. It keeps references into the
// program, which must outlive it.
class SourceWriter {
 public:
  SourceWriter(const ProgramFile& program) : program_(program), t_(*program.tables) {}

  void Run(const fs::path& out_dir) {
    Unpack();
    Palette();
    std::string manifest = "# Issue folder written by `mirlpack extract --source` from " +
                           fs::path(program_.shown_name).filename().string() +
                           ".\n# `mirlpack publish` turns it back into the same archive.\n";
    manifest += "palette   art/issue.pal\n";
    const Palette6 shown = ToSixBit(palette_);
    for (unsigned i = 0; i < 256; ++i) {
      // Compared in six bits, the depth of the menu palette, so only entries that really differ
      // get a line. If entry 5 reduces to 0 0 0 but the menu has 63 0 0, the line is
      // "menu-palette-override 5 63 0 0".
      if (std::memcmp(&shown[3 * i], &t_.menu_palette[3 * i], 3) == 0) continue;
      manifest += "menu-palette-override " + std::to_string(i) + " " +
                  std::to_string(t_.menu_palette[3 * i]) + " " +
                  std::to_string(t_.menu_palette[3 * i + 1]) + " " +
                  std::to_string(t_.menu_palette[3 * i + 2]) + "\n";
    }
    Add("font/font.bin", Bytes(t_.font, t_.font + sizeof t_.font));
    manifest += "font      font/font.bin\n";
    AddPcx("art/menu.png", Item("MENU.PCX"));
    manifest += "backdrop  art/menu.png\n";
    AddPcx("art/title.png", Item("TITLE.PCX"));
    manifest += "title     art/title.png\n";
    Add("music/module.mod", Item("MIRL#CD.MOD").data);
    manifest += "module    music/module.mod\n";
    Icons(manifest);
    Pictures(manifest);
    manifest += "toc       toc.txt\n";
    // Toc also queues the articles and slot pictures it names, so it has to run before Write.
    Add("toc.txt", Toc());
    Add("issue.txt", manifest);
    Write(out_dir);
  }

 private:
  // A view, not a copy: the bytes belong to `streams_` and the item to the program.
  struct Unpacked {
    const ArchiveItem* item;
    const Bytes& data;
  };

  // Reports the position in the whole program file, not in the archive: an archive at 1000 and an
  // item at 24 give offset 1024.
  [[noreturn]] void Damaged(const ArchiveItem& item, const std::string& what) const {
    throw PackError(program_.shown_name + ": offset " +
                    std::to_string(program_.archive_offset + item.offset) + ": " + item.name +
                    ": " + what);
  }

  // Every item unpacked and held (each stream once, however many items share it), within
  // the allowance that list and extract keep to and at most kMaxHeldBytes, since the whole
  // folder is made in memory before it is written: tables pointing many times at one large
  // stream cannot fill the memory.
  void Unpack() {
    const uint64_t allowance = std::min<uint64_t>(OutputAllowance(program_), kMaxHeldBytes);
    uint64_t total = 0;
    for (const auto& item : program_.items) {
      // Only the first item at an offset inserts an entry and unpacks; later ones find the bytes
      // already there.
      auto [stream_at, fresh] = streams_.try_emplace(item.offset);
      if (fresh) {
        UnpackedStream stream =
            UnpackStream(program_.Archive() + item.offset, program_.ArchiveSize() - item.offset);
        if (!stream.ok) Damaged(item, "does not unpack: " + stream.problem);
        stream_at->second = std::move(stream.data);
      }
      // Each item becomes a file of its own, also where items share a stream.
      total += stream_at->second.size();
      if (total > allowance) {
        Damaged(item, "the items would unpack to more than " + std::to_string(allowance) +
                          " bytes together, too much for an archive of " +
                          std::to_string(program_.ArchiveSize()) + " bytes (or to hold at once)");
      }
      // The reference stays valid as more streams arrive, because std::map does not move its
      // nodes. If a name repeats, the first item keeps it.
      items_.emplace(item.name, Unpacked{&item, stream_at->second});
    }
  }

  // Valid only after Unpack; at() throws for a name the archive did not have.
  const Unpacked& Item(const std::string& name) const { return items_.at(name); }

  DecodedPicture Pcx(const Unpacked& item) const {
    DecodedPicture picture;
    std::string why;
    if (!DecodePcx(item.data, picture, why)) Damaged(*item.item, why);
    return picture;
  }

  // The issue palette: the one every PCX picture of the issue carries (the backdrop's).
  void Palette() {
    palette_ = Pcx(Item("MENU.PCX")).palette;
    std::string text = "JASC-PAL\n0100\n256\n";
    for (size_t i = 0; i < 256; ++i) {
      text += std::to_string(palette_[3 * i]) + " " + std::to_string(palette_[3 * i + 1]) + " " +
              std::to_string(palette_[3 * i + 2]) + "\n";
    }
    Add("art/issue.pal", text);
  }

  // Uses the palette decoded from the picture itself, unlike AddCel, which takes the issue
  // palette.
  void AddPcx(const std::string& path, const Unpacked& item) {
    const DecodedPicture picture = Pcx(item);
    Add(path, EncodeIndexedPng(picture.width, picture.height, picture.pixels, picture.palette));
  }

  // Indices kept as they are: the PNG's palette is the issue palette.
  void AddCel(const std::string& path, const uint8_t* data, size_t size, const std::string& what) {
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(data, size, picture, why)) {
      // Icons come from the tables and have no archive item, so the error names `what` instead of
      // an offset.
      throw PackError(program_.shown_name + ": " + what + ": " + why);
    }
    Add(path, EncodeIndexedPng(picture.width, picture.height, picture.pixels, palette_));
  }

  void Icons(std::string& manifest) {
    for (unsigned icon = 0; icon < data::kIconCount; ++icon) {
      const std::string path = "icons/icon" + Digits(icon, 2) + ".png";
      AddCel(path, t_.icon_set + data::IconOffset(icon), data::IconBytes(icon),
             "icon " + std::to_string(icon));
      // One space fewer from icon 10 on keeps the paths in the same column as the other manifest
      // lines.
      manifest += "icon " + std::to_string(icon) + (icon < 10 ? "    " : "   ") + path + "\n";
    }
  }

  void Pictures(std::string& manifest) {
    for (const auto& item : program_.items) {
      if (item.kind != ItemKind::kCel) continue;
      // LOGO.CEL gives the stem LOGO, the path pictures/logo.png and five spaces of padding. The
      // padding needs a stem of at most nine characters.
      const std::string name = item.name.substr(0, item.name.size() - 4);   // without ".CEL"
      const std::string path = "pictures/" + Lower(name) + ".png";
      const Bytes& data = Item(item.name).data;
      AddCel(path, data.data(), data.size(), item.name);
      // Keyed by picture index, so the map sorts the lines whatever the order of the items; the
      // first line for an index stays.
      pictures_.emplace(item.picture, "picture " + name + std::string(9 - name.size(), ' ') + path + "\n");
    }
    for (const auto& [index, line] : pictures_) manifest += line;   // directory order
  }

  std::string Toc() {
    std::map<int, const ArchiveItem*> by_slot;
    for (const auto& item : program_.items) {
      // Items with a negative slot belong to no contents line. If two share a slot, the later one
      // takes it.
      if (item.slot >= 0) by_slot[item.slot] = &item;
    }
    std::string toc;
    for (unsigned slot = 0; slot < t_.toc_lines; ++slot) {
      const uint8_t* start = t_.toc_text + slot * data::kTocLineBytes;
      // Trailing blanks are dropped, but an all-blank line is still written as an empty one, so
      // that line numbers keep matching slots.
      size_t length = data::kTocLineGlyphs;
      while (length > 0 && start[length - 1] == ' ') --length;
      std::string line = TextToSource(start, length, TextKind::kTableOfContents);
      if (auto found = by_slot.find(static_cast<int>(slot)); found != by_slot.end()) {
        const ArchiveItem& item = *found->second;
        std::string path;
        if (item.kind == ItemKind::kArticle) {
          // Files are named by slot, not by item: slot 7 becomes articles/007.txt.
          path = "articles/" + Digits(slot, 3) + ".txt";
          const Bytes& text = Item(item.name).data;
          Add(path, TextToSource(text.data(), text.size(), TextKind::kArticle));
        } else {
          path = "art/slot" + Digits(slot, 3) + ".png";
          AddPcx(path, Item(item.name));
        }
        const size_t columns = Columns(line);
        // A line of 30 columns gets 6 spaces; one of 36 or more gets a single space, so text and
        // entry never touch.
        line += std::string(columns < kEntryColumn ? kEntryColumn - columns : 1, ' ');
        line += std::string("{entry ") + (item.kind == ItemKind::kArticle ? "article " : "picture ") +
                path + "}";
      }
      toc += line + "\n";
    }
    return toc;
  }

  void Add(const std::string& path, Bytes bytes) { files_.emplace_back(path, std::move(bytes)); }
  void Add(const std::string& path, const std::string& text) { Add(path, Bytes(text.begin(), text.end())); }

  void Write(const fs::path& out_dir) const {
    std::error_code error;
    // A missing folder is accepted and created below, with the parents of each file.
    if (fs::exists(out_dir, error)) {
      if (!fs::is_directory(out_dir, error)) throw PackError(out_dir.string() + ": is a file, not a folder");
      if (!fs::is_empty(out_dir, error)) {
        throw PackError(out_dir.string() +
                        ": the folder is not empty; --source writes a whole issue folder, into a "
                        "new or empty folder");
      }
    }
    for (const auto& [path, bytes] : files_) {
      const fs::path target = out_dir / path;
      fs::create_directories(target.parent_path(), error);
      // Tests the error code, not the return value, which is also false when the folder already
      // exists.
      if (error) throw PackError(target.parent_path().string() + ": cannot be created: " + error.message());
      WriteFileAtomic(target, bytes);
    }
  }

  const ProgramFile& program_;
  const data::IssueTables& t_;
  std::map<uint32_t, Bytes> streams_;   // by archive offset
  // Holds references into `streams_`, whose entries must therefore stay in place.
  std::map<std::string, Unpacked> items_;
  Palette8 palette_{};
  std::map<int, std::string> pictures_;
  // The whole folder as relative path and contents, written in the order queued.
  std::vector<std::pair<std::string, Bytes>> files_;
};

}  // namespace

void ExtractSource(const ProgramFile& program, const std::filesystem::path& out_dir) {
  SourceWriter(program).Run(out_dir);
}

}  // namespace mirl::pack
