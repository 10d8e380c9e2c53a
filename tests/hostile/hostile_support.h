#pragma once
// A folder for one hostile-host test, and the programs it runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"

namespace mirl::hostile {

namespace fs = std::filesystem;

inline fs::path Reader() { return test::BinaryDir() / "MIRL#CD.EXE"; }
inline fs::path Packer() { return test::BinaryDir() / "mirlpack"; }
inline fs::path Dcl() { return test::BinaryDir() / "dcl"; }

// A fresh folder, removed at the end of the test unless it failed.
struct Workspace {
  explicit Workspace(const std::string& name) : dir(test::FreshFolder("hostile-" + name)) {}
  ~Workspace() {
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "kept %s\n", dir.string().c_str());
    } else {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  fs::path dir;
};

// Runs `program` under bash with `limits` (for example "ulimit -f 8") set first.
inline test::RunResult RunLimited(const std::string& limits, const fs::path& program,
                                  const std::vector<std::string>& args, const fs::path& cwd,
                                  const std::string& input = "") {
  std::vector<std::string> all = {"-c", limits + "; exec \"$0\" \"$@\"", program.string()};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunProgram("bash", all, cwd, input);
}

}  // namespace mirl::hostile
