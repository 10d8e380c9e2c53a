// Explodes the input as a stream and checks the protocol (only full chunks unless the
// stream ended well, output as counted, every request 2,048 bytes); then implodes the
// input with options taken from its first byte and checks that it explodes back.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dcl/explode.h"
#include "dcl/implode.h"
#include "fuzz_targets.h"

namespace {

using namespace mirl::dcl;

struct Run {
  std::span<const uint8_t> input;
  size_t taken = 0;
  size_t piece = kSourceRequest;
  std::vector<uint8_t> output;
  size_t chunks = 0;
  bool partial_seen = false;  // a chunk shorter than 4,096 bytes was delivered
};

int Source(void* context, uint8_t* buffer, unsigned requested) {
  auto& run = *static_cast<Run*>(context);
  if (requested != kSourceRequest) std::abort();
  size_t give = run.input.size() - run.taken;
  if (give > requested) give = requested;
  if (give > run.piece) give = run.piece;
  std::memcpy(buffer, run.input.data() + run.taken, give);
  run.taken += give;
  return static_cast<int>(give);
}

int Sink(void* context, const uint8_t* data, unsigned length) {
  auto& run = *static_cast<Run*>(context);
  if (run.partial_seen || length > kSinkChunk) std::abort();  // nothing after the last chunk
  if (length < kSinkChunk) run.partial_seen = true;
  run.output.insert(run.output.end(), data, data + length);
  ++run.chunks;
  return 0;
}

ExplodeResult Explode(Run& run) {
  static ExplodeWorkArea work;
  return mirl::dcl::Explode(Source, &run, Sink, &run, work);
}

}  // namespace

namespace mirl::fuzz::explode {

void FuzzOne(const uint8_t* data, size_t size) {
  // 1. The input as a stream, read in pieces chosen by its last byte.
  {
    Run run;
    run.input = {data, size};
    if (size > 0 && (data[size - 1] & 0x80) != 0) run.piece = 1 + data[size - 1] % 13;
    const ExplodeResult result = Explode(run);
    if (result.output_bytes != run.output.size()) std::abort();
    if (result.input_offset > size) std::abort();
    if (result.status != ExplodeStatus::kOk && run.output.size() % kSinkChunk != 0) std::abort();
    if (result.status == ExplodeStatus::kOk && !run.partial_seen) std::abort();
  }

  // 2. A round trip of the rest of the input.
  if (size == 0) return;
  ImplodeOptions options;
  options.literals = (data[0] & 1) != 0 ? LiteralMode::kAscii : LiteralMode::kBinary;
  static constexpr unsigned kDictionaries[] = {1, 2, 4, 4};
  options.dictionary_kb = kDictionaries[(data[0] >> 1) & 3];
  options.level = (data[0] >> 3) % 6;
  // At the best level, the header chosen in part or whole (the packer chooses it whole).
  options.choose_literals = (((data[0] >> 3) / 6) & 1) != 0;
  options.choose_dictionary = (((data[0] >> 3) / 6) & 2) != 0;
  const std::span<const uint8_t> payload(data + 1, size - 1);
  const std::vector<uint8_t> packed = Implode(payload, options);
  // The header: the one asked for, where it was not left to the choice.
  const bool best = options.level >= kBestLevel;
  if (packed.size() < 4 || packed[0] > 1 || packed[1] < 4 || packed[1] > 6) std::abort();
  if (!(best && options.choose_literals) && packed[0] != static_cast<uint8_t>(options.literals)) {
    std::abort();
  }
  if (!(best && options.choose_dictionary) && (1u << (packed[1] - 4)) != options.dictionary_kb) {
    std::abort();
  }
  Run run;
  run.input = packed;
  const ExplodeResult result = Explode(run);
  if (result.status != ExplodeStatus::kOk || result.input_offset != packed.size()) std::abort();
  if (run.output.size() != payload.size() ||
      !std::equal(run.output.begin(), run.output.end(), payload.begin())) {
    std::abort();
  }
}

}  // namespace mirl::fuzz::explode

MIRL_FUZZ_ENTRY(explode)
