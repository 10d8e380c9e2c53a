// Writes the packer tests' small issue, with a full-screen picture entry at slot 7, into
// a folder, with its name, number and date; the build packs it into a real program file
// (TEST#CD.EXE) for the tests.

#include <cstdio>

#include "mirlpack/pack_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_issue DIR\n");
    return 2;
  }
  using namespace mirl::pack::testing;
  Files files = SmallIssue();
  files["art/full.png"] = IndexedPng(640, 480, [](uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x / 64) * 16 + y / 48);
  });
  // Slot 7 (a rule in the small issue) becomes the picture's title line.
  SetTocLine(files, 7, "Teljes képernyős kép");
  files["issue.txt"] += "entry 7 picture art/full.png\n";
  // Its identity, with a letter beyond ASCII, a blank and a leap day.
  files["issue.txt"] +=
      "name    Teszt Újság   # the issue's name\nnumber  1996/2\ndate    1996-02-29\n";
  WriteIssue(argv[1], files);
  return 0;
}
