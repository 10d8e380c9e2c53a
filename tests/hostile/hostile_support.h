#pragma once
// A folder for one hostile-host test, and the programs it runs.

#include <gtest/gtest.h>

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

// A fresh folder for the running test, removed when it ends (kept when it failed).
struct Workspace {
  explicit Workspace(const std::string& name) : dir(test::FreshFolder("hostile-" + name)) {}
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
