// Links planted where the programs write: at the final name, at the temporary names the
// programs used to use. Nothing is ever written through them.

#include "hostile_support.h"

namespace mirl::hostile {
namespace {

// Every writer of the project, each with a link at its output's name and at the name its
// temporary file used to have ("NAME.part"), both leading to one outside file.
TEST(PlantedLinks, NoWriterWritesThroughALinkAtItsOutputOrTemporaryName) {
  Workspace w("links");
  const fs::path secret = w.dir / "secret";
  test::WriteHostFile(secret, "secret");
  const fs::path out = w.dir / "out";
  fs::create_directories(out);
  auto plant = [&](const std::string& name) {
    fs::create_symlink(secret, out / name);
    fs::create_symlink(secret, out / (name + ".part"));
  };
  // The reader's shot and sound capture.
  plant("shot.png");
  plant("sound.wav");
  test::WriteHostFile(w.dir / "s.txt", "frames 2\nshot " + (out / "shot.png").string() + "\n");
  fs::create_directories(w.dir / "c");
  const auto reader =
      test::RunProgram(Reader(),
                       {"--headless", "--drive-c", (w.dir / "c").string(), "--script", "s.txt",
                        "--audio-wav", (out / "sound.wav").string()},
                       w.dir);
  EXPECT_EQ(reader.exit_code, 0) << reader.errors;
  // mirlpack extract, every item.
  plant("CIKK.027");
  plant("MIRL#CD.MOD");
  const auto extract =
      test::RunProgram(Packer(), {"extract", Reader().string(), out.string()}, w.dir);
  EXPECT_EQ(extract.exit_code, 0) << extract.errors;
  // dcl.
  test::WriteHostFile(w.dir / "plain", std::string(5000, 'x'));
  plant("packed");
  const auto dcl = test::RunProgram(Dcl(), {"implode", "plain", (out / "packed").string()}, w.dir);
  EXPECT_EQ(dcl.exit_code, 0) << dcl.errors;

  EXPECT_EQ(test::ReadHostFile(secret), "secret");
  for (const char* name : {"shot.png", "sound.wav", "CIKK.027", "MIRL#CD.MOD", "packed"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::is_symlink(out / name)) << "replaced by the written file";
    EXPECT_GT(fs::file_size(out / name), 6u);
    EXPECT_TRUE(fs::is_symlink(out / (std::string(name) + ".part"))) << "an old name, never used";
  }
}

}  // namespace
}  // namespace mirl::hostile
