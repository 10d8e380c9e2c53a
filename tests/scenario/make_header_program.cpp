// Writes a copy of a program file whose items are packed again, the k-th stream of the
// archive with the k-th of the six headers in turn (binary or coded literals; 1, 2 or 4 KB
// dictionary), and whose tables point at the new offsets. Bytes between the streams (the
// "TN" markers) stay as they are.
//   scenario_make_header_program IN OUT

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "dcl/implode.h"
#include "program/build.h"
#include "program/program_file.h"

int main(int argc, char** argv) {
  using namespace mirl;
  if (argc != 3) {
    std::fprintf(stderr, "usage: scenario_make_header_program IN OUT\n");
    return 2;
  }
  try {
    const pack::ProgramFile program = pack::LoadProgram(argv[1]);
    std::set<uint32_t> starts;
    for (const auto& item : program.items) starts.insert(item.offset);
    // Old archive offset -> new, for every stream start and every byte between streams.
    std::map<uint32_t, uint32_t> moved;
    pack::Bytes archive;
    uint32_t at = 0;
    unsigned header = 0;
    const uint8_t* old_archive = program.Archive();
    const auto old_size = static_cast<uint32_t>(program.ArchiveSize());
    while (at < old_size) {
      moved[at] = static_cast<uint32_t>(archive.size());
      if (starts.count(at) == 0) {
        archive.push_back(old_archive[at++]);
        continue;
      }
      const pack::UnpackedStream stream = pack::UnpackStream(old_archive + at, old_size - at);
      if (!stream.ok)
        throw std::runtime_error("stream at " + std::to_string(at) + ": " + stream.problem);
      const dcl::ImplodeOptions options{
          header / 3 == 0 ? dcl::LiteralMode::kBinary : dcl::LiteralMode::kAscii,
          1u << (header % 3), dcl::kBestLevel};
      const auto packed = dcl::Implode(stream.data, options);
      archive.insert(archive.end(), packed.begin(), packed.end());
      header = (header + 1) % 6;
      at += static_cast<uint32_t>(stream.consumed);
    }
    moved[at] = static_cast<uint32_t>(archive.size());

    data::IssueTables tables = *program.tables;
    auto& index = tables.archive_index;
    const uint32_t old_section = index.pictureSectionOffset;
    index.negatedSize = -static_cast<int32_t>(archive.size());
    index.menuPictureOffset = moved.at(index.menuPictureOffset);
    index.pictureSectionOffset = moved.at(old_section);
    index.titlePictureOffset = moved.at(index.titlePictureOffset);
    index.moduleOffset = moved.at(index.moduleOffset);
    for (uint32_t slot = 0; slot < tables.toc_lines; ++slot) {
      if (tables.toc_slot_kinds[slot] != 0) {
        tables.toc_slot_offsets[slot] = moved.at(tables.toc_slot_offsets[slot]);
      }
    }
    for (uint32_t i = 0; i < tables.picture_count; ++i) {
      auto& entry = tables.picture_directory[i];
      entry.offset = moved.at(old_section + entry.offset) - index.pictureSectionOffset;
    }

    pack::Bytes file(program.file.begin(),
                     program.file.begin() + static_cast<std::ptrdiff_t>(program.archive_offset));
    const pack::Bytes record = pack::TablesBytes(tables);
    std::copy(record.begin(), record.end(),
              file.begin() + static_cast<std::ptrdiff_t>(program.record_offset));
    file.insert(file.end(), archive.begin(), archive.end());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string(argv[2]) + ": write failed");
    // Runnable as the program it copies.
    std::filesystem::permissions(argv[2], std::filesystem::status(argv[1]).permissions());
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "scenario_make_header_program: %s\n", problem.what());
    return 1;
  }
  return 0;
}
