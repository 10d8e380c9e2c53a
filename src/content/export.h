#pragma once
// Unpacking items into files in "C:\MIRL#CD": the music module, and articles and pictures
// picked in the export mode.

#include <cstdint>
#include <string>

#include "data/issue_format.h"
#include "platform/dos.h"

namespace mirl {

struct Program;

// The unpacked music module: written here, looked for at start-up, played by the music.
inline constexpr const char* kModuleFile = data::kModulePath.data();

// Writes "C:\MIRL#CD\MIRL#CD.MOD", printing one dot per 4 KB chunk.
void UnpackModuleToDisk(Program& p);
// Saves the article / full-screen picture of `slot` as "C:\MIRL#CD\CIKK.nnn" /
// "C:\MIRL#CD\MIRL0nnn.PCX", the digits taken from CurrentSlot.
void ExportArticle(Program& p, uint16_t slot);
void ExportPicture(Program& p, uint16_t slot);
// The file name, without its folder, that the export of `slot` (CurrentSlot, below
// data::kMaxTocLines) gets: "CIKK.nnn" for an article, "MIRL0nnn.PCX" for a picture.
std::string ExportFileName(uint16_t slot, bool picture);

// DEVIATION: every file the program writes is written under a temporary name first and
// gets its own name only when it is complete, so a failed or interrupted write never
// leaves a partial file under the final name (a module a later start takes for complete,
// a half-written settings file, a broken export). The temporary name is unique (DOS
// function 5Ah), so that several readers sharing drive C: never write into each other's
// files. Creates it in "C:\MIRL#CD" and keeps its name in the content state.
platform::DosResult CreateTemporaryFile(Program& p);
// Gives the closed temporary file `final_name` when it is `complete`, replacing a file of
// that name; otherwise, or when the rename fails, removes it.
void FinishTemporaryFile(Program& p, const char* final_name, bool complete);

}  // namespace mirl
