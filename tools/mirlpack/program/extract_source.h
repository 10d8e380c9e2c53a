#pragma once
// `mirlpack extract PROGRAM OUT --source`: a complete issue folder made from a program
// file, so that a publisher can go on from an issue they have only as a program file.
// `mirlpack publish` (or `build`) turns the folder back into the same archive and tables.

#include <filesystem>

#include "program/program_file.h"

namespace mirl::pack {

// Writes, into `out_dir` (new or empty): issue.txt, toc.txt (entries attached to their
// lines), articles/NNN.txt (UTF-8, the markup notation), pictures/NAME.png, icons/,
// art/menu.png, art/title.png and art/slotNNN.png (indexed PNG with the issue palette),
// art/issue.pal (JASC-PAL), font/font.bin and music/module.mod. Every item is unpacked
// and checked before anything is written; throws PackError otherwise.
void ExtractSource(const ProgramFile& program, const std::filesystem::path& out_dir);

}  // namespace mirl::pack
