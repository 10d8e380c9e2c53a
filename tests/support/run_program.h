#pragma once
// Runs a built program (the reader's MIRL#CD.EXE, the packer, ...) as a child process and
// collects its exit status and output. Scenario tests use it to drive the real program.

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folders.h"

namespace mirl::test {

struct RunResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

#if defined(_WIN32)
// RunProgram's Windows part (run_program_windows.cpp, kept apart from windows.h's macros):
// runs the program with the standard streams from and to the files stdin, stdout and
// stderr in `streams`, and sets `result.exit_code`.
void RunWindowsProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& cwd, const std::filesystem::path& streams,
                       RunResult& result);
#endif

// The build and source folders, compiled into every test program.
inline std::filesystem::path BinaryDir() { return MIRL_BINARY_DIR; }
inline std::filesystem::path SourceDir() { return MIRL_SOURCE_DIR; }

// Runs `program` with `args` in `cwd`, standard input from `input` (may be empty); `limits`
// (shell commands such as "ulimit -v 262144") are set for the run first.
inline RunResult RunProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            const std::string& input = "", const std::string& limits = "") {
  static int counter = 0;
  const auto tmp =
      std::filesystem::temp_directory_path() /
      ("mirl-run-" + std::to_string(temp_folders::ProcessId()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(tmp);
  {
    std::ofstream in(tmp / "stdin", std::ios::binary);
    in << input;
  }
  RunResult r;
#if defined(_WIN32)
  // No shell to set limits in: a test that needs them does not run on Windows.
  if (!limits.empty()) {
    r.errors = "resource limits are set by a POSIX shell";
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
    return r;
  }
  RunWindowsProgram(program, args, cwd, tmp, r);
#else
  std::string cmd = "cd " + ShellQuote(cwd.string()) + " && " +
                    (limits.empty() ? "" : limits + "; exec ") + ShellQuote(program.string());
  // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  for (const auto& a : args) cmd += " " + ShellQuote(a);
#pragma GCC diagnostic pop
  cmd += " <" + ShellQuote((tmp / "stdin").string()) + " >" +
         ShellQuote((tmp / "stdout").string()) + " 2>" + ShellQuote((tmp / "stderr").string());
  const int status = std::system(cmd.c_str());
  if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
#endif
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  r.output = slurp(tmp / "stdout");
  r.errors = slurp(tmp / "stderr");
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);
  return r;
}

// The sample issue's items as `mirlpack extract --png` writes them, made once by the build
// (the target mirl_sample_items) for every test that looks at them.
inline std::filesystem::path SampleItemsDir() { return BinaryDir() / "sample-items"; }

}  // namespace mirl::test
