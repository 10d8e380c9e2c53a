// A synthetic run of issues for the run benchmark (bench/run_bench.sh): COUNT program files
// in OUT_DIR, each the tables record and archive of one of the sample programs (in turn)
// with an issue number and a date of its own, so that every one is an issue of the run
// under its own key. Only the identity in the record differs; the archive is the sample's.
//
//   run_issues OUT_DIR COUNT PROGRAM_OR_ISSUE_DIR...

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io.h"
#include "editions/html_site.h"

int main(int argc, char** argv) {
  using namespace mirl;
  using namespace mirl::pack;
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_issues OUT_DIR COUNT PROGRAM_OR_ISSUE_DIR...\n");
    return 2;
  }
  try {
    const std::filesystem::path out_dir = argv[1];
    const int count = std::atoi(argv[2]);
    std::vector<ProgramFile> samples;
    for (int i = 3; i < argc; ++i) samples.push_back(LoadIssueModel(argv[i]));
    std::filesystem::create_directories(out_dir);
    for (int n = 0; n < count; ++n) {
      const ProgramFile& sample = samples[static_cast<size_t>(n) % samples.size()];
      // The record and the archive behind it, as publish --web's program file holds them.
      Bytes file(sample.file.begin() + static_cast<std::ptrdiff_t>(sample.record_offset),
                 sample.file.end());
      data::IssueTables t = *sample.tables;
      t.record_bytes = sizeof t;
      std::memset(&t.identity, 0, sizeof t.identity);
      const std::string name = "Mirl CD Magazin";
      const std::string number = std::to_string(1995 + n / 12) + "/" + std::to_string(n % 12 + 1);
      const std::string date = std::to_string(1995 + n / 12) + "-" + (n % 12 + 1 < 10 ? "0" : "") +
                               std::to_string(n % 12 + 1) + "-01";
      std::memcpy(t.identity.name, name.data(), name.size());
      std::memcpy(t.identity.number, number.data(), number.size());
      std::memcpy(t.identity.date, date.data(), date.size());
      if (sample.record_bytes != sizeof t) {  // a record from before the identity: made whole
        file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(sample.record_bytes));
        file.insert(file.begin(), sizeof t, 0);
      }
      std::memcpy(file.data(), &t, sizeof t);
      char file_name[32];
      std::snprintf(file_name, sizeof file_name, "issue%04d.exe", n);
      WriteFileAtomic(out_dir / file_name, file);
    }
    std::printf("%s: %d issues\n", out_dir.string().c_str(), count);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_issues: %s\n", e.what());
    return 1;
  }
  return 0;
}
