// build/dcl: packs and unpacks files; a damaged stream leaves no output file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dcl/dcl_test_support.h"
#include "support/temp_folders.h"

namespace mirl::dcl {
namespace {

namespace fs = std::filesystem;

// Each test drives the built command-line tool as a separate process in a folder of its own, so
// what it checks are exit codes, the files left behind and the text on stderr.
class DclTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build names the tool; MIRL_BINARY_DIR points at another build's.
    const char* binary_dir = std::getenv("MIRL_BINARY_DIR");
    tool_ = binary_dir != nullptr ? fs::path(binary_dir) / "dcl" : fs::path(MIRL_DCL_TOOL);
    // A failed assertion here returns before folder_ is set and skips the test body, but TearDown
    // still runs; that is why it checks for an empty folder_.
    ASSERT_TRUE(fs::exists(tool_)) << tool_;
    folder_ =
        fs::temp_directory_path() /
        ("dcl_tool_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run under the same name would upset the checks for absent files and
    // the file count.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) test::temp_folders::Settle(folder_, HasFailure());
  }

  // The command goes through the shell unquoted, so arguments may hold redirections and paths must
  // hold no spaces. Each call overwrites stderr.txt, so read it before the next call.
  int Run(const std::string& arguments) {
    const std::string command =
        tool_.string() + " " + arguments + " 2>" + (folder_ / "stderr.txt").string();
    const int status = std::system(command.c_str());
    // A tool ended by a signal gives -1, which keeps a crash apart from the exit code 1 expected
    // for a bad stream.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty.
  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts stderr.txt too, once Run has been called.
  size_t FilesInFolder() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  fs::path tool_;
  fs::path folder_;
};

TEST_F(DclTool, RoundTripsAFileInEveryMode) {
  const auto data = testing::MakeContent(testing::Content::kText, 70000);
  WriteFile(Path("in.txt"), data);
  for (const char* options : {"", "--ascii", "--dict 1", "--ascii --dict 2 --level 0", "--level 5",
                              "--binary --level 5"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Run(std::string("implode ") + options + " " + Path("in.txt") + " " + Path("in.dcl")),
              0);
    // Explode takes no options: literal mode and dictionary size come from the stream's header.
    ASSERT_EQ(Run("explode " + Path("in.dcl") + " " + Path("out.txt")), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")), data);
  }
}

// At the best level the header is chosen unless an option fixes it; the lower levels keep
// binary literals and 4 KB.
TEST_F(DclTool, TheBestLevelChoosesTheHeaderUnlessItIsGiven) {
  WriteFile(Path("in.txt"), testing::MakeContent(testing::Content::kText, 30000));
  struct Case {
    const char* options;
    // The first two bytes of the stream. The dictionary byte 4, 5 or 6 stands for 1, 2 or 4 KB, so
    // "--dict 1" expects 4.
    uint8_t literals, dictionary;
  };
  for (const Case& c :
       {Case{"--level 5", 1, 6}, Case{"--level 9 --binary", 0, 6}, Case{"--level 5 --dict 1", 1, 4},
        Case{"--level 4", 0, 6}, Case{"--ascii --dict 2", 1, 5}}) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(
        Run(std::string("implode ") + c.options + " " + Path("in.txt") + " " + Path("in.dcl")), 0);
    const auto packed = ReadFile(Path("in.dcl"));
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], c.literals);
    EXPECT_EQ(packed[1], c.dictionary);
  }
  EXPECT_NE(Run("implode --ascii --binary " + Path("in.txt") + " " + Path("in.dcl")), 0);
}

TEST_F(DclTool, StandardInputAndOutput) {
  const auto data = testing::MakeContent(testing::Content::kRandom, 5000);
  WriteFile(Path("in.bin"), data);
  ASSERT_EQ(Run("implode - - <" + Path("in.bin") + " >" + Path("in.dcl")), 0);
  ASSERT_EQ(Run("explode - - <" + Path("in.dcl") + " >" + Path("out.bin")), 0);
  EXPECT_EQ(ReadFile(Path("out.bin")), data);
}

TEST_F(DclTool, DamagedStreamLeavesNoOutput) {
  // Far more than one chunk is unpacked before the stream breaks off.
  const auto data = testing::MakeContent(testing::Content::kText, 50000);
  WriteFile(Path("in.txt"), data);
  ASSERT_EQ(Run("implode " + Path("in.txt") + " " + Path("in.dcl")), 0);
  auto packed = ReadFile(Path("in.dcl"));
  // The end code takes 16 bits and at most 7 bits pad the last byte, so dropping 3 bytes (24 bits)
  // removes all of it and the decoder runs out of input.
  packed.resize(packed.size() - 3);
  WriteFile(Path("cut.dcl"), packed);
  // Removed so that the final count covers only what the failing explode leaves beside its input.
  fs::remove(Path("in.txt"));
  fs::remove(Path("in.dcl"));

  EXPECT_EQ(Run("explode " + Path("cut.dcl") + " " + Path("out.txt")), 1);
  EXPECT_FALSE(fs::exists(Path("out.txt")));
  const auto message = ReadFile(Path("stderr.txt"));
  const std::string text(message.begin(), message.end());
  EXPECT_NE(text.find("input ended"), std::string::npos) << text;
  // The reported offset is the cut file's full length, since all input was consumed before the
  // error.
  EXPECT_NE(text.find("offset " + std::to_string(packed.size())), std::string::npos) << text;
  EXPECT_EQ(FilesInFolder(), 2u);  // cut.dcl and stderr.txt: no temporary file left
}

TEST_F(DclTool, BadHeaderIsReported) {
  // Literal mode 0 is valid; the dictionary byte 9 lies outside 4 to 6.
  WriteFile(Path("bad.dcl"), testing::Bytes({0x00, 0x09, 0x80, 0x7F}));
  EXPECT_EQ(Run("explode " + Path("bad.dcl") + " " + Path("out")), 1);
  EXPECT_FALSE(fs::exists(Path("out")));
  const auto message = ReadFile(Path("stderr.txt"));
  EXPECT_NE(std::string(message.begin(), message.end()).find("header"), std::string::npos);
}

TEST_F(DclTool, MissingInputFails) {
  // Any nonzero status will do here, whereas a damaged stream must give exactly 1.
  EXPECT_NE(Run("explode " + Path("nothing") + " " + Path("out")), 0);
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
}  // namespace mirl::dcl
