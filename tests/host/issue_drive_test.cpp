// Taking over the drive C: that all issues shared before: a step that fails leaves both
// folders as they were, so that the next start tries again.
#include "host/issue_drive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folders.h"

namespace mirl::test {
namespace {

namespace fs = std::filesystem;

TEST(SharedDriveC, AFailedCopyOfTheAnswersLeavesNoFolderAndIsTriedAgain) {
  const TempFolder data("mirl-adopt");
  const fs::path shared = data.path() / "C";
  const fs::path own = data.path() / "issues" / "second-issue" / "C";
  fs::create_directories(shared / "MIRL#CD");
  const std::string answers(64, 'A');
  WriteHostFile(shared / "MIRL#CD" / "MIRL#CD.CFG", answers);
  WriteHostFile(shared / "MIRL#CD" / "MIRL#CD.MOD", "another issue's module");
  const std::vector<uint8_t> ours = {'o', 'u', 'r', 's'};
  const host::ModuleSource module = [&ours] { return &ours; };

  // A file-size limit below the answers' size: their copy cannot be written.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = before;
  tight.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const host::DriveAdoption failed = host::AdoptEarlierDriveC(shared, own, module);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(failed.step, host::DriveAdoption::Step::kNone);
  EXPECT_FALSE(fs::exists(fs::symlink_status(own))) << "a half-made drive C: stayed";
  EXPECT_EQ(ReadHostFile(shared / "MIRL#CD" / "MIRL#CD.CFG"), answers);

  const host::DriveAdoption taken = host::AdoptEarlierDriveC(shared, own, module);
  EXPECT_EQ(taken.step, host::DriveAdoption::Step::kAnswersCopied);
  EXPECT_EQ(taken.answers, shared / "MIRL#CD" / "MIRL#CD.CFG");
  EXPECT_NE(host::DescribeAdoption(taken, shared, own).find("were copied"), std::string::npos);
  EXPECT_EQ(ReadHostFile(own / "MIRL#CD" / "MIRL#CD.CFG"), answers);
  EXPECT_EQ(ReadHostFile(shared / "MIRL#CD" / "MIRL#CD.CFG"), answers);
}

}  // namespace
}  // namespace mirl::test
