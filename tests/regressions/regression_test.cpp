// The fuzz targets' kept inputs in the ordinary test suite: each seed and each input that
// once made a target fail runs through the target's FuzzOne, whose checks stop the test
// program on a broken invariant as the sanitizers stop it on a bad access.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using mirl::fuzz::FuzzFunction;

struct Target {
  const char* name;
  FuzzFunction fuzz_one;
};

const Target kTargets[] = {
    {"explode", &mirl::fuzz::explode::FuzzOne},
    {"pcx", &mirl::fuzz::pcx::FuzzOne},
    {"cel", &mirl::fuzz::cel::FuzzOne},
    {"article", &mirl::fuzz::article::FuzzOne},
    {"toc", &mirl::fuzz::toc::FuzzOne},
    {"program", &mirl::fuzz::program::FuzzOne},
    {"settings", &mirl::fuzz::settings::FuzzOne},
    {"pack_list", &mirl::fuzz::pack_list::FuzzOne},
    {"pack_sources", &mirl::fuzz::pack_sources::FuzzOne},
    {"dos_names", &mirl::fuzz::dos_names::FuzzOne},
    {"script", &mirl::fuzz::script::FuzzOne},
    {"disc", &mirl::fuzz::disc::FuzzOne},
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KeptInputs : public testing::TestWithParam<Target> {};

TEST_P(KeptInputs, RunThroughTheTarget) {
  const Target& target = GetParam();
  const fs::path source = MIRL_SOURCE_DIR;
  const auto seeds = FilesIn(source / "fuzz" / "corpus" / target.name);
  const auto findings = FilesIn(source / "tests" / "regressions" / target.name);
  ASSERT_FALSE(seeds.empty()) << "no seed inputs for " << target.name;
  for (const auto* files : {&seeds, &findings}) {
    for (const auto& file : *files) {
      SCOPED_TRACE(file.string());
      const auto bytes = ReadAll(file);
      target.fuzz_one(bytes.data(), bytes.size());
    }
  }
}

std::string TargetName(const testing::TestParamInfo<Target>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, testing::ValuesIn(kTargets), TargetName);

}  // namespace
