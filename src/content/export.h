#pragma once
// Unpacking items into files in "C:\MIRL#CD": the music module, and articles and pictures
// picked in the export mode.

#include <cstdint>

namespace mirl {

struct Program;

// Writes "C:\MIRL#CD\MIRL#CD.MOD", printing one dot per 4 KB chunk.
void UnpackModuleToDisk(Program& p);
// Saves the article / full-screen picture of `slot` as "C:\MIRL#CD\CIKK.nnn" /
// "C:\MIRL#CD\MIRL0nnn.PCX", the digits taken from CurrentSlot.
void ExportArticle(Program& p, uint16_t slot);
void ExportPicture(Program& p, uint16_t slot);

}  // namespace mirl
