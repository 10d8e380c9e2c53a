#pragma once
// A headless run of the sample issue's MIRL#CD.EXE in a folder of its own, with an empty
// drive C: (a first run) unless the test puts files there.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mirl::test {

class Scenario {
 public:
  explicit Scenario(const std::string& name) : folder_(FreshFolder("music-" + name)) {
    std::filesystem::create_directories(folder_ / "c");
  }
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path ProgramDir() const { return folder_ / "c" / "MIRL#CD"; }

  // Runs the program headless with `options` and the script `script`.
  RunResult Run(std::vector<std::string> options, const std::string& script) const {
    std::ofstream(folder_ / "script.txt") << script;
    std::vector<std::string> args = {"--headless", "--drive-c", "c", "--script", "script.txt"};
    args.insert(args.end(), options.begin(), options.end());
    return RunProgram(BinaryDir() / "MIRL#CD.EXE", args, folder_);
  }

  bool HasSettings() const { return std::filesystem::exists(ProgramDir() / "MIRL#CD.CFG"); }
  bool ModuleUnpacked() const { return std::filesystem::exists(ProgramDir() / "MIRL#CD.MOD"); }
  std::vector<uint8_t> Settings() const { return Bytes(ProgramDir() / "MIRL#CD.CFG"); }
  void WriteSettings(const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories(ProgramDir());
    std::ofstream(ProgramDir() / "MIRL#CD.CFG", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  // The samples of a 16-bit stereo WAV as the headless host writes it (44-byte header).
  static std::vector<int16_t> WavSamples(const std::filesystem::path& p) {
    const auto bytes = Bytes(p);
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
      s.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return s;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace mirl::test
