// A program file made by the build itself (mirl_add_issue_program): the reader's image
// with the generated tables compiled in and the archive appended.

#include <gtest/gtest.h>

#include "mirlpack/pack_fixture.h"
#include "program/program_file.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;

using testing::TestProgram;

TEST(RealProgram, BuiltProgramVerifiesAndListsTheFullScreenPicture) {
  ASSERT_TRUE(fs::exists(TestProgram())) << TestProgram() << " is missing (built with the tests)";
  const auto verify = testing::RunMirlpack({"verify", TestProgram().string()});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  const ProgramFile program = LoadProgram(TestProgram());
  // The tables found inside the compiled image are the ones the archive was built with.
  EXPECT_GT(program.record_offset, 0u);
  EXPECT_LT(program.record_offset, program.archive_offset);
  EXPECT_EQ(program.tables->toc_slot_kinds[7], 2);
  std::vector<std::string> names;
  for (const auto& item : program.items) names.push_back(item.name);
  const std::vector<std::string> expected = {"CIKK.005",  "MIRL0007.PCX", "CIKK.025",
                                             "MENU.PCX",  "MIRL.CEL",     "SVGA1.CEL",
                                             "TITLE.PCX", "MIRL#CD.MOD"};
  EXPECT_EQ(names, expected);
  testing::TempDir temp;
  const auto extract = testing::RunMirlpack(
      {"extract", TestProgram().string(), (temp.path() / "x").string(), "--png"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "x" / "MIRL0007.PCX.png"));
}

}  // namespace
}  // namespace mirl::pack
