// A publisher's path with the built programs alone: a copy of the sample issue is edited
// (an article line and a table-of-contents line), `mirlpack publish` writes it to a program
// file of another name in another folder, and that file, run headless, shows the new
// texts. The expected pixels come from the issue's own font and the packer's conversion of
// the same texts. Every program runs with a PATH that holds no compiler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "program/build.h"
#include "program/program_file.h"
#include "scenario/scenario.h"
#include "source/markup.h"
#include "support/files.h"
#include "support/indexed_png.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using test::IndexedPng;

inline constexpr int kTextColour = 4;  // the reader's text colour at start

// PATH set to one empty folder for the test's programs, so that nothing can reach a compiler.
class NoCompilerPath {
 public:
  explicit NoCompilerPath(const fs::path& empty) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);
  }
  ~NoCompilerPath() { ::setenv("PATH", old_.c_str(), 1); }
  NoCompilerPath(const NoCompilerPath&) = delete;
  NoCompilerPath& operator=(const NoCompilerPath&) = delete;

 private:
  std::string old_;
};

bool CompilerOnPath() {
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const fs::path dir = path.substr(start, end - start);
    for (const char* compiler : {"c++", "cc", "g++", "gcc", "clang", "clang++"}) {
      std::error_code ec;
      if (!dir.empty() && fs::exists(dir / compiler, ec)) return true;
    }
    start = end + 1;
  }
  return false;
}

void ReplaceIn(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = test::ReadHostFile(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file << ": " << from;
  text.replace(at, from.size(), to);
  test::WriteHostFile(file, text);
}

// The code page 852 bytes of one line of source text, as the packer converts it.
pack::Bytes Cp852(const std::string& text) {
  return pack::ConvertText(text, pack::TextKind::kArticle, "expected").bytes;
}

// Whether the glyphs of `bytes` stand at (x, y), `advance` apart: in each 8x16 cell (rows
// 0 to `rows` - 1) exactly the pixels of the set font bits have the text colour.
::testing::AssertionResult TextAt(const IndexedPng& shot, const std::string& font,
                                  const pack::Bytes& bytes, int x, int y, int advance, int rows) {
  if (!shot.error.empty()) return ::testing::AssertionFailure() << shot.error;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int cell_x = x + advance * static_cast<int>(i);
    for (int r = 0; r < rows; ++r) {
      const auto bits = static_cast<uint8_t>(font[16 * size_t{bytes[i]} + static_cast<size_t>(r)]);
      for (int c = 0; c < 8; ++c) {
        const bool ink = ((bits >> (7 - c)) & 1) != 0;
        const bool drawn = shot.at(cell_x + c, y + r) == kTextColour;
        if (ink != drawn) {
          return ::testing::AssertionFailure()
                 << "glyph " << i << " (byte " << int{bytes[i]} << ") at " << cell_x << "," << y
                 << ": pixel (" << cell_x + c << ", " << y + r << ") is "
                 << int{shot.at(cell_x + c, y + r)}
                 << (ink ? ", the font sets it" : ", the font does not set it");
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Publishing, AnEditedCopyPublishedUnderAnotherNameShowsTheNewTexts) {
  const fs::path work = test::FreshFolder("publishing-edited");
  NoCompilerPath path(work / "empty-path");
  ASSERT_FALSE(CompilerOnPath());

  const fs::path issue = work / "my issue";
  fs::copy(test::SourceDir() / "issue", issue, fs::copy_options::recursive);
  const std::string new_title = "Friss hírek a kiadótól";
  const std::string new_line = "Ez a sor új, fordító nélkül került ide.";
  ReplaceIn(issue / "toc.txt", "Hardverhírek     ", new_title);
  ReplaceIn(issue / "articles" / "27.txt", "Kedves Olvasóink!", new_line);

  const fs::path program = work / "kiadás" / "Magazin 1995-3.run";
  fs::create_directories(program.parent_path());
  const auto publish =
      test::RunProgram(scenario::Packer(), {"publish", issue.string(), program.string()}, work);
  ASSERT_EQ(publish.exit_code, 0) << publish.errors;

  // The settings: ET4000, music off, so that no first-run question is asked.
  test::WriteHostFile(work / "c" / "MIRL#CD" / "MIRL#CD.CFG", std::string("\x03\x00\x2e\x00", 4));
  const fs::path menu = work / "menu.png", article = work / "article.png";
  test::WriteHostFile(work / "script.txt", std::string(scenario::kToMenu) + "shot " +
                                               menu.string() + "\nkey Enter\nframes 5\nshot " +
                                               article.string() + "\n");
  const auto run = test::RunProgram(program,
                                    {"--headless", "--drive-c", (work / "c").string(), "--script",
                                     (work / "script.txt").string()},
                                    work);
  ASSERT_EQ(run.exit_code, 0) << run.errors;

  const std::string font = test::ReadHostFile(issue / "font" / "mirl8x16.bin");
  ASSERT_EQ(font.size(), 4096u);
  // Slot 28: the right column's row 8 on the first page (x = 330, y = 100 + 16 * 8);
  // glyphs 9 pixels apart.
  const IndexedPng menu_shot = test::ReadIndexedPng(menu.string());
  EXPECT_TRUE(TextAt(menu_shot, font, Cp852(new_title), 330, 228, 9, 16));
  EXPECT_FALSE(TextAt(menu_shot, font, Cp852("Hardverhírek"), 330, 228, 9, 16));  // the old title
  // Article 27, line 2 of its first page (x = 10, y = 100 + 15 * 2); glyphs 8 pixels apart,
  // rows 0 to 14 (the next line starts one row before the cell's end).
  EXPECT_TRUE(
      TextAt(test::ReadIndexedPng(article.string()), font, Cp852(new_line), 10, 130, 8, 15));
}

// Each sample issue taken apart by extract --source and published back with its own
// program as the reader gives that program again, byte for byte.
TEST(Publishing, ExtractSourceOfEachSampleProgramPublishesItByteForByte) {
  for (const fs::path& sample : {scenario::SampleProgram(), scenario::SecondSampleProgram()}) {
    SCOPED_TRACE(sample.string());
    const fs::path work = test::FreshFolder("publishing-roundtrip");
    NoCompilerPath path(work / "empty-path");
    ASSERT_FALSE(CompilerOnPath());
    const auto extract =
        test::RunProgram(scenario::Packer(),
                         {"extract", sample.string(), (work / "src").string(), "--source"}, work);
    ASSERT_EQ(extract.exit_code, 0) << extract.errors;
    EXPECT_NE(extract.output.find("publishes back to the same archive and tables"),
              std::string::npos)
        << extract.output << extract.errors;
    const fs::path back = work / "back.exe";
    const auto publish = test::RunProgram(
        scenario::Packer(),
        {"publish", (work / "src").string(), back.string(), "--reader", sample.string()}, work);
    ASSERT_EQ(publish.exit_code, 0) << publish.errors;
    // The second sample warns of nothing.
    if (sample == scenario::SecondSampleProgram()) {
      EXPECT_NE(publish.output.find("0 warning(s)"), std::string::npos) << publish.output;
    }
    const pack::ProgramFile original = pack::LoadProgram(sample);
    const pack::ProgramFile published = pack::LoadProgram(back);
    EXPECT_TRUE(
        std::equal(original.file.begin() + static_cast<std::ptrdiff_t>(original.archive_offset),
                   original.file.end(),
                   published.file.begin() + static_cast<std::ptrdiff_t>(published.archive_offset),
                   published.file.end()));
    EXPECT_EQ(std::memcmp(original.tables.get(), published.tables.get(), sizeof(data::IssueTables)),
              0);
    EXPECT_TRUE(original.file == published.file) << "the whole program file, reader included";
  }
}

}  // namespace
}  // namespace mirl
