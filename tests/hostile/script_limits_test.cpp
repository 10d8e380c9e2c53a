// Headless scripts that are no script files (a folder, a device, a FIFO), too large, or too
// large for the memory the reader may use: each is refused with a message and status 2
// before the reader starts.

#include <sys/stat.h>

#include "hostile_support.h"

namespace mirl::hostile {
namespace {

TEST(ScriptLimits, FoldersDevicesAndOversizedScriptsAreRefused) {
  const fs::path dir = test::FreshFolder("hostile-script");
  fs::create_directories(dir / "c");
  fs::create_directories(dir / "a folder");
  test::WriteHostFile(dir / "big.txt", std::string((size_t{16} << 20) + 1, '\n'));
  // Nobody writes to the FIFO: opening it to read would wait for ever.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {(dir / "a folder").string(), "is a folder, not a script file"},
      {"/dev/zero", "the script is larger than 16 MB"},
      {(dir / "big.txt").string(), "the script is larger than 16 MB"},
      {(dir / "fifo").string(), "is a FIFO or socket, not a script file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto r = test::RunProgram(
        Reader(), {"--headless", "--drive-c", (dir / "c").string(), "--script", c.script}, dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.output, "") << "the reader never started";
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.script), std::string::npos) << "names the script: " << r.errors;
  }
}

// A script just under the size limit on a machine with too little memory for it: an
// allocation fails, and the run ends with a message and status 2 instead of an abort.
// (The address sanitizer sets aside more memory for itself than any such limit allows.)
TEST(ScriptLimits, AnAllocationThatFailsIsAMessageAndStatus2) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory limits do not apply under the address sanitizer";
#endif
  const fs::path dir = test::FreshFolder("hostile-memory");
  fs::create_directories(dir / "c");
  test::WriteHostFile(dir / "long.txt", "type " + std::string(size_t{15} << 20, 'x') + "\n");
  const auto r =
      RunLimited("ulimit -v 60000", Reader(),
                 {"--headless", "--drive-c", (dir / "c").string(), "--script", "long.txt"}, dir);
  EXPECT_EQ(r.exit_code, 2) << r.errors;
  EXPECT_EQ(r.errors, "MIRL#CD.EXE: out of memory\n");
}

}  // namespace
}  // namespace mirl::hostile
