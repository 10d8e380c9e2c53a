// Linked into every test program: settles the temporary folders of tests/support/temp_folders.h
// at the end of each test and of the program, keeping those of failed tests.

#include <gtest/gtest.h>

#include "support/temp_folders.h"

namespace mirl::test {

namespace {

bool RunningTestFailed() {
  const auto* unit = ::testing::UnitTest::GetInstance();
  const auto* test = unit->current_test_info();
  return test != nullptr ? test->result()->Failed() : unit->Failed();
}

class TempFolderListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    SettleAll(temp_folders::PendingFolders().test, test.result()->Failed());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    SettleAll(temp_folders::PendingFolders().test, unit.Failed());
    SettleAll(temp_folders::PendingFolders().program, unit.Failed());
  }

  static void SettleAll(std::vector<std::filesystem::path>& folders, bool failed) {
    for (const auto& dir : folders) temp_folders::Settle(dir, failed);
    folders.clear();
  }
};

[[maybe_unused]] const bool kInstalled = [] {
  temp_folders::g_failed = &RunningTestFailed;
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempFolderListener);
  return true;
}();

}  // namespace

}  // namespace mirl::test
