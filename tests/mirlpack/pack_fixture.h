#pragma once
// A tiny valid issue, built in memory as the files of its folder, for the packer's tests:
// each test changes what it needs and writes the folder into a temporary directory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/io.h"
#include "program/build.h"
#include "source/png_io.h"
#include "support/temp_folders.h"

namespace mirl::pack::testing {

using Files = std::map<std::string, std::string>;  // path in the folder -> content

// The test palette: 256 distinct colours, each component a 6-bit value expanded to 8 bits,
// so that the menu palette shows exactly the issue palette.
Palette8 TestPalette();
std::string JascText(const Palette8& palette);

// An indexed PNG with the test palette; pixel (x, y) = pattern(x, y).
std::string IndexedPng(uint32_t width, uint32_t height, uint8_t (*pattern)(uint32_t, uint32_t));
std::string IndexedPngOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);

// The issue: 40 table-of-contents lines (one page), articles at slots 5 and 25, the logo
// picture MIRL on row 3 of the left column, another picture SVGA1 in an article.
Files SmallIssue();

// Replaces line `line` (from 0) of the issue's toc.txt with `text`.
void SetTocLine(Files& files, size_t line, const std::string& text);

// Writes the files under `dir` (made fresh).
void WriteIssue(const std::filesystem::path& dir, const Files& files);

// Writes the files under `dir` and builds the issue from there.
BuiltIssue BuildFiles(const Files& files, const std::filesystem::path& dir);

#ifdef MIRL_BINARY_DIR
// The test issue as a real program file, made by the build (tests/mirlpack/CMakeLists.txt).
inline std::filesystem::path TestProgram() {
  return std::filesystem::path(MIRL_BINARY_DIR) / "tests" / "mirlpack" / "TEST#CD.EXE";
}
#endif

// A fresh, empty temporary folder, removed when the object goes (kept when the test failed).
class TempDir : public test::TempFolder {
 public:
  TempDir() : TempFolder("mirlpack") {}
};

// Runs build/mirlpack with the arguments; returns the exit status and what it printed.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
// `limits` (shell commands such as "ulimit -v 262144") are set for the run first.
RunResult RunMirlpack(const std::vector<std::string>& arguments, const std::string& limits = "");

// A program file as the build makes one: some image bytes, the tables, the archive.
Bytes SyntheticProgram(const Bytes& tables_record, const Bytes& archive);

std::string ReadText(const std::filesystem::path& path);
Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace mirl::pack::testing
