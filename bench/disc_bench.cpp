// Recognising the disc's DOS program file by its structure (data/disc_program.h): the file
// laid out to the documented issue's figures (an image of 176,408 bytes, an archive of
// 1,320,750: 1.5 MB), and the sample issue made into such a file (its tables among decoys).
// Each run finds every table once, the menu backdrop unpacked for the palette included.
// Part of reader_bench.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "data/disc_program.h"
#include "dcl/explode.h"
#include "support/disc_program_maker.h"

namespace {

int Keep(void* context, const uint8_t* data, unsigned length) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + length);
  return 0;
}

const mirl::data::StreamUnpacker kExplode = [](const uint8_t* stream, size_t bytes, size_t,
                                               std::vector<uint8_t>& out) {
  auto work = std::make_unique<mirl::dcl::ExplodeWorkArea>();
  mirl::dcl::MemorySource source{stream, bytes};
  out.clear();
  return mirl::dcl::Explode(mirl::dcl::ReadMemory, &source, Keep, &out, *work).status ==
         mirl::dcl::ExplodeStatus::kOk;
};

const mirl::test::DiscIssue& Sample() {
  static const mirl::test::DiscIssue issue =
      mirl::test::IssueOfProgramFile(std::filesystem::path(MIRL_SAMPLE_DIR) / "MIRL#CD.EXE");
  return issue;
}

void Recognise(benchmark::State& state, const std::vector<uint8_t>& file) {
  auto tables = std::make_unique<mirl::data::IssueTables>();
  for (auto _ : state) {
    const mirl::data::DiscProgram found =
        mirl::data::RecogniseDiscProgram(file.data(), file.size(), kExplode, *tables);
    if (!found.ok) state.SkipWithError(found.error.c_str());
    benchmark::DoNotOptimize(tables->toc_lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void BM_RecogniseDocumentedDiscFile(benchmark::State& state) {
  static const std::vector<uint8_t> file = mirl::test::MakeDocumentedDiscProgram(*Sample().tables);
  Recognise(state, file);
}
BENCHMARK(BM_RecogniseDocumentedDiscFile)->Unit(benchmark::kMillisecond);

void BM_RecogniseSampleDiscFile(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      mirl::test::MakeDiscProgram(*Sample().tables, Sample().archive);
  Recognise(state, file);
}
BENCHMARK(BM_RecogniseSampleDiscFile)->Unit(benchmark::kMillisecond);

}  // namespace
