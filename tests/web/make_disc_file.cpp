// Writes an issue as the DOS program file of the disc, for the browser tests that drop such a
// file on the page:   make_disc_file PROGRAM OUT
// PROGRAM is a program file of ours; OUT gets its tables in a DOS program's image among
// decoys, and its archive packed as the disc's, appended.

#include <cstdio>
#include <exception>
#include <fstream>

#include "support/disc_program_maker.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_disc_file PROGRAM OUT\n");
    return 2;
  }
  try {
    const mirl::test::DiscIssue issue = mirl::test::IssueOfProgramFile(argv[1]);
    const mirl::test::DiscBytes file = mirl::test::MakeDiscProgram(*issue.tables, issue.archive);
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
