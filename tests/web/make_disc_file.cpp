// Writes an issue as the DOS program file of the disc, for the browser tests that drop such a
// file on the page:   make_disc_file PROGRAM OUT [--without-palette]
// PROGRAM is a program file of ours; OUT gets its tables in a DOS program's image among
// decoys, and its archive packed as the disc's, appended. --without-palette leaves the menu
// palette's table out (the reading then takes the backdrop's palette, and says so).

#include <cstdio>
#include <exception>
#include <fstream>
#include <string_view>

#include "support/disc_program_maker.h"

int main(int argc, char** argv) {
  const bool without_palette = argc == 4 && std::string_view(argv[3]) == "--without-palette";
  if (argc != 3 && !without_palette) {
    std::fprintf(stderr, "usage: make_disc_file PROGRAM OUT [--without-palette]\n");
    return 2;
  }
  try {
    const mirl::test::DiscIssue issue = mirl::test::IssueOfProgramFile(argv[1]);
    mirl::test::DiscLayout layout;
    if (without_palette) layout.missing = mirl::test::DiscTable::kMenuPalette;
    const mirl::test::DiscBytes file =
        mirl::test::MakeDiscProgram(*issue.tables, issue.archive, layout);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_disc_file: %s: cannot be written\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_disc_file: %s\n", e.what());
    return 1;
  }
  return 0;
}
