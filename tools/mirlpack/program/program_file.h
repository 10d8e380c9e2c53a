#pragma once
// Reading a built program file: the data tables found by their signature, the archive
// found from the file's end, and the items that the tables point at.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "data/disc_program.h"
#include "data/issue_file.h"
#include "data/issue_tables.h"
#include "data/tables_check.h"

namespace mirl::pack {

using ItemKind = data::ArchiveItemKind;
const char* ItemKindName(ItemKind kind);

struct ArchiveItem {
  ItemKind kind = ItemKind::kArticle;
  std::string name;     // CIKK.027, MIRL0040.PCX, MENU.PCX, MIRL.CEL, TITLE.PCX, MIRL#CD.MOD
  uint32_t offset = 0;  // archive offset of the stream
  uint32_t packed = 0;  // bytes up to the next item's start (or the archive's end)
  int slot = -1;        // table-of-contents slot, for articles and slot pictures
  int picture = -1;     // directory entry, for CEL pictures
};

struct ProgramFile {
  std::string shown_name;
  Bytes file;
  size_t record_offset = 0;  // where the tables start in the file
  size_t record_bytes = 0;   // the record's length there (shorter when made before the identity)
  std::unique_ptr<data::IssueTables> tables;  // today's layout, whatever the file's record

  size_t archive_offset = 0;            // file offset of the archive's first byte
  std::vector<ArchiveItem> items;       // archive order
  std::vector<std::string> name_notes;  // directory names that had to be replaced

  // The DOS program file of a disc: its tables found by structure in its image (it has no
  // tables record, so record_offset and record_bytes are 0), where each was found, and what
  // the reading made do with (a menu palette taken from the backdrop).
  bool disc = false;
  data::DiscTablePlaces disc_places;
  std::vector<std::string> notes;

  const uint8_t* Archive() const { return file.data() + archive_offset; }
  size_t ArchiveSize() const { return file.size() - archive_offset; }
};

// Reads the file, finds and checks the tables and the archive, and lists the items. A DOS
// program file of a disc is read with its tables found by structure (data/disc_program.h).
// Throws PackError ("NAME: offset N: what") for a file that is not a program of an issue,
// whose tables are inconsistent, that is shorter or longer than its tables describe (one
// message saying by how much), or whose tables describe more items than its archive can
// hold.
ProgramFile LoadProgram(const std::filesystem::path& path);
ProgramFile ParseProgram(Bytes file, const std::string& shown_name);

// Finds the tables record in a file; returns its offset or throws. With `with_archive`
// the archive the record describes must follow it in the file.
size_t FindTablesRecord(const Bytes& file, const std::string& shown_name, bool with_archive);

struct UnpackedStream {
  bool ok = false;
  std::string problem;    // the explode status when not ok
  uint64_t consumed = 0;  // bytes of input the stream occupies
  uint64_t size = 0;      // bytes it unpacked to (also when they were only counted)
  Bytes data;
};

// The most one stream may unpack to: four times the largest module the format allows,
// 250 times an article's limit.
inline constexpr size_t kMaxStreamBytes = size_t{16} << 20;

// Explodes one stream starting at `data`, reading at most `size` bytes.
UnpackedStream UnpackStream(const uint8_t* data, size_t size, size_t max_output = kMaxStreamBytes);
// Explodes the stream at archive offset `offset` only to count its bytes (`data` stays
// empty; `size` holds the count).
UnpackedStream CountStream(const ProgramFile& program, uint32_t offset);

// What all the streams of a program file may unpack to together: a multiple of the
// archive's size (with a floor for small archives), so that a crafted file whose tables
// point many times at one stream cannot make list, verify or extract work or write without
// end. A sound issue unpacks to a few times its archive.
inline constexpr uint64_t kOutputPerArchiveByte = 64;
inline constexpr uint64_t kMinOutputAllowance = uint64_t{16} << 20;
uint64_t OutputAllowance(const ProgramFile& program);

// `list`: each item with what it unpacks to, or why it does not unpack. Each distinct
// stream is unpacked once, counted and not kept.
struct ListedItem {
  const ArchiveItem* item = nullptr;
  bool ok = false;
  uint64_t unpacked = 0;
  std::string problem;  // "CIKK.030 at archive offset 4790: stream does not unpack: ..."
};
std::vector<ListedItem> ListProgram(const ProgramFile& program);

// `verify`: every problem found, empty when the program is sound.
std::vector<std::string> VerifyProgram(const ProgramFile& program);

// `extract`: writes the items (and with the options their PNG and UTF-8 forms) to
// `out_dir`; every item is unpacked and checked before anything is written, then unpacked
// again straight into its file (nothing is held but the item being written). Names that
// are not plain picture names (a path, a name used twice, a device name such as CON or
// LPT1 on Windows) are written as PICnnn.CEL.
struct ExtractOptions {
  bool png = false;
  bool utf8 = false;
};
void ExtractProgram(const ProgramFile& program, const std::filesystem::path& out_dir,
                    const ExtractOptions& options);

// `append`: IMAGE + ARCHIVE -> OUT, written through a temporary file; checks that the
// image's tables describe an archive of this length.
void AppendArchive(const std::filesystem::path& image, const std::filesystem::path& archive,
                   const std::filesystem::path& out);

}  // namespace mirl::pack
