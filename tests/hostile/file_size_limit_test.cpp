// A file-size limit (ulimit -f) is a full disk: no program dies of SIGXFSZ, none leaves a
// temporary file, and what was there before stays.

#include "hostile_support.h"

namespace mirl::hostile {
namespace {

// 16 KB: smaller than the module and the bigger pictures, larger than a settings file.
constexpr const char* kLimit = "ulimit -f 16";

// Bytes that do not pack smaller (a fixed pseudo-random sequence).
std::string NoiseBytes(size_t count) {
  std::string out(count, '\0');
  uint32_t state = 24;
  for (char& c : out) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

TEST(FileSizeLimit, TheReaderTreatsItAsAFullDisk) {
  Workspace w("fsize-reader");
  const fs::path folder = w.dir / "c" / "MIRL#CD";
  fs::create_directories(folder);
  const auto r = RunLimited(kLimit, Reader(),
                            {"--headless", "--drive-c", (w.dir / "c").string(), "--", "M"}, w.dir);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_FALSE(fs::exists(folder / "MIRL#CD.MOD")) << "the module does not fit: not saved";
  EXPECT_EQ(test::NamesEndingIn(folder, "$$$"), std::vector<std::string>{});
}

TEST(FileSizeLimit, MirlpackAndDclSayTheDiskIsFullAndLeaveNoTemporaryFile) {
  Workspace w("fsize-tools");
  const fs::path out = w.dir / "out";
  fs::create_directories(out);
  test::WriteHostFile(out / "MIRL#CD.MOD", "kept");
  const auto extract =
      RunLimited(kLimit, Packer(), {"extract", Reader().string(), out.string()}, w.dir);
  EXPECT_EQ(extract.exit_code, 1) << extract.errors;
  EXPECT_NE(extract.errors.find("the disk is full"), std::string::npos) << extract.errors;
  EXPECT_EQ(test::ReadHostFile(out / "MIRL#CD.MOD"), "kept");

  test::WriteHostFile(w.dir / "plain", std::string(40000, 'x'));
  const auto packed =
      test::RunProgram(Dcl(), {"implode", "--level", "0", "plain", "big.imp"}, w.dir);
  ASSERT_EQ(packed.exit_code, 0) << packed.errors;
  const auto unpacked =
      RunLimited(kLimit, Dcl(), {"explode", "big.imp", (out / "big").string()}, w.dir);
  EXPECT_EQ(unpacked.exit_code, 1) << unpacked.errors;
  EXPECT_NE(unpacked.errors.find("big: cannot be written: the disk is full"), std::string::npos)
      << unpacked.errors;
  EXPECT_FALSE(fs::exists(out / "big"));
  test::WriteHostFile(w.dir / "noise", NoiseBytes(40000));
  const auto imploded =
      RunLimited(kLimit, Dcl(), {"implode", "noise", (out / "noise.imp").string()}, w.dir);
  EXPECT_EQ(imploded.exit_code, 1) << imploded.errors;
  EXPECT_NE(imploded.errors.find("noise.imp: cannot be written: the disk is full"),
            std::string::npos)
      << imploded.errors;
  EXPECT_FALSE(fs::exists(out / "noise.imp"));
  EXPECT_EQ(test::NamesEndingIn(out, ".part"), std::vector<std::string>{});
}

}  // namespace
}  // namespace mirl::hostile
