#pragma once
// What the archival edition holds of one issue: its items unpacked and checked, its pictures
// as PNG files of the site, its font, and the names of the site's files. The pages
// (html_pages.h) and the run (html_site.cpp) are written from it.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "program/program_file.h"
#include "source/pictures.h"

namespace mirl::pack::site {

// The edition's own files. Those in pic/ begin with '_', which no picture name can (a
// directory name is 1 to 8 of A-Z and 0-9), so a picture named MENU, TITLE, ICON00 or
// MIRL0040 is written beside them, never over them.
inline constexpr const char* kFontFile = "mirl8x16.ttf";
inline constexpr const char* kModuleFile = "mirlcd.mod";
inline constexpr const char* kBackdropFile = "pic/_menu.png";
inline constexpr const char* kTitleFile = "pic/_title.png";
inline constexpr const char* kFaviconFile = "pic/_icon.png";
std::string IconFile(int icon);
std::string FullPictureFile(int slot);
std::string PictureFile(const std::string& name);
// The browser edition's module player, in its music folder.
inline constexpr const char* kMusicPlayerScript = "chiptune3.js";

// What the edition holds of the issue, unpacked and checked.
struct Edition {
  const ProgramFile* program = nullptr;
  Palette8 menu_palette{};
  std::map<std::string, std::string> picture_files;  // 12-byte directory key -> pic/NAME.png
  std::map<std::string, std::pair<int, int>> picture_sizes;  // file -> width, height
  std::map<int, Bytes> articles;                             // slot -> text
  std::map<int, std::string> slot_pictures;                  // slot -> pic/_kep040.png
  std::vector<std::pair<std::string, Bytes>> files;          // everything to write
  std::set<int> picture_offsets;                             // left offsets used inside lines
};

// Every item of the issue unpacked and checked, its pictures encoded; throws PackError
// naming the item that is damaged. Without `encode` the items are only checked: `files`
// stays empty (the pictures' sizes and the articles are there).
Edition Collect(const ProgramFile& program, bool encode = true);

// The page of a table-of-contents entry: cikk034.html, kep008.html.
std::string PageFile(int slot, bool article);
// The slot's line of TocText, all 31 bytes, as DrawTitleLine draws it.
Bytes TitleBytes(const data::IssueTables& t, int slot);
// The slot's table-of-contents line as text, trimmed.
std::string SlotTitle(const data::IssueTables& t, int slot);
// The name of an entry's page: its table-of-contents line, or for a blank line its kind
// and slot ("Cikk 034", "Kép 008").
std::string EntryName(const data::IssueTables& t, int slot, bool article);
// One item's bytes; throws PackError naming the item when its stream does not unpack.
Bytes Unpack(const ProgramFile& program, const ArchiveItem& item);
[[noreturn]] void BadPicture(const ProgramFile& program, const ArchiveItem& item,
                             const std::string& why);

}  // namespace mirl::pack::site
