// Writes the picture viewer's test issue into a folder; the build packs it into a program
// file (VIEW#CD.EXE) for the scenario tests.

#include <cstdio>

#include "mirlpack/pack_fixture.h"
#include "scenario/viewer_issue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_viewer_issue DIR\n");
    return 2;
  }
  using namespace mirl::pack::testing;
  Files files = SmallIssue();
  files["art/full.png"] = IndexedPng(640, 480, mirl::scenario::FullPicturePixel);
  files["art/low.png"] = IndexedPng(320, 200, mirl::scenario::LowPicturePixel);
  // The pictures' title lines (slot 7 is a rule in the small issue).
  SetTocLine(files, 7, "Teljes képernyős kép");
  SetTocLine(files, 8, "Kis kép");
  files["issue.txt"] += "entry 7 picture art/full.png\nentry 8 picture art/low.png\n";
  WriteIssue(argv[1], files);
  return 0;
}
